// -a through the program and Ghostscript: storing only the glyphs that the
// selected pages use changes nothing in the output, with and without page
// selection, and the preamble comment is shown once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"

namespace {

constexpr int32_t pt = 65536;

// Four pages of the sample font with rules and a colour that carries from
// page 2 to page 3; page 4 holds the only 'F'.
std::string document()
{
    DviWriter dvi;
    dvi.preamble(tex_num, tex_den, 1000, " conserved");
    dvi.bop(1).fnt_def(0, "sample", 10 * pt).fnt(0).down(20 * pt).set("AB").set_rule(3 * pt, 40 * pt).eop();
    dvi.bop(2).fnt(0).down(30 * pt).special("color push rgb 1 0 0").set("CA").eop();
    dvi.bop(3).fnt(0).down(40 * pt).set("DE").special("color pop").right(10 * pt).set_rule(5 * pt, 5 * pt).eop();
    dvi.bop(4).fnt(0).down(50 * pt).set("F").eop();
    return dvi.postamble().bytes();
}

class GlyphMarkingRun : public ::testing::Test {
protected:
    DocumentFiles files;

    void SetUp() override
    {
        files.write_font("sample", 300, sample_characters(300));
        files.dir.write("doc.dvi", document());
    }

    struct Converted {
        ProgramResult run;
        std::string ps;
        Rendering rendering;
    };

    Converted convert(std::vector<std::string> args, const std::string& output)
    {
        args.insert(args.end(), {"-o", output, "doc"});
        Converted c{files.convert(args), "", {}};
        EXPECT_EQ(c.run.exit_code, 0) << c.run.err;
        c.ps = read_file(files.dir.path / output);
        c.rendering = render_ppm(files.dir.path / output, 300, 300, 612, 792);
        EXPECT_TRUE(c.rendering.ok()) << c.rendering.log;
        return c;
    }
};

} // namespace

TEST_F(GlyphMarkingRun, SameOutputAsWithoutIt)
{
    const std::vector<std::vector<std::string>> selections = {{}, {"-p", "2", "-n", "2"}, {"-pp", "1,4"}, {"-B"}};
    const ColorBitmap::Pixel white{255, 255, 255};
    for (const auto& selection : selections) {
        std::string label;
        for (const std::string& w : selection)
            label += w + " ";
        std::vector<std::string> with_a = selection;
        with_a.push_back("-a");
        Converted plain = convert(selection, "plain.ps");
        Converted conserved = convert(with_a, "conserved.ps");
        EXPECT_EQ(without_run_lines(conserved.ps), without_run_lines(plain.ps)) << label;
        ASSERT_EQ(conserved.rendering.color_pages.size(), plain.rendering.color_pages.size()) << label;
        ASSERT_FALSE(plain.rendering.color_pages.empty()) << label;
        for (size_t i = 0; i < plain.rendering.color_pages.size(); ++i) {
            const ColorBitmap& page = conserved.rendering.color_pages[i];
            EXPECT_EQ(page.rgb, plain.rendering.color_pages[i].rgb) << label << "page " << i + 1;
            EXPECT_LT(page.count(white), long{page.width} * page.height) << label << "page " << i + 1 << " is blank";
        }
    }
}

// The colour pushed on page 2 carries over to page 3, until it is popped
// before the rule: every pixel of "CA" and "DE" is red, the rule is not.
TEST_F(GlyphMarkingRun, ColoursCarryOverPages)
{
    Converted c = convert({"-a", "-p", "2", "-n", "2"}, "doc.ps");
    ASSERT_EQ(c.rendering.color_pages.size(), 2u);
    const ColorBitmap::Pixel red{255, 0, 0}, white{255, 255, 255};
    auto other = [&](const ColorBitmap& page) {
        return long{page.width} * page.height - page.count(white) - page.count(red);
    };
    const ColorBitmap& second = c.rendering.color_pages[0];
    const ColorBitmap& third = c.rendering.color_pages[1];
    EXPECT_EQ(second.count(red), 12 + 11);
    EXPECT_EQ(other(second), 0);
    EXPECT_EQ(third.count(red), 11 + 14);
    EXPECT_EQ(other(third), 21 * 21) << "the rule of 5pt square";
}

TEST_F(GlyphMarkingRun, CommentShownOnce)
{
    ProgramResult r = files.convert({"-a", "doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string line = "' conserved' -> doc.ps\n";
    size_t first = r.err.find(line);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[1] [2] [3] [4]"), std::string::npos) << r.err;
}

// An undefined font number ends the run in whichever scan meets it first:
// with -a the glyph-marking pass, which says only its own fatal line; without, the
// section scan, which names the number on standard output first.
TEST_F(GlyphMarkingRun, UndefinedFontNumberEndsTheRun)
{
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, "sample", 10 * pt).fnt(7).set('A').eop().postamble();
    files.dir.write("undefined.dvi", dvi.bytes());
    const struct {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{"-a"}, ""},
        {{}, "Font number 7 not found\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("undefined");
        ProgramResult r = files.convert(args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("quill: ! no font selected\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}
