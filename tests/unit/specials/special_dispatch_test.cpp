// The special dispatch of the standard program: every row of both tables,
// reading and trimming the text, the pool room for long specials, the
// limits on warnings, paper size and orientation, header files.
#include <cstring>
#include <string>

#include "base/program_identity.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/run_state.h"
#include "dvifile/dvi_input.h"
#include "output/headers.h"
#include "specials/specials.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/special_cases.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

using SpecialDispatch = QuillTest;

TEST_F(SpecialDispatch, IsTheStandardOne)
{
    EXPECT_STREQ(special_dispatch_name(), "standard");
}

TEST_F(SpecialDispatch, EveryOutputRow)
{
    for (const OutputRowCase& c : output_row_cases)
        expect_output_row(c, false);
}

TEST_F(SpecialDispatch, EveryScanRow)
{
    for (const ScanRowCase& c : scan_row_cases)
        expect_scan_row(c, false);
}

// Blanks are the bytes 0..32 and 128..255; a special of nothing else, or of
// nothing at all, does nothing in either pass.
TEST_F(SpecialDispatch, BlankSpecialsDoNothing)
{
    settings.debug_flags = debug_specials;
    for (const std::string& text : {std::string(), std::string(" \t\n"), std::string("\x80\xff \x01\0", 5)}) {
        OutputCapture out;
        Outcome o = capture([&] {
            scan_special(text);
            output_special(text);
        });
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(out.text(), "");
        EXPECT_FALSE(test_run.specials.specials.special_header_needed);
    }
}

TEST_F(SpecialDispatch, TrimsBothEndsAndTraces)
{
    settings.debug_flags = debug_specials;
    OutputCapture out;
    Outcome o = capture([] {
        scan_special(std::string("\x90 \0ps: x  y\xa0\x7f \0", 16));
        output_special(" ps: x  y \t");
    });
    EXPECT_EQ(o.err, "Preprocessing special: ps: x  y\xa0\x7f\nProcessing special: ps: x  y\n");
}

// A special longer than the room left in the pool gets a block of its own;
// the text arrives whole and later strings go after it.
TEST_F(SpecialDispatch, LongSpecialGetsAPoolBlock)
{
    std::string text = "!" + std::string(20000, 'a') + "z";
    new_string(std::string(10000, 'x'));
    char* old_block = storage.string_pool.block;
    scan_special(text);
    EXPECT_NE(storage.string_pool.block, old_block);
    EXPECT_EQ(storage.string_pool.limit - storage.string_pool.block, 2 * 20002 + 700);
    ASSERT_TRUE(test_run.specials.specials.header_specials);
    EXPECT_EQ(test_run.specials.specials.header_specials->text, text.substr(1));
    // At output time the room is there.
    OutputCapture out;
    EXPECT_EQ(capture([&] { output_special(text); }).exit_code, 0);
    EXPECT_STREQ(new_string("after"), "after");
}

// The dispatcher holds a special's text: the free end of the string pool is
// never written, and a handler that stores strings while it reads its text
// (a header name, a colour, a figure's keywords) finds it whole.
TEST_F(SpecialDispatch, TextIsNotKeptInThePool)
{
    TempDir dir;
    dir.write("extra.pro", "% extra\n");
    settings.header_path = new_string(dir.path.string());
    for (const char* text : {"header=extra.pro", "!/x 1 def", "color push Red", "psfile=fig.eps hscale=50",
                             "ps: 0 0 moveto", "papersize=5in,7in"}) {
        char* block = storage.string_pool.block;
        char* cursor = storage.string_pool.next_string;
        std::memset(cursor, '#', 64);
        OutputCapture out;
        capture([&] {
            scan_special(text);
            output_special(text);
        });
        // What the handlers stored went in at the cursor; beyond it the free
        // end is as it was.
        ASSERT_EQ(storage.string_pool.block, block) << text;
        const long used = storage.string_pool.next_string - cursor;
        ASSERT_LT(used, 64) << text;
        EXPECT_EQ(std::string(storage.string_pool.next_string, 64 - used), std::string(64 - used, '#')) << text;
    }
    ASSERT_FALSE(test_run.output.header_list.headers.empty());
    EXPECT_STREQ(test_run.output.header_list.headers[0]->name, "extra.pro");
}

TEST_F(SpecialDispatch, PoolLimits)
{
    // The block for a long special is limited like every allocation.
    Outcome o = capture([] { scan_special("!" + std::string(32300, 'a')); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! can't allocate more than 64K!\n");
    // Output time finds no room when the pool has moved on.
    fresh_test_run("quill");
    new_string(std::string(20000, 'x'));
    o = capture([] { output_special("ps: " + std::string(5000, 'a')); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! out of string space in dospecial\n");
}

// Beyond 32767 bytes a special is read past with one message.
TEST_F(SpecialDispatch, OverlongSpecialIsSkipped)
{
    std::string text = "!" + std::string(40000, 'a');
    OutputCapture out;
    Outcome o = capture([&] {
        scan_special(text);
        output_special(text);
    });
    EXPECT_EQ(o.err, "quill: special of length 40001 ignored\n");
    EXPECT_FALSE(test_run.specials.specials.header_specials);
    EXPECT_EQ(out.text(), "");
}

// While the glyph-marking pass reads, the bytes are consumed and nothing else
// happens.
TEST_F(SpecialDispatch, GlyphMarkingOnlyConsumes)
{
    test_run.dvi_input.marking_glyphs = true;
    for (const char* text : {"!/x 1 def", "landscape", "color push Red", "header=x.pro"})
        scan_special(text);
    EXPECT_FALSE(test_run.specials.specials.header_specials);
    EXPECT_FALSE(settings.landscape);
    EXPECT_FALSE(test_run.specials.specials.special_header_needed);
    EXPECT_FALSE(test_run.specials.specials.color_header_needed);
    EXPECT_TRUE(test_run.output.header_list.headers.empty());
}

// Twenty warnings, one line saying the rest are ignored, then silence, even
// for fatal messages.
TEST_F(SpecialDispatch, SpecialErrorLimit)
{
    EXPECT_EQ(capture([] { special_error(special_context(test_run), "! fatal while counting"); }).exit_code, 1);
    fresh_test_run("quill");
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "quill: bad " + std::to_string(i) + "\n";
    expected += "quill: more errors in special, being ignored . . .\n";
    OutputCapture out;
    Outcome o = capture([] {
        for (int i = 0; i < 30; ++i)
            special_error(special_context(test_run), ("bad " + std::to_string(i)).c_str());
        special_error(special_context(test_run), "! fatal, but dropped");
        output_special("unknown");
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, expected);
}

// Warning specials of either case are shown as written, fifty of them.
TEST_F(SpecialDispatch, WarningSpecialLimit)
{
    auto text = [](int i) { return (i % 2 ? "Warning: number " : "warning: number ") + std::to_string(i); };
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += "quill: " + text(i) + "\n";
    expected += "quill: . . . rest of warnings suppressed\n";
    OutputCapture out;
    Outcome o = capture([&] {
        for (int i = 0; i < 60; ++i)
            output_special(text(i));
    });
    EXPECT_EQ(o.err, expected);
    EXPECT_EQ(out.text(), "");
}

TEST_F(SpecialDispatch, PaperSizeAndLandscape)
{
    const std::string both = "quill: both landscape and papersize specified:  ignoring landscape\n";
    const int inch = 4736286;
    // Landscape first: the paper size turns it off.
    Outcome o = capture([] {
        scan_special("landscape");
        scan_special("papersize=5in,7in");
    });
    EXPECT_EQ(o.err, both);
    EXPECT_FALSE(test_run.facts.landscape);
    EXPECT_EQ(test_run.facts.paper_width, 5 * inch);
    EXPECT_EQ(test_run.facts.paper_height, 7 * inch);
    // A second paper size is ignored silently, a later landscape with a
    // warning.
    o = capture([] {
        scan_special("papersize = 8in,11in");
        scan_special("landscape");
    });
    EXPECT_EQ(o.err, both);
    EXPECT_FALSE(test_run.facts.landscape);
    EXPECT_EQ(test_run.facts.paper_width, 5 * inch);
    // On a skipped page (full scan 0) too, with the forms "=" and blanks.
    fresh_test_run("quill");
    o = capture([] { scan_special("papersize==  210mm,297mm", 0); });
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(test_run.facts.paper_width, 210 * 186468);
    EXPECT_EQ(test_run.facts.paper_height, 297 * 186468);
}

TEST_F(SpecialDispatch, HeaderFileNames)
{
    const char* const forms[] = {"header=a.pro", "header a.pro", "header = ( b.pro )", "header(c.pro))", "header=",
                                 "header= ( )"};
    for (const char* text : forms)
        scan_special(text);
    std::string names;
    for (const HeaderRecord* h : test_run.output.header_list.headers)
        names += std::string(h->name) + " ";
    EXPECT_EQ(names, "a.pro b.pro c.pro ");
}
