// Literal PostScript from specials: the "ps:" forms and their positions,
// line breaking, plot files, text in double quotes and literal header text.
#include <string>

#include "dvifile/dvi_input.h"
#include "dvi/run_state.h"
#include "output/primitives.h"
#include "specials/literal_ps.h"
#include "specials/specials.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/sample_font.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "support/test_run.h"

using LiteralPs = QuillTest;

// ps:: text with [begin] goes to the position first; [end] and plain ps::
// text write nothing else; ps: text is followed by a full move.
TEST_F(LiteralPs, PositionsAroundTheText)
{
    const struct {
        const char* special;
        const char* output;
    } cases[] = {
        {"ps: 1 setlinewidth", "100 200 a\n 1 setlinewidth\n 100 200 a"},
        {"ps::[begin] gsave", "100 200 a\n gsave\n"},
        {"ps::[end] grestore", "\n grestore\n"},
        {"ps:: stroke", "\n stroke\n"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        OutputCapture out;
        test_run.output.positions.cur_h = 100;
        test_run.output.positions.cur_v = 200;
        output_special(c.special);
        EXPECT_EQ(out.text(), c.output) << c.special;
    }
}

// Characters still being collected are shown before ps: text, but not
// before ps::[end] text, which lands ahead of them.
TEST_F(LiteralPs, PendingCharacters)
{
    for (const char* special : {"ps: X", "ps::[end] X"}) {
        fresh_test_run("quill");
        OutputCapture out;
        test_run.output.positions.cur_h = 100;
        test_run.output.positions.cur_v = 200;
        draw_sample_char(1, 10, 'A');
        test_run.output.positions.cur_h = 110;
        output_special(special);
        cmd_out(test_run.output.output_state, "eop");
        std::string text = out.text();
        size_t literal = text.find("\n X\n");
        size_t chars = text.find("(A)");
        ASSERT_NE(literal, std::string::npos) << text;
        ASSERT_NE(chars, std::string::npos) << text;
        if (special[3] == ':')
            EXPECT_LT(literal, chars) << text;
        else
            EXPECT_EQ(text, "100 200 a Fa(A)110 200 y\n X\n 110 200 a eop");
    }
}

// Lines break at the first blank after column 65 that is outside a
// parenthesised string; an escaped parenthesis does not count.
TEST_F(LiteralPs, LineBreaking)
{
    const struct {
        std::string text;
        std::string output;
    } cases[] = {
        {std::string(65, 'a') + " b c", "\n" + std::string(65, 'a') + " b\nc\n"},
        {std::string(66, 'a') + " b c", "\n" + std::string(66, 'a') + "\nb c\n"},
        {"(" + std::string(70, 'a') + " b) c d", "\n(" + std::string(70, 'a') + " b)\nc d\n"},
        {"(x\\) " + std::string(70, 'a') + " b) c", "\n(x\\) " + std::string(70, 'a') + " b)\nc\n"},
        {"a\n" + std::string(64, 'a') + " b", "\na\n" + std::string(64, 'a') + "\nb\n"},
        {"(a b) " + std::string(62, 'a') + " c", "\n(a b) " + std::string(62, 'a') + "\nc\n"},
    };
    for (const auto& c : cases) {
        OutputCapture out;
        int column = test_run.output.output_state.line_pos = 17;
        emit_literal_ps(special_context(test_run), c.text.c_str());
        EXPECT_EQ(out.text(), c.output) << c.text;
        EXPECT_EQ(test_run.output.output_state.line_pos, column) << "the column count is left alone";
    }
    // Through a ps: special.
    OutputCapture out;
    output_special("ps:" + std::string(70, 'x') + " y");
    EXPECT_NE(out.text().find(std::string(70, 'x') + "\ny\n"), std::string::npos) << out.text();
}

TEST_F(LiteralPs, PlotFiles)
{
    SpecialOutput file;
    file.dir.write("plot.ps", "% plotted\n");
    file.dir.write("my plot.ps", "% spaced\n");
    file.dir.write("back.ps", "% backquoted\n");
    OutputCapture out;
    Outcome o = capture([] {
        output_special("ps: plotfile plot.ps more");
        output_special("ps: plotfile   \"my plot.ps\" x");
        output_special("ps: plotfile `back.ps");
        output_special("ps: plotfile missing.ps");
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: Couldn't find figure file missing.ps; continuing\n");
    std::string text = out.text();
    for (const char* piece : {"%%BeginDocument: plot.ps\n% plotted\n", "%%BeginDocument: my plot.ps\n% spaced\n",
                              "%%BeginDocument: back.ps\n% backquoted\n"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

TEST_F(LiteralPs, HeaderTextOldestFirst)
{
    OutputCapture none;
    emit_header_specials(special_context(test_run));
    EXPECT_EQ(none.text(), "");
    scan_special("!/a 1 def");
    scan_special("  ! /b 2 def ", 0);
    OutputCapture out;
    emit_header_specials(special_context(test_run));
    EXPECT_EQ(out.text(), "TeXDict begin @defspecial\n\n/a 1 def\n\n /b 2 def\n \n@fedspecial end");
}

TEST_F(LiteralPs, QuotedText)
{
    OutputCapture out;
    test_run.output.positions.cur_h = 10;
    test_run.output.positions.cur_v = 20;
    output_special("\" 0 0 moveto");
    EXPECT_EQ(out.text(), "10 20 a @beginspecial @setspecial\n 0 0 moveto\n \n@endspecial");
}

// Definitions of a "!" special on a page that is not printed reach the
// output and serve later specials: one in double quotes (big points, y up,
// from the reference point) and one "ps:" (pixels, y down).
TEST_F(LiteralPs, RenderedInTheirCoordinates)
{
    SpecialOutput file(144);
    DviWriter dvi;
    dvi.preamble();
    dvi.bop(1).special("! /quillbox { 0 0 72 36 rectfill } def").eop();
    dvi.bop(2).right(100).down(300).special("\"quillbox").right(300).special("ps: currentpoint 50 30 rectfill").eop();
    dvi.postamble();
    SpecialDocument doc(dvi);
    doc.scan({2});
    file.open();
    doc.output(2);
    std::string ps = file.finish();
    EXPECT_NE(ps.find("TeXDict begin @defspecial\n\n /quillbox"), std::string::npos) << ps;
    Rendering r = render_pbm(file.file, 144, 144, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    const Bitmap& page = r.pages[0];
    // One inch is 144 pixels and the origin lies an inch in.
    const int h = 144 + 100, v = 144 + 300;
    EXPECT_EQ(page.count_black(h + 1, v - 72 + 1, h + 144 - 1, v - 1), 142 * 70);   // 1in x 0.5in, above
    EXPECT_EQ(page.count_black(h + 300 + 1, v + 1, h + 350 - 1, v + 30 - 1), 48 * 28);   // below: y grows down
    EXPECT_LE(page.count_black(), 144 * 72 + 50 * 30 + 4 * (144 + 72 + 50 + 30));
}
