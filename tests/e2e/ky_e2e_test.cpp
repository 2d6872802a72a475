// Point-and-line drawings and pictures in whole documents, through both
// programs and Ghostscript: lines land between the points of their page,
// widths hold for the line they name, a picture prints at its position, and
// the points of one page are unknown on the next.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/picture_check.h"
#include "support/picture_writers.h"
#include "support/programs.h"

namespace {

constexpr int dpi = 300;
constexpr int32_t inch = 4736286;   // scaled points; 300 pixels at 300 dpi

// A special at a position given in inches from the page's origin.
void at(DviWriter& dvi, double h_inches, double v_inches, const std::string& text)
{
    dvi.push().right(static_cast<int32_t>(h_inches * inch)).down(static_cast<int32_t>(v_inches * inch)).special(text).pop();
}

const RgbPicture& picture()
{
    static const RgbPicture p = patterned_picture(29, 13, {pure_white, {0, 0, 0}});
    return p;
}

struct Document {
    TempDir dir;

    ProgramResult convert(const std::string& program, const std::string& dvi)
    {
        dir.write("doc.dvi", dvi);
        dir.write("pic.pcx", pcx_file(picture()));
        std::map<std::string, std::string> env;
        for (const char* name : configuration_variables)
            env[name] = "";
        env["PINTOXGRAPH"] = "";
        return run_program({.program = program, .args = {"-q", "-D", "300", "doc"}, .directory = dir.path, .env = env});
    }
};

// Black pixels along device row y from column x0 to x1 - 1, and the
// thickness of the black run through the device pixel (x, y) going down.
long black_in_row(const Bitmap& b, int y, int x0, int x1)
{
    return b.count_black(x0, y, x1, y + 1);
}

int thickness_down(const Bitmap& b, int x, int y)
{
    int top = y, bottom = y;
    while (b.black(x, top - 1))
        --top;
    while (b.black(x, bottom + 1))
        ++bottom;
    return b.black(x, y) ? bottom - top + 1 : 0;
}

int thickness_across(const Bitmap& b, int x, int y)
{
    int left = x, right = x;
    while (b.black(left - 1, y))
        --left;
    while (b.black(right + 1, y))
        ++right;
    return b.black(x, y) ? right - left + 1 : 0;
}

TEST(KyDocument, DrawingsAndPicturesLandOnTheirPages)
{
    DviWriter dvi;
    dvi.preamble().bop(1);
    at(dvi, 1, 1, "ky:point 1");
    at(dvi, 3, 1, "ky:point 2");
    at(dvi, 1, 3, "ky:point 3");
    at(dvi, 0, 0, "ky:linewidth 0.72bp");          // 3 pixels
    at(dvi, 0, 0, "ky:line 1,2");
    at(dvi, 0, 0, "ky:line 1,3,2.4bp");           // 10 pixels for this line only
    at(dvi, 4, 1, "ky:moveto");
    at(dvi, 4, 2, "ky:lineto");
    at(dvi, 5, 2, "ky:lineto");
    at(dvi, 2, 2, "ky:graph pic");
    dvi.eop().bop(2);
    // The same numbers elsewhere: this page's own points.
    at(dvi, 1, 4, "ky:point 1");
    at(dvi, 3, 4, "ky:point 2");
    at(dvi, 0, 0, "ky:line 1,2");
    dvi.eop().postamble();

    for (const char* program : {"quill", "quill-alt"}) {
        Document doc;
        ProgramResult r = doc.convert(program, dvi.bytes());
        ASSERT_EQ(r.exit_code, 0) << program << r.err;
        EXPECT_EQ(r.err, "") << program;
        Rendering g = render_pbm(doc.dir.path / "doc.ps", dpi, dpi, 612, 792);
        ASSERT_TRUE(g.ok()) << program << g.log;
        ASSERT_EQ(g.pages.size(), 2u) << program;
        const Bitmap& one = g.pages[0];
        const Bitmap& two = g.pages[1];
        // Device pixels: the page origin lies an inch in.
        auto d = [](double inches) { return dpi + static_cast<int>(inches * dpi); };

        EXPECT_EQ(black_in_row(one, d(1), d(1) + 10, d(3) - 10), d(3) - d(1) - 20) << program << " line 1,2";
        int thin = thickness_down(one, d(2), d(1));
        EXPECT_GE(thin, 3) << program;
        EXPECT_LE(thin, 4) << program;
        int thick = thickness_across(one, d(1), d(2));
        EXPECT_GE(thick, 10) << program << " line 1,3 at its own width";
        EXPECT_LE(thick, 11) << program;
        // After it the width of the page is back.
        int after = thickness_across(one, d(4), d(1.5));
        EXPECT_GE(after, 3) << program << " lineto";
        EXPECT_LE(after, 4) << program;
        EXPECT_GE(thickness_down(one, d(4.5), d(2)), 3) << program << " second lineto";
        EXPECT_FALSE(one.black(d(4.5), d(1.5))) << program;

        std::string where;
        EXPECT_EQ(picture_mismatches(one, picture(), d(2), d(2), 1, 1, &where), 0) << program << " picture " << where;

        // Page two draws with its own points only.
        EXPECT_EQ(black_in_row(two, d(4), d(1) + 10, d(3) - 10), d(3) - d(1) - 20) << program;
        EXPECT_EQ(two.count_black(0, 0, two.width, d(4) - 5), 0) << program;
    }
}

TEST(KyDocument, PointsDoNotSurviveIntoTheNextPage)
{
    DviWriter dvi;
    dvi.preamble().bop(1);
    at(dvi, 1, 1, "ky:point 1");
    at(dvi, 3, 1, "ky:point 2");
    at(dvi, 0, 0, "ky:line 1,2");
    dvi.eop().bop(2);
    at(dvi, 0, 0, "ky:line 1,2");
    dvi.eop().postamble();

    for (const char* program : {"quill", "quill-alt"}) {
        Document doc;
        ProgramResult r = doc.convert(program, dvi.bytes());
        EXPECT_EQ(r.exit_code, 1) << program;
        EXPECT_EQ(r.err, std::string(program) + ": !ky: point 1 not defined\n");
        // The fatal path finishes the output: what was written still runs.
        std::string ps = read_file(doc.dir.path / "doc.ps");
        EXPECT_NE(ps.find("%%EOF"), std::string::npos) << program;
        Rendering g = render_pbm(doc.dir.path / "doc.ps", dpi, dpi, 612, 792);
        EXPECT_TRUE(g.ok()) << program << g.log;
    }
}

// Line widths far beyond the page are held to what the page can hold: the
// PostScript still runs (a zero-length line of 10^8 points stopped
// Ghostscript with a limitcheck), and a line that wide still covers the
// page across.
TEST(KyDocument, WidthsBeyondThePageStillRun)
{
    DviWriter dvi;
    dvi.preamble().bop(1);
    at(dvi, 2, 2, "ky:point 1");
    at(dvi, 0, 0, "ky:linewidth 1e8pt");
    at(dvi, 0, 0, "ky:line 1,1");
    at(dvi, 0, 0, "ky:line 1,1,1e30pt");
    at(dvi, 2, 2, "pn 2000000000");
    at(dvi, 2, 2, "pa 0 0");
    at(dvi, 2, 2, "pa 0 0");
    at(dvi, 2, 2, "fp");
    dvi.eop().bop(2);
    at(dvi, 1, 1, "ky:point 1");
    at(dvi, 2, 1, "ky:point 2");
    at(dvi, 0, 0, "ky:line 1,2,1e8pt");
    dvi.eop().postamble();

    Document doc;
    ProgramResult r = doc.convert("quill", dvi.bytes());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Rendering g = render_pbm(doc.dir.path / "doc.ps", dpi, dpi, 612, 792);
    ASSERT_TRUE(g.ok()) << g.log;
    ASSERT_EQ(g.pages.size(), 2u);
    // A line that wide covers the page's whole height along its length,
    // and nothing beyond its ends.
    const Bitmap& two = g.pages[1];
    const int x0 = dpi + dpi, x1 = dpi + 2 * dpi;
    EXPECT_EQ(two.count_black(x0 + 1, 0, x1 - 1, two.height), static_cast<long>(x1 - x0 - 2) * two.height);
    EXPECT_EQ(two.count_black(), two.count_black(x0 - 1, 0, x1 + 1, two.height));
}

} // namespace
