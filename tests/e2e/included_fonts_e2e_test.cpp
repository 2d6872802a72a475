// Figures that set text in the document's fonts: the fonts their comments
// name are downloaded with the section's own, and the figure's text prints
// in them at each size, where the figure puts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"

namespace {

constexpr int32_t inch = 4736287;   // scaled points, rounded

// The font "fig" at two resolutions: at 300 dpi (10 bp) an A of 20 x 30
// pixels, at 360 dpi (12 bp on a 10 bp design) a B of 36 x 12; each sits on
// its baseline with its left edge on the reference point.
void write_fig_fonts(const DocumentFiles& files)
{
    files.write_font("fig", 300, {{.code = 'A', .glyph = Glyph(20, 30, true), .voff = 29, .dx = 22}});
    files.write_font("fig", 360, {{.code = 'B', .glyph = Glyph(36, 12, true), .voff = 11, .dx = 38}});
}

// One page with the figure's special at 1 inch right of and 2 inches below
// the page's origin: device pixels (600, 900) at 300 dpi.
std::string figure_page(const std::string& special)
{
    DviWriter dvi;
    dvi.preamble().bop(1).down(2 * inch).right(inch).special(special).eop();
    return dvi.postamble().bytes();
}

// The figure's A at (20, 20) and B at (120, 20) big points from its origin,
// at 10 and 12 points (the fonts' design size is 10 points, 9.96264 bp).
const char* const two_sizes = R"(%!PS-Adobe-2.0 EPSF-2.0
%%BoundingBox: 0 0 200 100
%*Font: fig 9.96264 9.96264 41:8
%*Font: fig 11.955168 9.96264 42:8
%%EndComments
/fig 9.96264 ffont setfont 20 20 moveto (A) show
/fig 11.955168 ffont setfont 120 20 moveto (B) show
)";

} // namespace

TEST(IncludedFonts, FigureTextPrintsInTheDownloadedFontsAtBothSizes)
{
    DocumentFiles files;
    write_fig_fonts(files);
    files.dir.write("fig.eps", two_sizes);
    files.dir.write("doc.dvi", figure_page("psfile=fig.eps llx=0 lly=0 urx=200 ury=100"));
    ProgramResult r = files.convert({"-q", "doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string ps = read_file(files.dir.path / "doc.ps");
    EXPECT_NE(ps.find("%%BeginProcSet: finclude.pro"), std::string::npos) << "the figure fonts' prologue";
    // The size entered last comes first; the fonts are downloaded newest
    // first.
    EXPECT_NE(ps.find("/fig 11.955168 /Fa 9.96264 /Fb 2 fstore"), std::string::npos) << ps;

    Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 1u);
    const Bitmap& p = page.pages[0];
    // A: 20 bp = 83.3 pixels right of and above the reference point; B 120
    // bp = 500 pixels right. Edges may move by a pixel with the rounding.
    const int ax = 683, ay = 817, bx = 1100;
    EXPECT_EQ(p.count_black(ax + 1, ay - 29, ax + 19, ay - 1), 18 * 28) << "A at 10 bp";
    EXPECT_EQ(p.count_black(bx + 1, ay - 11, bx + 35, ay - 1), 34 * 10) << "B at 12 bp";
    EXPECT_LE(p.count_black(), 22 * 32 + 38 * 14) << "nothing else is black";
}

// With compressed glyphs, and with -a (which keeps only the glyphs the
// pages and their figures use), the figure's fonts print the same.
TEST(IncludedFonts, CompressedGlyphsAndConservedMemory)
{
    for (const char* option : {"-Z", "-a"}) {
        DocumentFiles files;
        write_fig_fonts(files);
        files.dir.write("fig.eps", two_sizes);
        files.dir.write("doc.dvi", figure_page("psfile=fig.eps llx=0 lly=0 urx=200 ury=100"));
        ProgramResult r = files.convert({"-q", option, "doc"});
        ASSERT_EQ(r.exit_code, 0) << option << r.err;
        EXPECT_EQ(r.err, "") << option;
        Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
        ASSERT_TRUE(page.ok()) << option << page.log;
        const Bitmap& p = page.pages[0];
        EXPECT_EQ(p.count_black(684, 788, 702, 816), 18 * 28) << option << ": A at 10 bp";
        EXPECT_EQ(p.count_black(1101, 806, 1135, 816), 34 * 10) << option << ": B at 12 bp";
        EXPECT_EQ(p.count_black(), 20 * 30 + 36 * 12) << option;
    }
}

// A font named with its directory goes to fstore as a string made a name,
// in hexadecimal when it would not fit one string of the output; the
// figure names it the same way.
TEST(IncludedFonts, FontsWithADirectory)
{
    DocumentFiles files;
    const std::string long_part = std::string(70, 'd') + "/";
    for (const std::string& sub : {std::string("s/"), long_part}) {
        std::filesystem::create_directories(files.dir.path / sub);
        files.write_font(sub + "fig", 300, {{.code = 'A', .glyph = Glyph(20, 30, true), .voff = 29, .dx = 22}});
    }
    const std::string short_name = (files.dir.path / "s" / "fig").string();
    const std::string long_name = (files.dir.path / long_part / "fig").string();
    files.dir.write("fig.eps", "%!PS-Adobe-2.0 EPSF-2.0\n%*Font: " + short_name + " 9.96264 9.96264 41:8\n%*Font: " +
                                   long_name + " 9.96264 9.96264 41:8\n(" + short_name +
                                   ") 9.96264 ffont setfont 20 20 moveto (A) show\n(" + long_name +
                                   ") 9.96264 ffont setfont 120 20 moveto (A) show\n");
    files.dir.write("doc.dvi", figure_page("psfile=fig.eps"));
    ProgramResult r = files.convert({"-q", "doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Lines may break between tokens and inside the hexadecimal string.
    std::string spaced, joined;
    for (char c : read_file(files.dir.path / "doc.ps")) {
        spaced += c == '\n' ? ' ' : c;
        if (c != '\n')
            joined += c;
    }
    EXPECT_NE(spaced.find("(" + short_name + ")cvn 9.96264 /F"), std::string::npos) << spaced;
    std::string hex;
    for (unsigned char c : long_name) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", c);
        hex += digits;
    }
    EXPECT_NE(joined.find("<" + hex + ">cvn"), std::string::npos) << spaced;

    Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    const Bitmap& p = page.pages[0];
    EXPECT_EQ(p.count_black(684, 788, 702, 816), 18 * 28) << "the font of the short directory";
    EXPECT_EQ(p.count_black(1101, 788, 1119, 816), 18 * 28) << "the font of the long directory";
}

// One section per page: each section tells its figure only the sizes it
// downloaded, so that a size of the same name used only by another section
// is no pair of this one; the figures print on both pages.
TEST(IncludedFonts, EachSectionStoresItsOwnSizes)
{
    DocumentFiles files;
    write_fig_fonts(files);
    files.dir.write("small.eps", "%!PS-Adobe-2.0 EPSF-2.0\n%*Font: fig 9.96264 9.96264 41:8\n"
                                 "/fig 9.96264 ffont setfont 20 20 moveto (A) show\n");
    files.dir.write("large.eps", "%!PS-Adobe-2.0 EPSF-2.0\n%*Font: fig 11.955168 9.96264 42:8\n"
                                 "/fig 11.955168 ffont setfont 120 20 moveto (B) show\n");
    const int32_t inch = 4736287;
    DviWriter dvi;
    dvi.preamble();
    dvi.bop(1).down(2 * inch).right(inch).special("psfile=small.eps").eop();
    dvi.bop(2).down(2 * inch).right(inch).special("psfile=large.eps").eop();
    files.dir.write("doc.dvi", dvi.postamble().bytes());
    ProgramResult r = files.convert({"-q", "-S", "1", "doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string ps = read_file(files.dir.path / "doc.ps");
    const size_t first = ps.find("/fig 9.96264 /Fa 1 fstore");
    const size_t second = ps.find("/fig 11.955168 /Fa 1 fstore");
    EXPECT_NE(first, std::string::npos) << ps;
    EXPECT_NE(second, std::string::npos) << ps;
    EXPECT_LT(first, second);

    Rendering pages = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    ASSERT_TRUE(pages.ok()) << pages.log;
    ASSERT_EQ(pages.pages.size(), 2u);
    EXPECT_EQ(pages.pages[0].count_black(684, 788, 702, 816), 18 * 28) << "A on page 1";
    EXPECT_EQ(pages.pages[0].count_black(), 20 * 30);
    EXPECT_EQ(pages.pages[1].count_black(1101, 806, 1135, 816), 34 * 10) << "B on page 2";
    EXPECT_EQ(pages.pages[1].count_black(), 36 * 12);
}
