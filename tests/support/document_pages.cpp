/*
 * Builds the expected results of end-to-end page tests: sample PK glyphs whose TFM widths match
 * their escapements, the mapping from DVI units to page pixels, the set of pixels that glyphs and
 * rules must blacken, and device maps that compare that set with a rendered page. DocumentFiles
 * writes fonts into a temporary directory and runs the program there, with that directory on every
 * search path.
 */
#include "support/document_pages.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

// The value is scaled points divided by 655360 (10pt) times 2^20, so a factor of 1.6 exactly; for
// example, 7.1 pixels at 300 dpi is about 112092 sp, which gives 179347.
int32_t fix_word_of_pixels(double pixels, int dpi)
{
    // pixels × (72.27 × 65536 / dpi) scaled points, relative to 10pt.
    return static_cast<int32_t>(std::lround(pixels * 72.27 * 65536.0 / dpi / 655360.0 * 1048576.0));
}

std::vector<PkChar> sample_characters(int dpi)
{
    struct Shape {
        int code;
        Glyph glyph;
        int hoff, voff, dx;
    };
    // The negative offsets (D's hoff, F's voff) put those glyphs right of and below their
    // reference point, so sign errors in the offsets show.
    const std::vector<Shape> shapes = {
        {'A', Glyph({"#####", "#....", "###..", "#....", "#...."}), 0, 4, 7},
        {'B', Glyph({"##....", "#.#...", "#..#..", "#...#.", "######"}), 1, 4, 8},
        {'C', Glyph({".###.", "#....", "#....", "#...#", ".###.", "....#", "....#"}), 0, 4, 7},
        {'D', Glyph({"#.#.#.#", "#######"}), -1, 1, 10},
        {'E', Glyph({"##", "#.", "##", ".#", "##", "#.", "##", ".#", "##"}), 0, 8, 4},
        {'F', Glyph({"#..", ".#.", "..#"}), 2, -2, 11},
    };
    std::vector<PkChar> chars;
    for (const Shape& s : shapes)
        chars.push_back({.code = s.code, .glyph = s.glyph, .hoff = s.hoff, .voff = s.voff,
                         .tfm_width = fix_word_of_pixels(s.dx + 0.1, dpi), .dx = s.dx});
    return chars;
}

const PkChar& sample_character(const std::vector<PkChar>& chars, int code)
{
    for (const PkChar& c : chars)
        if (c.code == code)
            return c;
    // Any code outside 'A' to 'F' throws.
    throw std::out_of_range("no sample character");
}

PageGeometry PageGeometry::tex(int h_dpi, int v_dpi, int32_t h_offset, int32_t v_offset)
{
    PageGeometry g;
    // Pixels per scaled point.
    g.conv = h_dpi / (72.27 * 65536.0);
    g.v_conv = v_dpi / (72.27 * 65536.0);
    // Scaled points are DVI units: the offsets are positions already.
    g.origin_h = h_offset;
    g.origin_v = v_offset;
    return g;
}

int PageGeometry::h(int32_t dvi) const
{
    // floor(x + 0.5) rounds ties up, even below zero: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor((origin_h + dvi) * conv + 0.5));
}

int PageGeometry::v(int32_t dvi) const
{
    return static_cast<int>(std::floor((origin_v + dvi) * v_conv + 0.5));
}

int PageGeometry::rule_width(int32_t dvi) const
{
    // The 1e-7 slack keeps a product that is whole but carries floating error from gaining a
    // pixel; 2.3 gives 3. A zero width gives 0 pixels.
    return static_cast<int>(std::ceil(dvi * conv - 1e-7));
}

int PageGeometry::rule_height(int32_t dvi) const
{
    return static_cast<int>(std::ceil(dvi * v_conv - 1e-7));
}

void PageMarks::glyph(const PkChar& c, int h, int v)
{
    // For 'A' (height 5, voff 4) at (h, v), row 0 lands on v - 5 and row 4 on v - 1.
    for (int r = 0; r < c.glyph.height; ++r)
        for (int col = 0; col < c.glyph.width; ++col)
            if (c.glyph.at(col, r))
                black.insert({h + col - c.hoff, v + r - c.voff - 1});
}

void PageMarks::rule(int h, int v, int w, int ht)
{
    // A width or height of zero or less marks nothing.
    for (int r = v - ht; r < v; ++r)
        for (int col = h; col < h + w; ++col)
            black.insert({col, r});
}

DeviceMap portrait_device(int h_dpi, int v_dpi)
{
    // The page origin lies one inch right of and one inch below the device corner.
    return [=](int h, int v) { return std::make_pair(h_dpi + h, v_dpi + v); };
}

DeviceMap landscape_device(int dpi)
{
    // Letter paper is 11 inches tall; at 300 dpi, height is 3300 and page pixel (0, 0) maps to
    // device (300, 2999).
    int height = 11 * dpi;
    return [=](int h, int v) { return std::make_pair(dpi + v, height - dpi - h - 1); };
}

void expect_marks(const Bitmap& page, const PageMarks& marks, const DeviceMap& to_device)
{
    long missing = 0;
    std::string where;
    for (auto [h, v] : marks.black) {
        auto [x, y] = to_device(h, v);
        if (!page.black(x, y)) {
            // Every missing pixel is counted, but only the first five are listed.
            if (++missing <= 5)
                where += " " + std::to_string(h) + "," + std::to_string(v);
        }
    }
    EXPECT_EQ(missing, 0) << "page pixels left white:" << where;
    // black is a set, so each mark counts once; when every mark is black, equal counts mean no
    // other pixel is black.
    EXPECT_EQ(page.count_black(), static_cast<long>(marks.black.size())) << "black pixels outside the marks";
}

void DocumentFiles::write_font(const std::string& name, int dpi, const std::vector<PkChar>& chars) const
{
    PkWriter pk;
    for (const PkChar& c : chars)
        pk.character(c);
    // For example, write_font("sample", 300, ...) writes sample.300pk.
    dir.write(name + "." + std::to_string(dpi) + "pk", pk.bytes());
}

ProgramResult DocumentFiles::convert(const std::vector<std::string>& args) const
{
    // Every search variable and HOME name the directory, and PRINTER is set empty.
    return run_program({.args = args,
                        .directory = dir.path,
                        .env = {{"TEXPKS", dir.path.string()}, {"TEXFONTS", dir.path.string()},
                                {"VFFONTS", dir.path.string()},
                                {"TEXCONFIG", dir.path.string()}, {"HOME", dir.path.string()}, {"PRINTER", ""}}});
}

std::string without_run_lines(const std::string& ps)
{
    std::istringstream in(ps);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("%%CreationDate:", 0) != 0 && line.rfind("%QUILLCommandLine:", 0) != 0)
            kept += line + "\n";
    return kept;
}
