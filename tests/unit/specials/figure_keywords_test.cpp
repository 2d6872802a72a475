// Figure specials: the keyword parser, the frame with its values and
// messages, bare file names.
#include <string>

#include "output/primitives.h"
#include "dvi/run_state.h"
#include "specials/figure_keywords.h"
#include "specials/figure_special.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

namespace {

// Every keyword of the text as "index keyword [value] number".
std::string parse_all(std::string text)
{
    // Each keyword becomes one entry ending in "; ". The entry holds its table index (-1 when the
    // word is not a keyword) and the text as written. A keyword that takes a value adds that value
    // in brackets, and a numeric one also adds the number, so "HSize=72" gives "3 HSize [72] 72;
    // ".
    std::string result;
    for (char* cursor = text.data();;) {
        // The parser takes a char* and gets the writable copy in text, which stays alive until
        // every entry has been built from k.
        KeywordResult k = parse_keyword(special_context(test_run), cursor);
        // A null cursor is the only way out of the loop. Text holding only blanks and tabs gives
        // an empty result.
        if (!k.cursor)
            break;
        cursor = k.cursor;
        result += std::to_string(k.index) + " " + k.keyword_text;
        // The index is tested first so keyword_table is never read at -1. An unknown word such as
        // "hsiz", or a stray "72", is written with its text alone.
        if (k.index >= 0 && keyword_table[k.index].kind != no_value) {
            result += std::string(" [") + k.value_text + "]";
            if (keyword_table[k.index].kind == number_value) {
                char number[32];
                // %g drops trailing zeros, so 72 prints as "72" and "1e2x" shows as 100. A
                // non-numeric value such as "abc" or "inf" shows 0 after its message.
                std::snprintf(number, sizeof number, " %g", k.value_num);
                result += number;
            }
        }
        result += "; ";
    }
    return result;
}

} // namespace

using FigureKeywords = QuillTest;

TEST_F(FigureKeywords, Parsing)
{
    // Each case gives the special text, the expected entries and the exact error output. Matching
    // ignores case but needs the whole word ("hsizes" is unknown), and quotes may hold blanks.
    // "hsize 72" without "=" leaves hsize empty and makes 72 a word of its own.
    const struct {
        const char* text;
        const char* parsed;
        const char* err;
    } cases[] = {
        {"psfile=fig.eps", "0 psfile [fig.eps]; ", ""},
        {"  HSize=72 VSCALE=50", "3 HSize [72] 72; 8 VSCALE [50] 50; ", ""},
        {"hsize = 72", "3 hsize [72] 72; ", ""},
        {"hsize='72' vsize=\"7 2\"", "3 hsize [72] 72; 4 vsize [7 2] 7; ", ""},
        {"psfile=\"my fig.eps\" clip", "0 psfile [my fig.eps]; 16 clip; ", ""},
        {"hsize 72", "3 hsize [] 0; -1 72; ", "quill: Non-numeric value () given for keyword hsize\n"},
        {"clip=1", "16 clip; -1 1; ", ""},
        {"hsiz=3 hsizes=4", "-1 hsiz; -1 3; -1 hsizes; -1 4; ", ""},
        {"angle=-30.5 hoffset=1e2x", "9 angle [-30.5] -30.5; 5 hoffset [1e2x] 100; ", ""},
        {"rwi=abc", "14 rwi [abc] 0; ", "quill: Non-numeric value (abc) given for keyword rwi\n"},
        {"rhi=inf", "15 rhi [inf] 0; ", "quill: Non-numeric value (inf) given for keyword rhi\n"},
        {"psfile=a\tb llx=1", "0 psfile [a\tb]; 10 llx [1] 1; ", ""},
        {"clip\x80urx=5", "16 clip; 12 urx [5] 5; ", ""},
        {"psfile=", "0 psfile []; ", ""},
        {"ury=' 5", "13 ury [ 5] 5; ", ""},
        {" \t ", "", ""},
    };
    for (const auto& c : cases) {
        std::string parsed;
        // Parsing runs inside capture so the "Non-numeric value" messages land in o.err.
        Outcome o = capture([&] { parsed = parse_all(c.text); });
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_EQ(o.err, c.err) << c.text;
    }
}

// The frame: each keyword with output as its value and its name as
// written, the file between @setspecial and @endspecial.
TEST_F(FigureKeywords, Frames)
{
    // In "a.eps angle=...", the bare a.eps is taken as the figure. A missing bare file
    // ("nofile.eps"), or a bare name after psfile=, is reported as an unknown keyword. The same
    // case prints llx=0.9995 as 1 and urx=-0.0001 as 0, while 0.5 and -2.5 keep six decimals.
    const struct {
        const char* text;
        const char* frame;   // with the included files' text left out
        const char* err;
    } cases[] = {
        {"psfile=a.eps hscale=50 vscale=50", "@beginspecial 50 @hscale 50 @vscale @setspecial [a] @endspecial", ""},
        {"psfile=a.eps psfile=b.eps", "@beginspecial @setspecial [a] @endspecial",
         "quill: More than one \\special psfile given; b.eps ignored\n"},
        {"tekfile=c.tek psfile=a.eps", "@beginspecial @setspecial [c] @endspecial",
         "quill: More than one \\special psfile given; a.eps ignored\n"},
        {"HSize=72 psfile=a.eps", "@beginspecial 72 @HSize @setspecial [a] @endspecial", ""},
        {"hsize = 72 vsize='36' psfile=a.eps", "@beginspecial 72 @hsize 36 @vsize @setspecial [a] @endspecial", ""},
        {"psfile=a.eps hsize 72",
         "@beginspecial 0 @hsize @setspecial [a] @endspecial",
         "quill: Non-numeric value () given for keyword hsize\nquill: Unknown keyword (72) in \\special will be "
         "ignored\n"},
        {"psfile=a.eps clip=1",
         "@beginspecial @clip @setspecial [a] @endspecial",
         "quill: Unknown keyword (1) in \\special will be ignored\n"},
        {"a.eps angle=0.5 llx=0.9995 lly=-2.5 urx=-0.0001 ury=1e9",
         "@beginspecial 0.500000 @angle 1 @llx -2.500000 @lly 0 @urx 1000000000 @ury @setspecial [a] @endspecial",
         ""},
        {"nofile.eps", "@beginspecial @setspecial @endspecial",
         "quill: Unknown keyword (nofile.eps) in \\special will be ignored\nquill: No \\special psfile was given; "
         "figure will be blank\n"},
        {"psfile=a.eps a.eps", "@beginspecial @setspecial [a] @endspecial",
         "quill: Unknown keyword (a.eps) in \\special will be ignored\n"},
        {"psfile=`b.eps", "@beginspecial @setspecial [b] @endspecial", ""},
        {"psfile=missing.eps", "@beginspecial @setspecial @endspecial",
         "quill: Couldn't find figure file missing.eps; continuing\n"},
    };
    for (const auto& c : cases) {
        // Each case restarts the run and writes the three figures into a new directory. The second
        // line of each file ("% a" and so on) is the marker the loop below looks for.
        fresh_test_run("quill");
        SpecialOutput file;
        file.dir.write("a.eps", "%!PS\n% a\n");
        file.dir.write("b.eps", "%!PS\n% b\n");
        file.dir.write("c.tek", "% c\n");
        OutputCapture out;
        std::string text = c.text;
        // figure_special takes a char*, so it is given the writable copy in text, not the literal.
        Outcome o = capture([&] { figure_special(special_context(test_run), text.data()); });
        EXPECT_EQ(o.exit_code, 0) << c.text;
        EXPECT_EQ(o.err, c.err) << c.text;
        // Included files show as [name].
        std::string frame = out.text();
        for (const char* name : {"a", "b", "c"}) {
            std::string copied = std::string("% ") + name + "\n";
            size_t at = frame.find(copied);
            // A file that was not included, such as b.eps when it is ignored, leaves no marker and
            // is skipped.
            if (at == std::string::npos)
                continue;
            size_t begin = frame.rfind("%%BeginDocument:", at);
            size_t end = frame.find("%%EndDocument\n", at);
            ASSERT_NE(begin, std::string::npos) << frame;
            ASSERT_NE(end, std::string::npos) << frame;
            // The block from "%%BeginDocument:" through the 14 characters of "%%EndDocument\n"
            // becomes [a], [b] or [c]. This keeps the expected frames independent of how a file's
            // text is copied.
            frame.replace(begin, end + 14 - begin, std::string("[") + name + "]");
        }
        // Newlines become blanks and runs of blanks shrink to one, so the frame compares as one
        // line of blank-separated tokens.
        for (char& ch : frame)
            if (ch == '\n')
                ch = ' ';
        while (frame.find("  ") != std::string::npos)
            frame.replace(frame.find("  "), 2, " ");
        EXPECT_EQ(frame, c.frame) << c.text << "\n" << out.text();
    }
}

TEST_F(FigureKeywords, AtTheReferencePoint)
{
    OutputCapture out;
    test_run.output.positions.cur_h = 120;
    test_run.output.positions.cur_v = 340;
    std::string text = "hsize=1";
    // hsize=1 names no file, so a message follows; capture keeps it off the test's output and its
    // outcome is not checked.
    capture([&] { figure_special(special_context(test_run), text.data()); });
    // The move to the current position comes before the frame. "120 340 a " is 10 characters and
    // "@beginspecial " is 14, hence the 24 compared.
    EXPECT_EQ(out.text().substr(0, 24), "120 340 a @beginspecial ");
}
