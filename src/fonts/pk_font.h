// Bitmap fonts from PK files: finding the file at the wanted resolution or
// a neighbouring one, and reading its character packets, which stay packed
// in the raster pool until they are unpacked, re-packed or downloaded.
#pragma once

#include <cstdint>
#include <string>

#include "fonts/font_desc.h"
#include "platform/file_io.h"

struct FontPart;

struct PkState {
    // The PK file name tried last ("<font>.<dpi>pk"), or a font library's
    // description of the font; PK error messages name it.
    std::string name;
    FileHandle file;               // the PK file the search opened
    File* stream = nullptr;        // what the loader reads: file, or a library's file
    bool library_stream = false;   // the stream belongs to a font library: not closed
    bool scaling_warned = false;   // "Such scaling ..." said in this run
    bool repair_explained = false; // the zero-escapement explanation said in this run
};


// The most pixels a glyph may have: 4096 x 4096, a raster of 2 MiB sent as
// 4 MiB of hexadecimal. The largest glyph of the Latin Modern and TeX Gyre
// fonts covers 3.5 square ems (the biggest slash of the math extension
// font), so every glyph of theirs fits up to 2140 pixels per em: a 10 pt
// font at 15000 dpi, or a 100 pt heading at 1200 dpi. The PK format lets a
// few bytes declare 65535 x 65535 pixels, half a gigabyte unpacked, which
// no printer images as a character.
constexpr int64_t max_glyph_pixels = int64_t{4096} * 4096;

// Finds the font's PK file and makes it the PK stream: at dpi, dpi + 1,
// dpi - 1, ... dpi ± (dpi / 500 + 1) in the font libraries (fonts without
// an area) and then along the area or the PK path; after making the font
// (fonts without an area), at dpi once more unless -M; then at the
// last-resort sizes, nearest below first, which the printer scales
// (loaded_dpi is set). False, with a warning, when nothing is found.
bool open_pk(FontPart& fonts, FontDesc& font);

// Loads the font's PK file, or only its TFM widths when no PK file is
// found. Characters that a glyph-marking pass (-a) found unused keep their widths but
// store no packet, and so does a glyph of more than max_glyph_pixels
// (with a warning): it prints blank. Malformed PK data end the run with
// "! Bad PK file <name>: <reason>".
void load_font(FontPart& fonts, FontDesc& font);
