// Documents from a DVI producer of its own kind: groff -Tdvi writes its
// own units, specials for paper size and colour, and tpic specials for
// pictures. With its default fonts (TeX font names that have no PK files
// here) the text prints blank with a warning while the rules are drawn;
// with the examples' lmodern fonts the coloured words print in colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/document_pages.h"
#include "support/ghostscript.h"
#include "support/ink_extent.h"
#include "support/lmodern.h"
#include "support/tfm_writer.h"

namespace {

// Where the pixels of one colour lie on a page.
InkExtent extent(const ColorBitmap& page, const std::function<bool(ColorBitmap::Pixel)>& kind)
{
    return ink_extent(page, [&](const ColorBitmap& p, int x, int y) { return kind(p.at(x, y)); });
}

// The paper of a PostScript file, from its bounding box comment.
std::pair<int, int> bounding_box_size(const std::string& ps)
{
    size_t at = ps.find("%%BoundingBox: 0 0 ");
    if (at == std::string::npos)
        return {0, 0};
    std::istringstream in(ps.substr(at + 19));
    int width = 0, height = 0;
    in >> width >> height;
    return {width, height};
}

} // namespace

TEST(Groff, ConvertsAndRunsWithoutItsFonts)
{
    DocumentFiles files;
    files.dir.write("doc.ms", ".TL\nA small test\n.PP\nPlain text, \\fBbold\\fP and a rule:\n.sp\n\\l'4i'\n"
                              ".bp\n.PP\nA second page.\n");
    ProgramResult groff = run_program({.program = "sh",
                                       .system_program = true,
                                       .args = {"-c", "groff -ms -Tdvi doc.ms > doc.dvi"},
                                       .directory = files.dir.path});
    if (groff.exit_code != 0)
        GTEST_SKIP() << "groff is not installed: " << groff.err;
    // The stand-in metrics for every missing font.
    TfmWriter tfm;
    for (int code = 32; code < 127; ++code)
        tfm.character(code, fix_word(0.5));
    files.dir.write("cmr10.tfm", tfm.bytes());

    ProgramResult r = files.convert({"doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("quill: Font cmr10.300pk not found, characters will be left blank.\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[1] [2] \n"), std::string::npos) << r.err;
    Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 2u);
    // The rule of 4 inches, and nothing else, is black.
    const Bitmap& first = page.pages[0];
    long black = first.count_black();
    EXPECT_GE(black, 1200);
    EXPECT_LE(black, 1200 * 4);
    EXPECT_EQ(page.pages[1].count_black(), 0);
}

// Red words in a line of black text, a line of blue words and a pic box
// filled with grey (groff turns fill colours into grey), on A5 paper, in
// the lmodern fonts of the examples printed as resident fonts. Both
// special dispatches print it alike.
TEST(Groff, ColoursAndPaperSizeOfARealDocument)
{
    namespace fs = std::filesystem;
    const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";
    ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
    DocumentFiles files;
    files.dir.write("doc.ms", ".LP\nBlack words, \\m[red]red words\\m[] and black again.\n.sp\n"
                              "\\m[blue]Blue words\\m[]\n.sp\n.PS\nbox fill 0.5 wid 1 ht 0.5\n.PE\n");
    ProgramResult groff = run_program({.program = "sh",
                                       .system_program = true,
                                       .args = {"-c", "groff -F \"$0\" -ms -p -ww -Tdvi -P-pa5 doc.ms > doc.dvi",
                                                (examples / "font").string()},
                                       .directory = files.dir.path});
    if (groff.exit_code != 0)
        GTEST_SKIP() << "groff is not installed: " << groff.err;
    const std::string dvi = read_file(files.dir.path / "doc.dvi");
    for (const char* special : {"papersize=5.827in,8.268in", "color rgb 1 0 0", "color rgb 0 0 1", "sh 0.5"})
        EXPECT_NE(dvi.find(special), std::string::npos) << special;

    std::vector<ColorBitmap> pages;
    for (const char* program : {"quill", "quill-alt"}) {
        SCOPED_TRACE(program);
        ProgramRun run;
        run.program = program;
        run.args = {"-P", "lmodern", "-o", std::string(program) + ".ps", "doc"};
        run.directory = files.dir.path;
        // The examples' configuration alone, with no system configuration.
        run.env = {{"TEXCONFIG", examples.string()},
                   {"TEXFONTS", lmodern_directory("tfm").string()},
                   {"QUILLHEADERS",
                    lmodern_directory("enc").string() + ";" + lmodern_directory("type1").string() + ";"},
                   {"PRINTER", ""}};
        ProgramResult r = run_program(run);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // No paper of the configuration is A5: the special's size is taken
        // for the default paper.
        EXPECT_NE(r.err.find("no match for special paper size found; using default"), std::string::npos) << r.err;
        const fs::path ps = files.dir.path / (std::string(program) + ".ps");
        auto [width, height] = bounding_box_size(read_file(ps));
        EXPECT_NEAR(width, 5.827 * 72, 1);
        EXPECT_NEAR(height, 8.268 * 72, 1);

        // Rendered on A5: the text starts 1 inch below the top of the paper
        // only when the pages were laid out for A5.
        constexpr int dpi = 100;
        Rendering rendering = render_ppm(ps, dpi, dpi, width, height);
        ASSERT_TRUE(rendering.ok()) << rendering.log;
        ASSERT_EQ(rendering.color_pages.size(), 1u);
        const ColorBitmap& page = rendering.color_pages[0];
        pages.push_back(page);
        auto inches = [](double in) { return static_cast<int>(in * dpi); };
        const ColorBitmap::Pixel red{255, 0, 0}, blue{0, 0, 255};
        InkExtent reds = extent(page, [&](ColorBitmap::Pixel p) { return p == red; });
        InkExtent blues = extent(page, [&](ColorBitmap::Pixel p) { return p == blue; });
        InkExtent greys = extent(page, [](ColorBitmap::Pixel p) {
            return p.r == p.g && p.g == p.b && p.r > 100 && p.r < 160;
        });
        InkExtent blacks = extent(page, [](ColorBitmap::Pixel p) { return p.r < 80 && p.g < 80 && p.b < 80; });
        // "red words" after "Black words, " on the first line.
        EXPECT_GT(reds.count, 100);
        EXPECT_GE(reds.y0, inches(1));
        EXPECT_LT(reds.y1, inches(1.25));
        EXPECT_GT(reds.x0, inches(1.5));
        EXPECT_LT(reds.x1, inches(2.75));
        // "Blue words" at the left margin of the next line but one.
        EXPECT_GT(blues.count, 100);
        EXPECT_GT(blues.y0, reds.y1);
        EXPECT_LT(blues.y1, inches(1.6));
        EXPECT_GE(blues.x0, inches(1));
        EXPECT_LT(blues.x1, inches(1.75));
        // The box of 1 by 0.5 inches below, filled grey inside its black
        // outline.
        EXPECT_GT(greys.count, inches(0.9) * inches(0.4));
        EXPECT_GT(greys.y0, blues.y1);
        EXPECT_NEAR(greys.x1 - greys.x0, inches(1), 3);
        EXPECT_NEAR(greys.y1 - greys.y0, inches(0.5), 3);
        // Black text on the first line, and the outline.
        EXPECT_GT(blacks.count, 500);
        EXPECT_GE(blacks.y0, inches(1));
        EXPECT_LE(blacks.y1, greys.y1 + 2);
    }
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].rgb, pages[1].rgb) << "both dispatches print the page alike";
}

// A groff document in the lmodern fonts, converted by an installed quill
// (and by the one of the build tree) with no configuration of its own: the
// system configuration knows the paper groff asks for and leaves the printer
// room for the outline fonts, so the run prints no warning. Ghostscript,
// left to the paper the output asks for, prints the text on that paper.
TEST(Groff, NeedsNoConfigurationOfItsOwn)
{
    namespace fs = std::filesystem;
    const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";
    ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
    TempDir install;
    ProgramResult installed = run_program({.program = "cmake",
                                           .system_program = true,
                                           .args = {"--install", QUILL_BINARY_DIR, "--prefix", install.path.string()}});
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;

    DocumentFiles files;
    files.dir.write("doc.ms", ".LP\nPlain words, \\fBbold words\\fP and \\fIitalic words\\fP.\n.bp\n.LP\nPage two.\n");
    // The user's font map: lmodern's fonts as resident fonts, found in the
    // current directory along the configuration path.
    files.dir.write("psfonts.map", read_file(examples / "lmodern.map"));
    const struct {
        const char* groff_options;
        const char* paper;
        int width, height;   // big points
        bool landscape;
    } cases[] = {
        {"-P-pletter", "Letter", 612, 792, false},   {"-P-plegal", "Legal", 612, 1008, false},
        {"-P-pledger", "Ledger", 1224, 792, false},  {"-P-ptabloid", "Tabloid", 792, 1224, false},
        {"-P-pa3", "A3", 842, 1191, false},          {"-P-pa4", "A4", 595, 842, false},
        {"-P-pa5", "A5", 420, 595, false},           {"-P-pb5", "B5", 499, 709, false},
        {"-P-pa4 -P-l", "A4", 595, 842, true},
    };
    for (const auto& c : cases) {
        ProgramResult groff = run_program(
            {.program = "sh",
             .system_program = true,
             .args = {"-c", std::string("groff -F \"$0\" -ms -Tdvi ") + c.groff_options + " doc.ms > doc.dvi",
                      (examples / "font").string()},
             .directory = files.dir.path});
        if (groff.exit_code != 0)
            GTEST_SKIP() << "groff is not installed: " << groff.err;
        for (const fs::path& program : {install.path / "bin" / "quill", fs::path(binary_path("quill"))}) {
            SCOPED_TRACE(std::string(c.groff_options) + " by " + program.string());
            ProgramRun run{.program = program.string(), .system_program = true};
            run.args = {"-q", "doc"};
            run.directory = files.dir.path;
            for (const char* name : configuration_variables)
                run.env[name] = "";
            run.env["HOME"] = files.dir.path.string();
            run.env["TEXFONTS"] = lmodern_directory("tfm").string();
            run.env["QUILLHEADERS"] =
                lmodern_directory("enc").string() + ";" + lmodern_directory("type1").string() + ";";
            ProgramResult r = run_program(run);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err, "") << "no warning";
            const std::string ps = read_file(files.dir.path / "doc.ps");
            EXPECT_NE(ps.find(std::string("\n%%DocumentPaperSizes: ") + c.paper + "\n"), std::string::npos) << ps;
            EXPECT_EQ(ps.find("\n%%Orientation: Landscape\n") != std::string::npos, c.landscape);

            constexpr int dpi = 72;   // a pixel to the big point
            Rendering rendering = render_pbm_on_own_paper(files.dir.path / "doc.ps", dpi);
            ASSERT_TRUE(rendering.ok()) << rendering.log;
            ASSERT_EQ(rendering.pages.size(), 2u);
            for (const Bitmap& page : rendering.pages) {
                EXPECT_EQ(page.width, c.width);
                EXPECT_EQ(page.height, c.height);
            }
            // The text lies an inch in from the top-left corner of the paper
            // (of the turned paper in landscape: the device's bottom-left).
            const Bitmap& first = rendering.pages[0];
            const int near = 2 * dpi;
            if (c.landscape) {
                EXPECT_GT(first.count_black(dpi - 2, first.height - near, near, first.height - dpi + 2), 100);
            } else {
                EXPECT_GT(first.count_black(dpi - 2, dpi - 2, first.width / 2, near), 100);
            }
            EXPECT_GT(rendering.pages[1].count_black(), 50);
        }
    }
}
