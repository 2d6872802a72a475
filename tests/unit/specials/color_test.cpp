// Colour: the stack and its limits, the PostScript that selects a colour,
// page snapshots that give every page the colours of its place in the
// document whatever is printed, and page backgrounds, under Ghostscript.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dvifile/dvi_input.h"
#include "dvi/run_state.h"
#include "output/primitives.h"
#include "specials/color.h"
#include "specials/specials.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

using ColorTest = QuillTest;

namespace {

// What the code writes on a fresh output line.
std::string written_by(const std::function<void()>& code)
{
    OutputCapture out;
    test_run.output.output_state.line_pos = 0;
    test_run.output.output_state.after_break = true;
    code();
    return out.text();
}

// The stack's entries, bottom first, separated by "|".
std::string stack()
{
    std::string s = test_run.specials.color_state.stack + 1;
    for (char& c : s)
        if (c == '\n')
            c = '|';
    return s;
}

} // namespace

TEST_F(ColorTest, SetColorForms)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"Red", "Red"},
        {"  Red", "Red"},
        {"cmyk 0 1 1 0", "0 1 1 0 TeXcolorcmyk"},
        {"rgb  1 0.5 0", "1 0.5 0 TeXcolorrgb"},
        {"gray 0.5", "0.5 TeXcolorgray"},
        {"\"1 0 0 setrgbcolor", "1 0 0 setrgbcolor"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written_by([&] { set_color(special_context(test_run), c.text); }), c.written) << c.text;
    std::string model = std::string(92, 'm') + " 1";
    std::string written;
    Outcome o = capture([&] { written = written_by([&] { set_color(special_context(test_run), model.c_str()); }); });
    EXPECT_EQ(written, "");
    EXPECT_EQ(o.err, "quill: color model name too long; ignored\n");
    EXPECT_EQ(written_by([] { set_color(special_context(test_run), (std::string(91, 'm') + " 1").c_str()); }),
              "1\nTeXcolor" + std::string(91, 'm'));   // too long for the line
}

TEST_F(ColorTest, PushPopAndReplace)
{
    EXPECT_EQ(stack(), "Black");
    EXPECT_EQ(written_by([] {
                  push_color(special_context(test_run), "Red", true);
                  push_color(special_context(test_run), "cmyk 0 0 1 0", false);
                  pop_color(special_context(test_run), true);
              }),
              "Red Red");
    EXPECT_EQ(stack(), "Black|Red");
    pop_color(special_context(test_run), false);
    EXPECT_EQ(written_by([] { pop_color(special_context(test_run), true); }), "") << "the bottom stays";
    EXPECT_EQ(stack(), "Black");
    // A colour outside push and pop replaces the whole stack; a pop then
    // finds only the new bottom.
    push_color(special_context(test_run), "Red", false);
    std::string written;
    Outcome o = capture([&] { written = written_by([] { reset_color_stack(special_context(test_run), "cmyk 0 0 0 1", true); }); });
    EXPECT_EQ(o.err, "") << "no message at output time";
    EXPECT_EQ(written, "0 0 0 1 TeXcolorcmyk");
    EXPECT_EQ(stack(), "cmyk 0 0 0 1");
    pop_color(special_context(test_run), false);
    EXPECT_EQ(stack(), "cmyk 0 0 0 1");
}

TEST_F(ColorTest, StackLimit)
{
    // "\nBlack" holds 6 characters: an entry of 2991 fills the stack to
    // 2998 with its newline, the most there is room for.
    std::string entry(2991, 'c');
    EXPECT_EQ(capture([&] { push_color(special_context(test_run), entry.c_str(), false); }).exit_code, 0);
    pop_color(special_context(test_run), false);
    entry += 'c';
    Outcome o = capture([&] { push_color(special_context(test_run), entry.c_str(), false); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! out of color stack space\n");
}

TEST_F(ColorTest, GlobalChangeInsideNestedColors)
{
    test_run.dvi_input.cur_page_number = 7;
    Outcome o = capture([] {
        scan_special("color push Red");
        scan_special("color Blue");
        scan_special("color Green");   // nothing is nested any more
    });
    EXPECT_EQ(o.err, "You've mistakenly made a global color change to Blue within nested colors\n"
                     "on page 7. Will try to recover.\n");
    EXPECT_EQ(stack(), "Green");
    push_color(special_context(test_run), "Red", false);
    OutputCapture out;
    o = capture([] { output_special("color Blue"); });
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(out.text(), "Blue");
}

TEST_F(ColorTest, ColorSpecialForms)
{
    const struct {
        const char* special;
        const char* stack;
        const char* err;
    } cases[] = {
        {"color push  Red", "Black|Red", ""},
        {"color pushRed", "Black|Red", ""},   // as at output time
        {"color push", "Black|", "quill: color special without a color\n"},
        {"color", "", "quill: color special without a color\n"},
        {"color pop", "Black", ""},
        {"colorRed", "ed", ""},
        {"color   cmyk 0 1 0 0", "cmyk 0 1 0 0", ""},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        Outcome o = capture([&] { scan_special(c.special); });
        EXPECT_EQ(stack(), c.stack) << c.special;
        EXPECT_EQ(o.err, c.err) << c.special;
    }
}

TEST_F(ColorTest, BackgroundNames)
{
    attach_dvi_bytes("");
    bop_color(special_context(test_run), false);
    set_background(special_context(test_run), "");
    EXPECT_STREQ(test_run.specials.color_state.current_page->background, "");
    std::string name(120, 'n');
    set_background(special_context(test_run), name.c_str());
    EXPECT_EQ(test_run.specials.color_state.current_page->background, name);
    Outcome o = capture([&] { set_background(special_context(test_run), (name + "n").c_str()); });
    EXPECT_EQ(o.err, "quill:  color name too long; ignored\n");
    EXPECT_EQ(test_run.specials.color_state.current_page->background, name);
    scan_special("background");   // nothing after the word
    scan_special("background   Yellow");
    EXPECT_STREQ(test_run.specials.color_state.current_page->background, "Yellow");
}

namespace {

// Five pages; each has a rule at (100, 100), 50 wide and 20 high, drawn
// after the page's own specials.
DviWriter five_pages(const std::vector<std::vector<std::string>>& specials)
{
    DviWriter dvi;
    dvi.preamble();
    for (int n = 1; n <= 5; ++n) {
        dvi.bop(n);
        for (const std::string& s : specials[n - 1])
            dvi.special(s);
        dvi.down(100).right(100).set_rule(20, 50).eop();
    }
    return dvi.postamble();
}

// What each page writes from its bop up to its first rule, with line
// breaks as blanks.
std::vector<std::string> page_starts(std::string ps)
{
    for (char& c : ps)
        if (c == '\n')
            c = ' ';
    std::vector<std::string> starts;
    for (size_t at = 0; (at = ps.find(" bop ", at)) != std::string::npos; ++at)
        starts.push_back(ps.substr(at + 5, ps.find("100 100 50 20 v", at) - at - 5));
    return starts;
}

bool reddish(ColorBitmap::Pixel p)
{
    return p.r > 200 && p.g < 80 && p.b < 80;
}

bool yellowish(ColorBitmap::Pixel p)
{
    return p.r > 200 && p.g > 200 && p.b < 80;
}

bool white(ColorBitmap::Pixel p)
{
    return p.r == 255 && p.g == 255 && p.b == 255;
}

bool black(ColorBitmap::Pixel p)
{
    return p.r < 40 && p.g < 40 && p.b < 40;
}

// At 72 dpi the rule covers device columns 172..221 and rows 152..171.
ColorBitmap::Pixel rule_pixel(const ColorBitmap& page)
{
    return page.at(196, 162);
}

ColorBitmap::Pixel background_pixel(const ColorBitmap& page)
{
    return page.at(10, 10);
}

} // namespace

// color push Red on page 3 and color pop on page 5: printing page 4 alone
// starts it with Red.
TEST_F(ColorTest, PageInheritsTheColourOfItsPlace)
{
    SpecialOutput file(72);
    SpecialDocument doc(five_pages({{}, {}, {"color push Red"}, {}, {"color pop"}}));
    doc.scan({4});
    EXPECT_TRUE(test_run.specials.specials.color_header_needed);
    file.open();
    doc.output(4);
    std::string ps = file.finish();
    EXPECT_EQ(page_starts(ps), std::vector<std::string>{"Red "}) << ps;
    Rendering r = render_ppm(file.file, 72, 72, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.color_pages.size(), 1u);
    EXPECT_TRUE(reddish(rule_pixel(r.color_pages[0])));
    EXPECT_TRUE(white(background_pixel(r.color_pages[0])));
}

// Pages printed backwards start with the same colour commands as pages
// printed in order.
TEST_F(ColorTest, ReverseOrderGivesTheSameColours)
{
    SpecialOutput file(72);
    SpecialDocument doc(five_pages({{"color push Red"},
                                    {"color push cmyk 0 0 1 0", "background Yellow"},
                                    {"color pop"},
                                    {"color pop", "color push Blue", "background White"},
                                    {"color Green"}}));
    doc.scan({1, 2, 3, 4, 5});
    file.open();
    for (int n = 1; n <= 5; ++n)
        doc.output(n);
    for (int n = 5; n >= 1; --n)
        doc.output(n);
    std::vector<std::string> starts = page_starts(file.finish());
    ASSERT_EQ(starts.size(), 10u);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(starts[n], starts[9 - n]) << "page " << n + 1;
    EXPECT_EQ(starts[0], "Red ");
    // The page's own background is painted, then the colour of its start
    // set, then its own specials follow.
    EXPECT_EQ(starts[1], "gsave Yellow clippath fill grestore Red 0 0 1 0 TeXcolorcmyk ");
    EXPECT_EQ(starts[2], "gsave Yellow clippath fill grestore 0 0 1 0 TeXcolorcmyk Red ");
    EXPECT_EQ(starts[3], "Red Black Blue ");
    EXPECT_EQ(starts[4], "Blue Green ");
}

// background Yellow on page 2 paints pages 2 and 3; White on page 4 stops
// the painting; page 1 is not painted.
TEST_F(ColorTest, Backgrounds)
{
    SpecialOutput file(72);
    SpecialDocument doc(five_pages({{}, {"background Yellow"}, {}, {"background White"}, {}}));
    doc.scan({1, 3, 4, 5});   // page 2 is skipped: its background still counts
    file.open();
    for (int n = 1; n <= 5; ++n)
        doc.output(n);
    std::string ps = file.finish();
    const std::string paint = "gsave Yellow clippath fill grestore ";
    EXPECT_EQ(page_starts(ps), (std::vector<std::string>{"", paint, paint, "", ""})) << ps;
    Rendering r = render_ppm(file.file, 72, 72, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.color_pages.size(), 5u);
    const bool painted[] = {false, true, true, false, false};
    for (int n = 0; n < 5; ++n) {
        const ColorBitmap& page = r.color_pages[n];
        EXPECT_EQ(yellowish(background_pixel(page)), painted[n]) << "page " << n + 1;
        EXPECT_EQ(white(background_pixel(page)), !painted[n]) << "page " << n + 1;
        EXPECT_TRUE(black(rule_pixel(page))) << "page " << n + 1;
    }
}

// A colour change on the page itself colours what follows; cmyk replaces
// the stack and a later pop is ignored.
TEST_F(ColorTest, ColourChangesOnThePage)
{
    SpecialOutput file(72);
    SpecialDocument doc(five_pages({{"color push Red", "color cmyk 0 0 1 0"}, {"color pop"}, {}, {}, {}}));
    doc.scan({1, 2});
    file.open();
    doc.output(1);
    doc.output(2);
    std::string ps = file.finish();
    EXPECT_EQ(page_starts(ps), (std::vector<std::string>{"Red 0 0 1 0 TeXcolorcmyk ", "0 0 1 0 TeXcolorcmyk "}))
        << ps;
    Rendering r = render_ppm(file.file, 72, 72, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.color_pages.size(), 2u);
    for (const ColorBitmap& page : r.color_pages)
        EXPECT_TRUE(yellowish(rule_pixel(page)));
}

TEST_F(ColorTest, NoColourSpecialsWriteNothing)
{
    SpecialOutput file(72);
    SpecialDocument doc(five_pages({{}, {}, {}, {}, {}}));
    doc.scan({1, 2});
    EXPECT_FALSE(test_run.specials.specials.color_header_needed);
    file.open({"tex.pro"});
    doc.output(2);
    EXPECT_EQ(page_starts(file.finish()), std::vector<std::string>{""});
}

// The glyph-marking pass does not interpret colour specials, so it takes no
// snapshots: the later scan records the colours that carry over.
TEST_F(ColorTest, GlyphMarkingTakesNoSnapshots)
{
    SpecialOutput file(72);
    SpecialDocument doc(five_pages({{"color push Red"}, {}, {}, {}, {}}));
    test_run.dvi_input.marking_glyphs = true;
    doc.scan({1, 2, 3, 4, 5});
    for (PageColorRecord* chain : test_run.specials.color_state.chains)
        EXPECT_EQ(chain, nullptr);
    test_run.dvi_input.marking_glyphs = false;
    doc.scan({1, 2, 3, 4, 5});
    file.open();
    doc.output(3);
    EXPECT_EQ(page_starts(file.finish()), std::vector<std::string>{"Red "});
}

// Pages lie beyond 2 GB in a file that large: their records are still
// found again, whatever their keys look like in 32 bits.
TEST_F(ColorTest, PagesBeyondTwoGigabytes)
{
    attach_dvi_bytes(blank_page_dvi());
    const long far[] = {3000000000L, 3000000000L + 89, 4294967295L};
    for (long position : far) {
        ASSERT_TRUE(dvi_seek(test_run.dvi_input, position));
        ASSERT_EQ(dvi_tell(test_run.dvi_input), position);
        bop_color(special_context(test_run), false);
        push_color(special_context(test_run), "Red", false);
    }
    const char* starts[] = {"", "Red", "Red"};
    for (int i : {2, 0, 1}) {
        ASSERT_TRUE(dvi_seek(test_run.dvi_input, far[i]));
        EXPECT_EQ(written_by([] { bop_color(special_context(test_run), true); }), starts[i]) << far[i];
    }
    EXPECT_STREQ(test_run.specials.color_state.stack, "\nBlack\nRed");
}

// The records of thousands of pages: the table of chains grows as they
// come, and every page finds its own snapshot again, in any order. Pages
// whose colours did not change share the texts of the page before.
TEST_F(ColorTest, RecordsOfManyPagesAreFoundAgain)
{
    attach_dvi_bytes(blank_page_dvi());
    constexpr long pages = 3000;
    for (long n = 0; n < pages; ++n) {
        ASSERT_TRUE(dvi_seek(test_run.dvi_input, 1000 + 89 * n));
        bop_color(special_context(test_run), false);
        if (n % 7 == 0) {
            pop_color(special_context(test_run), false);   // the bottom stays
            push_color(special_context(test_run), ("Gray" + std::to_string(n)).c_str(), false);
        }
        if (n % 11 == 0)
            set_background(special_context(test_run), ("Shade" + std::to_string(n)).c_str());
    }
    EXPECT_GT(test_run.specials.color_state.chains.size(), static_cast<size_t>(pages / 2));
    for (long n = pages - 1; n >= 0; n -= 13) {
        ASSERT_TRUE(dvi_seek(test_run.dvi_input, 1000 + 89 * n));
        bop_color(special_context(test_run), false);
        const long pushed = (n - 1) / 7 * 7;   // the last push on an earlier page
        EXPECT_EQ(std::string(color_stack_top(special_context(test_run))), n == 0 ? "Black" : "Gray" + std::to_string(pushed)) << n;
        const long shaded = n / 11 * 11;       // set on the page itself or before
        EXPECT_EQ(std::string(test_run.specials.color_state.current_page->background), "Shade" + std::to_string(shaded)) << n;
    }
}
