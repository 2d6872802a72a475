// TFM font metrics: the widths of fonts whose glyphs come from elsewhere or
// from nowhere (printer-resident fonts, bitmap fonts without a PK file).
#pragma once

#include <cstdint>
#include <string>

#include "fonts/font_desc.h"
#include "platform/file_io.h"

struct DviInput;
struct PathSearch;

struct TfmFile {
    FileHandle file;
    std::string name;   // "<font>.tfm", also when cmr10.tfm stands in for it
};

// A TFM file's own numbers, unscaled.
struct TfmMetrics {
    uint32_t checksum = 0;
    int32_t design_size = 0;           // fix_word, in points
    int bc = 1, ec = 0;                // the codes that have char_info words
    int counted = 0;                   // codes whose char_info word is not zero
    uint8_t width_index[256] = {};     // 0: the character does not exist
    int32_t widths[256] = {};          // fix_words relative to the design size
};

// Reads the header, the char_info words and the widths of a TFM file. A
// malformed file (codes beyond 255, bc above ec + 1, more than 256 widths,
// a width index beyond the table, an early end) ends the run with
// "! Bad TFM file <name>: <reason>".
TfmMetrics read_tfm_metrics(File& file, const std::string& name);

// Opens the font's TFM file along its area or the TFM path; a missing file
// is replaced by cmr10.tfm with two warnings, and without cmr10.tfm the run
// ends.
TfmFile open_tfm(PathSearch& search, const FontDesc& font);

// Reads the widths of the codes bc..ec into the font's characters (the
// others are left alone) by the conversions of the DVI preamble, marks them
// as existing for a resident font, and sets the font loaded. Returns how many codes have a non-zero char_info.
// A malformed file ends the run (read_tfm_metrics).
int load_tfm(PathSearch& search, const DviInput& dvi, FontDesc& font);

// How far the characters of a font reach above and below their baseline,
// and how much the font leans: what a measure of the ink a page covers
// needs beyond the widths.
struct TfmExtents {
    int32_t height[256];   // DVI units at the font's scaled size; codes outside
    int32_t depth[256];    // bc..ec (or without a char_info) have 0
    int32_t slant;         // fix_word, unscaled; 0 without parameters
};

// Reads the heights, depths and slant of the font's TFM file (found as
// open_tfm finds it). A checksum that differs from the font's (neither of
// them 0) is warned about as "Checksum mismatch in <font>"; a malformed file
// (codes beyond 255, bc above ec + 1, more than 16 heights or depths, an
// index beyond its table, an early end) ends the run with "! Bad TFM file
// <name>: <reason>".
void read_tfm_extents(PathSearch& search, const FontDesc& font, TfmExtents& extents);
