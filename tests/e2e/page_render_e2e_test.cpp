// Whole documents through the program and Ghostscript: characters of a PK
// font and rules land on exactly the pixels that their DVI positions
// predict, in portrait and landscape, with -O offsets and at other and
// unequal resolutions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"

namespace {

constexpr int32_t pt = 65536;
constexpr int32_t inch = 4736286;

struct Layout {
    const char* what;
    std::vector<std::string> options;
    int h_dpi, v_dpi;
    int32_t h_offset, v_offset;   // scaled points
    bool landscape;
};

// A page of the sample font: characters placed one by one, words with
// small spaces, rules set and put, and the w, x, y, z amounts; marks
// receives where each must appear.
std::string sample_page(const std::vector<PkChar>& chars, const PageGeometry& g, PageMarks& marks)
{
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, "sample", 10 * pt).fnt(0);
    auto glyph = [&](int code, int h, int v) { marks.glyph(sample_character(chars, code), h, v); };

    // Alone, each at a position taken afresh from the exact one.
    for (int i = 0; i < 6; ++i) {
        int32_t x = 20 * pt + i * 876543, y = 30 * pt + i * 432109;
        dvi.push().right(x).down(y).set('A' + i).pop();
        glyph('A' + i, g.h(x), g.v(y));
    }

    // A word: the letters follow each other by their escapements.
    int32_t x = inch, y = 2 * inch;
    dvi.push().right(x).down(y).set("ABCDEF").pop();
    int h = g.h(x);
    for (int code = 'A'; code <= 'F'; ++code) {
        glyph(code, h, g.v(y));
        h += sample_character(chars, code).dx;
    }

    // Two words with a space below a thin space between them.
    x = inch + 5 * pt;
    y = 2 * inch + 20 * pt;
    dvi.push().right(x).down(y).set("AB").right(pt).set("CD").pop();
    h = g.h(x);
    for (int code : {int{'A'}, int{'B'}, -1, int{'C'}, int{'D'}}) {
        if (code < 0) {
            h += static_cast<int>(std::floor(pt * g.conv + 0.5));
            continue;
        }
        glyph(code, h, g.v(y));
        h += sample_character(chars, code).dx;
    }

    // Rules: a set rule moves on by its width in pixels, a put rule not.
    x = 3 * inch;
    y = inch;
    int32_t rule_h = 2 * pt + 1234, rule_w = 30 * pt + 4321;
    dvi.push().right(x).down(y).set_rule(rule_h, rule_w).set('E').put_rule(pt / 10, pt / 10).set('F').pop();
    h = g.h(x);
    int v = g.v(y);
    marks.rule(h, v, g.rule_width(rule_w), g.rule_height(rule_h));
    h += g.rule_width(rule_w);
    glyph('E', h, v);
    h += sample_character(chars, 'E').dx;
    marks.rule(h, v, g.rule_width(pt / 10), g.rule_height(pt / 10));
    glyph('F', h, v);

    // Amounts kept in w, x, y and z, used again by w0, x0, y0 and z0.
    auto width = [&](int code) {
        return static_cast<int32_t>(int64_t{sample_character(chars, code).tfm_width} * 10 * pt / 1048576);
    };
    x = 2 * inch;
    y = 3 * inch / 2;
    dvi.push().w(x).z(y).set('A').w0().z0().set('B').x(15 * pt).y(20 * pt).set('C').x0().y0().set('D').pop();
    glyph('A', g.h(x), g.v(y));
    int32_t dvi_h = 2 * x + width('A');
    glyph('B', g.h(dvi_h), g.v(2 * y));
    dvi_h += width('B') + 15 * pt;
    glyph('C', g.h(dvi_h), g.v(2 * y + 20 * pt));
    dvi_h += width('C') + 15 * pt;
    glyph('D', g.h(dvi_h), g.v(2 * y + 40 * pt));

    return dvi.eop().postamble().bytes();
}

} // namespace

TEST(PageRender, CharactersAndRulesOnTheirPixels)
{
    const Layout layouts[] = {
        {"portrait", {}, 300, 300, 0, 0, false},
        {"landscape", {"-t", "landscape"}, 300, 300, 0, 0, true},
        {"offsets", {"-O", "1in,0.5in"}, 300, 300, inch, inch / 2, false},
        {"600 dpi", {"-D", "600"}, 600, 600, 0, 0, false},
        {"600 by 300", {"-X", "600", "-Y", "300", "-O", "1in,1in"}, 600, 300, inch, inch, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        DocumentFiles files;
        std::vector<PkChar> chars = sample_characters(l.h_dpi);
        files.write_font("sample", l.h_dpi, chars);
        PageGeometry g = PageGeometry::tex(l.h_dpi, l.v_dpi, l.h_offset, l.v_offset);
        PageMarks marks;
        files.dir.write("doc.dvi", sample_page(chars, g, marks));
        std::vector<std::string> args = l.options;
        args.push_back("doc");
        ProgramResult r = files.convert(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("quill:"), std::string::npos) << "no warnings: " << r.err;
        Rendering page = render_pbm(files.dir.path / "doc.ps", l.h_dpi, l.v_dpi, 612, 792);
        ASSERT_TRUE(page.ok()) << page.log;
        ASSERT_EQ(page.pages.size(), 1u);
        expect_marks(page.pages[0], marks,
                     l.landscape ? landscape_device(l.h_dpi) : portrait_device(l.h_dpi, l.v_dpi));
    }
}

// A magnified page magnifies everything on it alike: an included figure
// and text in double quotes grow with the distance of their reference
// points from the origin, as a rule does, whether the magnification comes
// from -x or from the DVI preamble.
TEST(PageRender, FiguresMagnifiedWithThePage)
{
    const struct {
        const char* what;
        std::vector<std::string> options;
        int32_t preamble_mag;
        int factor;
    } cases[] = {
        {"unmagnified", {}, 1000, 1},
        {"-x 2000", {"-x", "2000"}, 1000, 2},
        {"preamble", {}, 2000, 2},
    };
    // Device pixels: columns x0..x1-1, rows y0..y1-1.
    struct Area {
        int x0, y0, x1, y1;
    };
    const int dpi = 144;   // two pixels to the big point
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentFiles files;
        // 100 by 50 big points above the box's lower-left corner.
        files.dir.write("box.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n"
                                   "10 20 100 50 rectfill\nshowpage\n");
        DviWriter dvi;
        dvi.preamble(tex_num, tex_den, c.preamble_mag).bop(1);
        dvi.push().right(inch / 2).down(inch).special("psfile=box.eps llx=10 lly=20 urx=110 ury=70").pop();
        dvi.push().right(inch / 2).down(2 * inch).special("\" 0 0 72 36 rectfill").pop();
        dvi.push().right(inch / 2).down(3 * inch).put_rule(inch / 2, inch).pop();
        files.dir.write("doc.dvi", dvi.eop().postamble().bytes());
        std::vector<std::string> args = c.options;
        for (const char* a : {"-D", "144", "doc"})
            args.push_back(a);
        ProgramResult r = files.convert(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Rendering page = render_pbm(files.dir.path / "doc.ps", dpi, dpi, 612, 792);
        ASSERT_TRUE(page.ok()) << page.log;
        ASSERT_EQ(page.pages.size(), 1u);
        const int k = c.factor;
        const int h = dpi + k * dpi / 2;
        auto above = [&](int v, int width, int height) { return Area{h, v - k * height, h + k * width, v}; };
        const Area marks[] = {
            above(dpi + k * dpi, 200, 100),       // the figure
            above(dpi + k * 2 * dpi, 144, 72),    // the quoted text
            above(dpi + k * 3 * dpi, 144, 72),    // the rule
        };
        long inside = 0, outside_max = 0;
        for (const Area& a : marks) {
            Area core{a.x0 + 1, a.y0 + 1, a.x1 - 1, a.y1 - 1};
            long size = static_cast<long>(core.x1 - core.x0) * (core.y1 - core.y0);
            EXPECT_EQ(page.pages[0].count_black(core.x0, core.y0, core.x1, core.y1), size)
                << "at " << a.x0 << "," << a.y0;
            inside += size;
            outside_max += static_cast<long>(a.x1 - a.x0 + 2) * (a.y1 - a.y0 + 2);
        }
        EXPECT_GE(page.pages[0].count_black(), inside);
        EXPECT_LE(page.pages[0].count_black(), outside_max) << "black outside the marks";
    }
}

// A font defined on the page that first uses it, under a number that only
// the list of definitions holds (outside 0..255, with a number field of 2,
// 3 or 4 bytes): every pass finds it there, with and without -a, and its
// characters land where they belong.
TEST(PageRender, FontsDefinedOnTheirOwnPageOutsideTheDirectTable)
{
    const struct {
        int32_t number;
        int bytes;
    } fonts[] = {{300, 2}, {70000, 3}, {1 << 24, 4}, {-5, 4}};
    for (const auto& f : fonts) {
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-a"}}) {
            SCOPED_TRACE(std::to_string(f.number) + (options.empty() ? "" : " with -a"));
            DocumentFiles files;
            std::vector<PkChar> chars = sample_characters(300);
            files.write_font("sample", 300, chars);
            PageGeometry g = PageGeometry::tex(300, 300);
            const int32_t x = inch, y = inch;
            DviWriter dvi;
            dvi.preamble().bop(1).fnt_def(f.number, "sample", 10 * pt, 0, 0, "", f.bytes).fnt(f.number, f.bytes)
                .right(x).down(y).set("AB").eop().postamble();
            files.dir.write("doc.dvi", dvi.bytes());
            PageMarks marks;
            marks.glyph(sample_character(chars, 'A'), g.h(x), g.v(y));
            marks.glyph(sample_character(chars, 'B'), g.h(x) + sample_character(chars, 'A').dx, g.v(y));
            std::vector<std::string> args = options;
            args.push_back("doc");
            ProgramResult r = files.convert(args);
            ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
            EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
            Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
            ASSERT_TRUE(page.ok()) << page.log;
            ASSERT_EQ(page.pages.size(), 1u);
            expect_marks(page.pages[0], marks, portrait_device(300, 300));
        }
    }
}
