// Whole documents for end-to-end tests: PK fonts written into a directory,
// pages assembled with the DVI writer, and where every glyph and rule of a
// page must land, computed from the DVI positions on their own.
//
//   DocumentFiles files;
//   files.write_font("sample", 300, sample_characters(300));
//   PageGeometry g = PageGeometry::tex(300, 300);
//   PageMarks marks;
//   marks.glyph(c, g.h(x), g.v(y));
//   ProgramResult r = files.convert({"-q", "doc"});
//   expect_marks(render_pbm(...).pages[0], marks, portrait_device(300, 300));
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/ghostscript.h"
#include "support/pk_writer.h"
#include "support/programs.h"

// The fix_word width (relative to a 10pt design size) of a character that
// is `pixels` wide at dpi, in TeX's units at magnification 1000.
int32_t fix_word_of_pixels(double pixels, int dpi);

// Small glyphs that look different turned or mirrored: codes 'A' to 'F',
// each with its own offsets; escapement and TFM width agree to a tenth of
// a pixel at dpi.
std::vector<PkChar> sample_characters(int dpi);

// The sample character of a code.
const PkChar& sample_character(const std::vector<PkChar>& chars, int code);

// Where DVI positions land in page pixels: rounded half up from the exact
// position, which starts at the -O offset.
struct PageGeometry {
    double conv = 0;       // horizontal pixels per DVI unit
    double v_conv = 0;
    int32_t origin_h = 0;  // DVI units
    int32_t origin_v = 0;

    // TeX's units (one DVI unit a scaled point) at magnification 1000;
    // offsets in scaled points.
    static PageGeometry tex(int h_dpi, int v_dpi, int32_t h_offset = 0, int32_t v_offset = 0);
    int h(int32_t dvi) const;    // relative to the origin
    int v(int32_t dvi) const;
    int rule_width(int32_t dvi) const;   // rounded up
    int rule_height(int32_t dvi) const;
};

// The page pixels that must be black.
struct PageMarks {
    std::set<std::pair<int, int>> black;
    // A glyph whose reference point is (h, v): its pixel (c, r) lies c - hoff
    // right of and r - voff - 1 below it.
    void glyph(const PkChar& c, int h, int v);
    // Columns h .. h + w - 1, rows v - ht .. v - 1.
    void rule(int h, int v, int w, int ht);
};

// The device pixel of a page pixel.
using DeviceMap = std::function<std::pair<int, int>(int h, int v)>;
DeviceMap portrait_device(int h_dpi, int v_dpi);
// Letter paper turned: the page's h runs up the device page, v rightwards.
DeviceMap landscape_device(int dpi);

// Every mark is black and nothing else is.
void expect_marks(const Bitmap& page, const PageMarks& marks, const DeviceMap& to_device);

// A directory with fonts and documents, and the program run on them there.
struct DocumentFiles {
    TempDir dir;
    // "<name>.<dpi>pk".
    void write_font(const std::string& name, int dpi, const std::vector<PkChar>& chars) const;
    // Runs quill in the directory, with the directory as PK, TFM and VF
    // path.
    ProgramResult convert(const std::vector<std::string>& args) const;
};

// The PostScript without the lines that hold the time and the command line
// of the run, which differ from run to run.
std::string without_run_lines(const std::string& ps);
