// tpic drawings under Ghostscript: pen widths, dashes and dots, filled and
// shaded shapes, arcs and ellipses land on the pixels their coordinates
// name, and the text around a drawing stays where it was.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/page_writer.h"
#include "support/programs.h"
#include "support/sample_font.h"
#include "support/tpic_specials.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

namespace {

class TpicPage : public QuillTest {
protected:
    TempDir dir;
    int h_dpi = 300;
    int v_dpi = 300;

    void SetUp() override
    {
        QuillTest::SetUp();
        prepare_page_output(dir.path);
        add_header(run_parts(test_run), "tex.pro");
        add_header(run_parts(test_run), "special.pro");
        add_header(run_parts(test_run), "testfont.pro");
    }

    // The specials at the page position (h, v).
    static void draw(int h, int v, std::initializer_list<const char*> specials)
    {
        test_run.output.positions.cur_h = h;
        test_run.output.positions.cur_v = v;
        for (const char* s : specials)
            tpic_special(s);
    }

    Bitmap render(const std::function<void()>& content)
    {
        settings.h_dpi = h_dpi;
        settings.v_dpi = v_dpi;
        Outcome o = capture([&] { write_one_page({}, content); });
        EXPECT_EQ(o.exit_code, 0) << o.err;
        Rendering r = render_pbm(dir.path / "page.ps", h_dpi, v_dpi, 612, 792);
        EXPECT_TRUE(r.ok()) << r.log << read_file(dir.path / "page.ps");
        return r.pages.empty() ? Bitmap{} : r.pages[0];
    }

    // Page pixel (h, v) on the raster: the page's origin lies one inch in.
    bool black(const Bitmap& b, int h, int v) const { return b.black(h_dpi + h, v_dpi + v); }
    long count(const Bitmap& b, int h0, int v0, int h1, int v1) const
    {
        return b.count_black(h_dpi + h0, v_dpi + v0, h_dpi + h1, v_dpi + v1);
    }

    // The black runs along page row v from column h0 to h1 - 1, as
    // [start, end) pairs.
    std::vector<std::pair<int, int>> runs(const Bitmap& b, int v, int h0, int h1) const
    {
        std::vector<std::pair<int, int>> found;
        for (int h = h0; h < h1; ++h) {
            if (!black(b, h, v))
                continue;
            int start = h;
            while (h < h1 && black(b, h, v))
                ++h;
            found.emplace_back(start, h);
        }
        return found;
    }
};

// Lines of 1000 milli-inches (300 pixels) from (100, v).
TEST_F(TpicPage, PenWidths)
{
    Bitmap page = render([] {
        draw(100, 100, {"pa 0 0", "pa 1000 0", "fp"});                // PostScript's own width, a pixel
        draw(100, 200, {"pn 10", "pa 0 0", "pa 1000 0", "fp"});       // 3 pixels
        draw(100, 300, {"pn 30", "pa 0 0", "pa 1000 0", "fp"});       // 9 pixels
    });
    const struct {
        int v, width;
    } lines[] = {{100, 1}, {200, 3}, {300, 9}};
    for (const auto& l : lines) {
        long thickness = count(page, 250, l.v - 20, 251, l.v + 20);
        EXPECT_GE(thickness, l.width) << "line at " << l.v;
        EXPECT_LE(thickness, l.width + 1) << "line at " << l.v;
        EXPECT_TRUE(black(page, 102, l.v)) << "starts at its first point";
        EXPECT_TRUE(black(page, 398, l.v)) << "ends at its last point";
        EXPECT_EQ(count(page, 80, l.v - 20, 95, l.v + 20), 0);
        EXPECT_EQ(count(page, 405, l.v - 20, 420, l.v + 20), 0);
    }
}

// 0.1 inch dashes (30 pixels) on an edge of 10 dash lengths: 11 equal
// pieces, 6 dashes and 5 gaps, so that the edge begins and ends with a
// dash. Dots: one at each of the 10 steps and one at the end.
TEST_F(TpicPage, DashesAndDots)
{
    Bitmap page = render([] {
        draw(100, 100, {"pa 0 0", "pa 1000 0", "da 0.1"});
        draw(100, 200, {"pn 10", "pa 0 0", "pa 1000 0", "dt 0.1"});
        draw(100, 300, {"pa 0 0", "pa 1000 0", "fp"});   // solid again afterwards
    });
    auto dashes = runs(page, 100, 90, 420);
    ASSERT_EQ(dashes.size(), 6u);
    EXPECT_NEAR(dashes.front().first, 100, 1);
    EXPECT_NEAR(dashes.back().second, 400, 1);
    for (const auto& [start, end] : dashes)
        EXPECT_NEAR(end - start, 300.0 / 11, 2) << "dash at " << start;

    auto dots = runs(page, 200, 90, 420);
    EXPECT_EQ(dots.size(), 11u);
    for (const auto& [start, end] : dots)
        EXPECT_LE(end - start, 4) << "dot at " << start;

    EXPECT_EQ(runs(page, 300, 90, 420).size(), 1u);
}

// Drawing programs set the dots of dotted curves as paths of two equal
// points: each becomes a dot of the pen's width, and nothing else is drawn.
TEST_F(TpicPage, PathsOfOnePointAreDots)
{
    Bitmap page = render([] {
        draw(100, 100, {"pn 30", "pa 0 0", "pa 0 0", "fp"});
        draw(200, 100, {"pa 0 0", "pa 0 0", "pa 0 0", "fp"});
    });
    for (int h : {100, 200}) {
        auto row = runs(page, 100, h - 20, h + 20);
        ASSERT_EQ(row.size(), 1u) << h;
        EXPECT_NEAR(row[0].second - row[0].first, 9, 1) << h;
        EXPECT_NEAR(count(page, h - 20, 80, h + 20, 120), 64, 16) << "a round dot about 9 pixels across";
    }
}

// Squares of 500 milli-inches (150 pixels).
void square(int h, int v, const char* fill, const char* flush, int mils = 500)
{
    test_run.output.positions.cur_h = h;
    test_run.output.positions.cur_v = v;
    if (*fill)
        tpic_special(fill);
    const std::string side = std::to_string(mils);
    for (const std::string& p : {std::string("pa 0 0"), "pa " + side + " 0", "pa " + side + " " + side, "pa 0 " + side, std::string("pa 0 0")})
        tpic_special(p);
    tpic_special(flush);
}

TEST_F(TpicPage, FilledAndShadedShapes)
{
    Bitmap page = render([] {
        square(100, 100, "bk", "ip");       // black, no outline
        square(300, 100, "sh 0.5", "fp");   // half gray with an outline
        square(500, 100, "", "fp");         // outline only
        square(100, 300, "bk", "ip");
        square(150, 350, "wh", "ip", 166);  // a white square of 50 pixels inside it
        // An open path is filled as if closed (the warning aside).
        draw(300, 300, {"bk", "pa 0 0", "pa 500 0", "pa 500 500", "ip"});
        // A dashed outline around a shaded square: the fill first, then
        // the dashes of each edge.
        tpic_special("pn 20");
        square(500, 300, "sh 0.5", "da 0.05");
    });
    const long inner = 146 * 146;
    EXPECT_EQ(count(page, 102, 102, 248, 248), inner);
    EXPECT_EQ(count(page, 90, 90, 99, 260), 0) << "no outline";
    long gray = count(page, 302, 102, 448, 248);
    EXPECT_GT(gray, inner * 3 / 10);
    EXPECT_LT(gray, inner * 7 / 10);
    EXPECT_EQ(runs(page, 100, 290, 460).size(), 1u) << "the gray square's outline";
    EXPECT_EQ(count(page, 505, 105, 645, 245), 0);
    EXPECT_EQ(runs(page, 175, 490, 660).size(), 2u) << "the outline's two sides";

    EXPECT_EQ(count(page, 152, 352, 198, 398), 0) << "whitened";
    EXPECT_EQ(count(page, 102, 302, 148, 448), 146 * 46) << "black around it";

    EXPECT_TRUE(black(page, 440, 320)) << "inside the triangle";
    EXPECT_FALSE(black(page, 320, 440)) << "beyond its closing side";

    // 0.05 inch is 15 pixels: 150 / 15 = 10 is even, so 11 pieces fit.
    EXPECT_EQ(runs(page, 298, 490, 660).size(), 6u) << "top edge, outside the fill";
    long shaded = count(page, 505, 305, 645, 445);
    EXPECT_GT(shaded, 140 * 140 * 3 / 10);
    EXPECT_LT(shaded, 140 * 140 * 7 / 10);
}

// Angles run clockwise on the page, from the right.
TEST_F(TpicPage, ArcsAndEllipses)
{
    Bitmap page = render([] {
        draw(200, 200, {"ar 0 0 500 500 0 6.2831853"});                // circle, radius 150
        draw(600, 200, {"ar 0 0 500 500 0 3.14159265"});               // its lower half
        draw(400, 600, {"ar 0 0 1000 500 0 6.2831853"});               // ellipse 300 x 150
        draw(200, 1000, {"bk", "ia 0 0 300 300 0 6.2831853"});         // a disc of radius 90
        draw(600, 1000, {"ar 0 0 500 500 0 0"});                       // one point, at (750, 1000)
    });
    auto near = [&](int h, int v) { return count(page, h - 2, v - 2, h + 3, v + 3) > 0; };
    for (auto [h, v] : {std::pair{350, 200}, {50, 200}, {200, 350}, {200, 50}})
        EXPECT_TRUE(near(h, v)) << "circle at " << h << "," << v;
    EXPECT_EQ(count(page, 150, 150, 250, 250), 0) << "an outline only";

    EXPECT_TRUE(near(600, 350)) << "the lower half";
    EXPECT_TRUE(near(750, 200));
    EXPECT_TRUE(near(450, 200));
    EXPECT_EQ(count(page, 450, 40, 750, 190), 0) << "no upper half";

    for (auto [h, v] : {std::pair{700, 600}, {100, 600}, {400, 750}, {400, 450}})
        EXPECT_TRUE(near(h, v)) << "ellipse at " << h << "," << v;
    EXPECT_FALSE(near(400, 300));

    EXPECT_EQ(count(page, 140, 980, 260, 1020), 120 * 40) << "the disc's middle";
    EXPECT_FALSE(near(300, 1000));

    long dot = count(page, 740, 990, 760, 1010);
    EXPECT_GE(dot, 1);
    EXPECT_LE(dot, 8);
    EXPECT_EQ(count(page, 550, 850, 770, 1150), dot) << "nothing but the point";
}

// At 300 x 600 dpi a filled circle is the ellipse procedure with two radii
// of 150 pixels, and its outline is a circle of 150 pixels.
TEST_F(TpicPage, FilledCircleAtUnequalResolutions)
{
    v_dpi = 600;
    Bitmap page = render([] { draw(300, 400, {"bk", "ar 0 0 500 500 0 6.2831853"}); });
    EXPECT_EQ(count(page, 160, 390, 440, 410), 280 * 20);
    EXPECT_EQ(count(page, 290, 260, 310, 540), 20 * 280);
    EXPECT_EQ(count(page, 290, 200, 310, 245), 0);
    EXPECT_EQ(count(page, 290, 555, 310, 600), 0);
}

// A spline through a right-angled corner cuts it: straight to the middle
// of the first edge, a curve to the middle of the second, then straight to
// the end.
TEST_F(TpicPage, Splines)
{
    Bitmap page = render([] {
        draw(100, 100, {"pa 0 0", "pa 1000 0", "pa 1000 1000", "sp"});
        draw(500, 100, {"pa 0 0", "pa 1000 0", "pa 1000 1000", "sp 0.05"});
    });
    auto near = [&](int h, int v) { return count(page, h - 2, v - 2, h + 3, v + 3) > 0; };
    EXPECT_TRUE(near(102, 100));
    EXPECT_TRUE(near(250, 100));
    EXPECT_TRUE(near(362, 137)) << "the middle of the curve";
    EXPECT_TRUE(near(400, 250));
    EXPECT_TRUE(near(400, 398));
    EXPECT_FALSE(near(400, 100)) << "the corner is cut";
    EXPECT_EQ(runs(page, 100, 495, 640).size(), 5u) << "dashes of 15 pixels";
}

// Characters set before and after drawings sit where their positions say:
// a drawing leaves the text's current point alone.
TEST_F(TpicPage, TextAroundDrawings)
{
    Bitmap page = render([] {
        auto character = [](int h, int v) {
            test_run.output.positions.cur_h = h;
            test_run.output.positions.cur_v = v;
            draw_sample_char(1, 'J' - 64, 'J');
        };
        font_cmd_out(test_run.output.output_state, 1);
        character(100, 100);
        draw(400, 400, {"pn 10", "pa 0 0", "pa 100 100", "fp"});
        character(110, 100);
        draw(400, 500, {"bk", "ar 0 0 100 100 0 6.2831853", "pa 0 0", "pa 100 0", "da 0.01", "sp 0.01"});
        character(120, 100);
        draw(400, 600, {"pa 0 0", "pa 100 0", "pa 100 100", "sp"});
        character(130, 110);
        draw(400, 700, {"sh 0.5", "pa 0 0", "pa 100 0", "pa 0 0", "fp"});
        character(140, 110);
    });
    for (auto [h, v] : {std::pair{100, 100}, {110, 100}, {120, 100}, {130, 110}, {140, 110}})
        EXPECT_EQ(count(page, h, v - 3, h + 3, v), 9) << "character at " << h << "," << v;
    EXPECT_EQ(count(page, 90, 90, 160, 120), 5 * 9) << "nothing else there";
}

// Values no sensible document gives still make PostScript that runs: dash
// arrays PostScript would refuse, zero and negative radii, a path around
// the far end of the coordinate range.
TEST_F(TpicPage, AbsurdValuesStillRun)
{
    Bitmap page = render([] {
        draw(100, 100, {"pn -10", "pa 0 0", "pa 1000 0", "dt 0.1", "pa 0 0", "pa 1000 0", "sp -0.002"});
        draw(100, 200, {"pn 0", "pa 0 0", "pa 1000 0", "pa 1000 100", "sp -0.002", "pa 0 0", "pa 1000 0", "sp 0.001"});
        draw(100, 300, {"pn 10", "ar 0 0 1000 0 0 3", "ar 0 0 0 500 0 3", "ar 0 0 -500 -500 0 3", "bk",
                        "ar 0 0 1000 0 0 6.3", "bk", "ia 0 0 0 0 0 6.3"});
        draw(100, 400, {"pa 2147483647 -2147483648", "pa 99999999999 0", "pa 0 0", "da 1e30", "sh 0.5",
                        "pa 2147483647 0", "pa 0 0", "fp", "sp 1e30", "sp -1e30"});
    });
    EXPECT_GT(page.count_black(), 0);
}

} // namespace
