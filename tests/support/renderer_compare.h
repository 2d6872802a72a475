// Our output against an independent renderer: a DVI file drawn by dvisvgm
// (to SVG, glyphs as outlines) and rsvg-convert (SVG to PNG), quill's
// PostScript for the same file drawn by Ghostscript, both at the same
// resolution on the same paper, and a score of how well the ink of the two
// page images agrees.
//
// Both images have their origin at the top-left corner of the paper:
// dvisvgm is asked for the paper size of the document (its papersize
// special) with the DVI origin 1 inch from the top and left edges, and
// Ghostscript renders on exactly that paper, where quill's pages put the
// DVI origin at the same place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The ink of one page: a pixel is ink when its luminance is below half.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;   // one byte per pixel, rows from the top
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<size_t>(y) * width + x];
    }
    long count() const;
};

struct PageImages {
    int exit_code = -1;
    std::string log;                 // what the renderers printed
    double width_bp = 0;             // the paper, in big points
    double height_bp = 0;
    std::vector<InkMask> pages;
    bool ok() const;                 // every renderer ran without an error
};

// Where dvisvgm finds the fonts of a document: a map file and the
// directories of TFM, Type 1, encoding and VF files. Figure specials run
// through the figure procedures of a prologue directory.
struct IndependentFonts {
    std::filesystem::path map;
    std::filesystem::path tfm_dir;
    std::filesystem::path type1_dir;
    std::filesystem::path enc_dir;
    std::filesystem::path prologue_dir;
    // Virtual fonts and their TFM files (searched before tfm_dir); empty:
    // none.
    std::filesystem::path vf_dir = {};
};

// Every page of the DVI file, on the paper its papersize special names.
// Files that specials name are found beside the DVI file. The SVG and PNG
// pages ("page-001.svg", ...) are left in `keep` when it is given.
PageImages render_dvi_independently(const std::filesystem::path& dvi, const IndependentFonts& fonts, int dpi,
                                    const std::filesystem::path& keep = {});

// Every page of a PostScript file on paper of the given size.
PageImages render_postscript(const std::filesystem::path& ps, int dpi, double width_bp, double height_bp);

// How the ink of two images of one page agrees, each pixel of ink counting
// as matched when the other image has ink within `tolerance` pixels (in
// both directions). Each mark (a glyph, a rule, a dash: a connected patch
// of ink) is judged on its own as well: the worst mark shows a local fault,
// one misplaced glyph or a wrong dash, that the page's totals would hide.
struct Agreement {
    long ours_ink = 0;
    long theirs_ink = 0;
    double ours_matched = 0;         // fraction of our ink matched in theirs
    double theirs_matched = 0;       // and the other way round
    double worst_mark = 1;           // the fraction matched of the worst mark of either image
    int worst_mark_x = 0;            // a pixel of that mark
    int worst_mark_y = 0;
    double page_score() const { return ours_matched < theirs_matched ? ours_matched : theirs_matched; }
    std::string describe() const;
};

// Marks of fewer than min_mark_ink pixels are too small to judge on their
// own and count only in the page's totals.
Agreement compare_pages(const InkMask& ours, const InkMask& theirs, int tolerance, long min_mark_ink);

// The agreement asked of quill's page against the independent renderer's: a
// pixel of ink counts as placed alike when the other image has ink within
// two pixels; each page must agree this way for 97 percent of its ink in
// both directions, and every mark of either image big enough to judge
// ((dpi / 100)^2 pixels) for 90 percent of its own ink. The thresholds are
// measured in tests/e2e/independent_render_e2e_test.cpp.
constexpr int agreement_tolerance = 2;
constexpr double min_page_score = 0.97;
constexpr double min_mark_score = 0.90;

// compare_pages with that tolerance and mark size.
Agreement compare_renderings(const InkMask& ours, const InkMask& theirs, int dpi);

// A picture of the two images for a person: black where both have ink,
// red where only ours has, blue where only theirs has (a PPM file).
void write_difference(const std::filesystem::path& file, const InkMask& ours, const InkMask& theirs);
