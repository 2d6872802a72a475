/*
 * Lists special texts with the effect each should have when the page is written and when it is
 * scanned, in both configurations. The two checkers run one row in a fresh run and test what the
 * run leaves. expect_output_row feeds the text to the output-time dispatch and looks at the
 * PostScript and the error stream. expect_scan_row feeds it to the scan-time dispatch, once for a
 * page that is output and once for one that is not, and looks at the header flags, the keyword
 * step and an optional predicate for the row.
 */
#include "dvi/run_state.h"
#include "support/special_cases.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "driver/run.h"
#include "output/headers.h"
#include "specials/color.h"
#include "specials/figure_keywords.h"
#include "specials/specials.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

using E = Effect;

// Texts that just miss a row (fpx, bkx, ...) are figures.
const std::vector<OutputRowCase> output_row_cases = {
    {"!/x 1 def", E::nothing, E::nothing},
    {"\"1 0 0 setrgbcolor", E::literal, E::literal},
    {"ar 0 0 100 100 0 3.14", E::tpic, E::tpic},
    {"arx", E::figure, E::figure},
    {"background Yellow", E::nothing, E::nothing},
    {"bk", E::tpic, E::tpic},
    {"bkx", E::figure, E::figure},
    {"color push Red", E::color, E::color},
    {"color pop", E::nothing, E::nothing},   // only the bottom is left
    {"color Blue", E::color, E::color},
    {"colour Blue", E::figure, E::figure},
    {"da 0.1", E::tpic, E::tpic},
    {"dt 0.1", E::tpic, E::tpic},
    {"dash", E::figure, E::figure},
    {"fp", E::tpic, E::tpic},
    {"fpx", E::figure, E::figure},
    {"header=x.pro", E::nothing, E::nothing},
    {"html:<a href=x>", E::nothing, E::nothing},
    // Source-line markers: their words are never taken for a figure file.
    {"src:12 doc.tex", E::nothing, E::nothing},
    {"hsize=72", E::figure, E::figure},
    {"ip", E::tpic, E::tpic},
    {"ipx", E::figure, E::figure},
    {"ia 0 0 100 100 0 3.14", E::tpic, E::tpic},
    {"ky:linewidth 1pt", E::ky, E::ky},
    {"kx:line", E::figure, E::figure},
    {"landscape", E::nothing, E::nothing},
    {"landscap", E::figure, E::figure},
    {"ps: 0 0 moveto", E::literal, E::literal},
    {"ps::[begin] gsave", E::literal, E::literal},
    {"papersize=a4", E::nothing, E::nothing},
    {"pn 8", E::tpic, E::tpic},
    {"pa 0 0", E::tpic, E::tpic},
    {"pnx", E::figure, E::figure},
    {"sp", E::tpic, E::tpic},
    {"sp 0.5", E::tpic, E::tpic},
    {"spx", E::figure, E::figure},
    {"sh", E::tpic, E::tpic},
    {"sh 0.5", E::tpic, E::tpic},
    {"shx", E::figure, E::figure},
    {"tx 0f0f", E::tpic, E::tpic},
    {"txt", E::figure, E::figure},
    {"Warning: check this", E::warning, E::figure},
    {"warning: check this", E::warning, E::figure},
    {"warn", E::figure, E::figure},
    {"wh", E::tpic, E::tpic},
    {"whx", E::figure, E::figure},
    {"xtex:note", E::figure, E::figure},
    {"psfile=missing.eps", E::figure, E::figure},
};

void expect_output_row(const OutputRowCase& c, bool alternative)
{
    // Takes the expected effect from the column that matches the configuration under test. For
    // example, "Warning: check this" expects warning in the standard column and figure in the
    // alternative one.
    const Effect want = alternative ? c.alternative : c.standard;
    // The run must be fresh before SpecialOutput is built, because its constructor sets fields of
    // this run.
    fresh_test_run("quill");
    SpecialOutput file;
    OutputCapture out;
    Outcome o = capture([&] { output_special(c.text); });
    const std::string ps = out.text();
    const std::string label = std::string(c.text) + (alternative ? " (alternative)" : " (standard)");
    EXPECT_EQ(o.exit_code, 0) << label;
    auto has = [&](const char* piece) { return ps.find(piece) != std::string::npos; };
    // Each effect is recognised by its least evidence in the PostScript and on the error stream,
    // so a row passes no matter how the rest of the output is formatted.
    switch (want) {
    case E::nothing:
        EXPECT_EQ(ps, "") << label;
        EXPECT_EQ(o.err, "") << label;
        break;
    case E::figure:
        EXPECT_TRUE(has("@beginspecial") && has("@setspecial") && has("@endspecial")) << label << ps;
        EXPECT_NE(o.err, "") << label;   // an unknown keyword, a missing file or no file
        break;
    case E::tpic:
        // Handed to the tpic commands: never a figure, never refused.
        EXPECT_FALSE(has("@beginspecial")) << label << ps;
        EXPECT_EQ(o.err.find("not supported"), std::string::npos) << label << o.err;
        break;
    case E::ky:
        EXPECT_TRUE(has("4.2 setlinewidth")) << label << ps;   // 300 dpi
        EXPECT_EQ(o.err, "") << label;
        break;
    case E::literal:
        // The part after the first space must appear in the output as it stands. For example, "ps:
        // 0 0 moveto" must leave "0 0 moveto" and "\"1 0 0 setrgbcolor" must leave "0 0
        // setrgbcolor". Every literal row therefore needs a space.
        EXPECT_NE(ps.find(std::strpbrk(c.text, " ") + 1), std::string::npos) << label << ps;
        EXPECT_EQ(o.err, "") << label;
        break;
    case E::color:
        // Both names are accepted because the colour rows use either Red or Blue.
        EXPECT_TRUE(has("Red") || has("Blue")) << label << ps;
        EXPECT_FALSE(has("@beginspecial")) << label;
        EXPECT_EQ(o.err, "") << label;
        break;
    case E::warning:
        EXPECT_EQ(ps, "") << label;
        // The message is the text itself after the invocation name given to fresh_test_run, on a
        // line of its own.
        EXPECT_EQ(o.err, std::string("quill: ") + c.text + "\n") << label;
        break;
    }
}

namespace {

// Each predicate below reads the run after the scan and confirms the effect of exactly one scan
// row.
bool header_text_kept()
{
    return test_run.specials.specials.header_specials && std::strcmp(test_run.specials.specials.header_specials->text, "/x 1 def") == 0;
}

bool background_set()
{
    return std::strcmp(test_run.specials.color_state.current_page->background, "Yellow") == 0;
}

bool red_pushed()
{
    // The top of the stack must be Red, and Black must still be somewhere in the stack text, so
    // the push added to the stack rather than replacing it.
    return std::strcmp(color_stack_top(special_context(test_run)), "Red") == 0 && std::strstr(test_run.specials.color_state.stack, "Black");
}

bool header_added()
{
    for (const HeaderRecord* h : test_run.output.header_list.headers)
        if (std::strcmp(h->name, "extra.pro") == 0)
            return true;
    return false;
}

bool landscape_set()
{
    return test_run.facts.landscape;
}

bool paper_set()
{
    // The page width and height expected from the "papersize=8in,11in" row.
    return test_run.facts.paper_width == 8 * 4736286 && test_run.facts.paper_height == 11 * 4736286;
}

} // namespace

// The columns are the text, the special header flag in the standard and alternative
// configurations, the colour header flag, the keyword step in both configurations, and the effect
// predicate, where null means there is nothing more to check.
const std::vector<ScanRowCase> scan_row_cases = {
    {"!/x 1 def", true, true, false, false, false, header_text_kept},
    {"background Yellow", false, true, true, false, false, background_set},
    {"color push Red", true, true, true, false, false, red_pushed},
    {"header=extra.pro", true, true, false, false, false, header_added},
    {"landscape", false, false, false, false, false, landscape_set},
    {"papersize=8in,11in", false, false, false, false, false, paper_set},
    {"xtex:note", true, true, false, false, false, nullptr},
    {"html:<a href=x>", true, false, false, true, false, nullptr},
    {"src:12 doc.tex", false, false, false, false, false, nullptr},
    {"psfile=fig.eps hscale=50", true, true, false, true, true, nullptr},
    {"\"psfile=fig.eps", true, true, false, false, false, nullptr},
    {"ps: 0 0 moveto", true, true, false, true, true, nullptr},
    {"Warning: check", true, true, false, true, true, nullptr},
    {"backgroun Yellow", true, true, false, true, true, nullptr},
};

void expect_scan_row(const ScanRowCase& c, bool alternative)
{
    const std::string label = std::string(c.text) + (alternative ? " (alternative)" : " (standard)");
    // Each row runs twice, once with the page output and once with the page not output. Everything
    // except the keyword step must be the same in both runs.
    for (bool page_is_output : {true, false}) {
        fresh_test_run("quill");
        TempDir dir;
        // header=extra.pro needs a real file on the header path, or the scan would report it
        // missing.
        dir.write("extra.pro", "% extra\n");
        settings.header_path = dir.path.c_str();
        bop_color(special_context(test_run), false);   // the page's colour record, for the background
        Outcome o = capture([&] { scan_special(c.text, page_is_output); });
        EXPECT_EQ(o.exit_code, 0) << label;
        EXPECT_EQ(o.err, "") << label;
        EXPECT_EQ(test_run.specials.specials.special_header_needed, alternative ? c.special_header_alternative : c.special_header_standard)
            << label;
        EXPECT_EQ(test_run.specials.specials.color_header_needed, c.color_header) << label;
        // The keyword step runs on pages that are output only.
        bool stepped = test_run.specials.specials.keyword_steps > 0;
        bool steps = alternative ? c.keyword_step_alternative : c.keyword_step_standard;
        // For example, the "psfile=fig.eps hscale=50" row steps on an output page, but it must not
        // step when page_is_output is false.
        EXPECT_EQ(stepped, steps && page_is_output) << label << " full scan " << page_is_output;
        if (c.took_effect) {
            EXPECT_TRUE(c.took_effect()) << label;
        }
    }
}
