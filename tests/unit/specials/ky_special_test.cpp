// Point-and-line specials through the output-time dispatch: the PostScript
// each sequence writes and every message, at 300 dpi.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "dvi/run_state.h"
#include "output/primitives.h"
#include "specials/ky_special.h"
#include "specials/specials.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

namespace {

// A special at a page position.
struct Step {
    // Just before the special runs, h and v become the current horizontal and vertical position,
    // which the position pairs in the expected PostScript come from.
    int h, v;
    const char* text;
};

// One scenario holds a label printed with any failed check, the steps in order, and the PostScript
// they write. It also holds the exact error text and the exit code, which only the undefined-point
// case sets to 1.
struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* ps;    // the tokens, separated by single blanks
    const char* err;
    int exit_code = 0;
};

class KySpecial : public QuillTest {
protected:
    struct Written {
        std::string ps, err;
        int exit_code;
    };

    // All steps run in one capture, so points and positions set by earlier steps serve later ones.
    // Afterwards each newline becomes a blank and trailing blanks are dropped. Inner blanks are
    // kept as written.
    Written run(const std::vector<Step>& steps)
    {
        OutputCapture out;
        Outcome o = capture([&] {
            for (const Step& s : steps) {
                test_run.output.positions.cur_h = s.h;
                test_run.output.positions.cur_v = s.v;
                output_special(s.text);
            }
        });
        std::string ps;
        for (char c : out.text())
            ps += c == '\n' ? ' ' : c;
        while (!ps.empty() && ps.back() == ' ')
            ps.pop_back();
        return {ps, o.err, o.exit_code};
    }

    void expect_cases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            // SetUp runs again before every case, as for a new test, because each case defines its
            // own points and widths.
            SetUp();
            Written w = run(c.steps);
            EXPECT_EQ(w.ps, c.ps) << c.what;
            EXPECT_EQ(w.err, c.err) << c.what;
            EXPECT_EQ(w.exit_code, c.exit_code) << c.what;
        }
    }
};

TEST_F(KySpecial, PointsLinesAndWidths)
{
    // Widths turn into dots at 300 dpi, written with one decimal. 1pt is 300/72.27 = 4.15, written
    // 4.2, and 0.4pt gives 1.66, written 1.7. 2 mm is 2/25.4 × 300 = 23.6, and 100000sp is
    // 1.526pt, or 6.3. The cap is twice the diagonal of 8.5 × 11 in: 2 × 13.90 × 300 = 8340.9. A
    // width given on ky:line is temporary: currentlinewidth keeps the old width on the stack, and
    // the final setlinewidth restores it after the stroke.
    expect_cases({
        {"a line between two points, 0.4pt wide for this line only",
         {{100, 200, "ky:point 1"}, {400, 250, "ky:point 2"}, {0, 0, "ky:line 1,2,0.4pt"}},
         "100 200 a 400 250 a 0 0 a np currentlinewidth 1.7 setlinewidth 100 200 a 400 250 li st setlinewidth",
         ""},
        {"300 x 1 / 72.27 = 4.15", {{0, 0, "ky:linewidth 1pt"}}, "4.2 setlinewidth", ""},
        {"other units", {{0, 0, "ky:linewidth 2 mm"}, {0, 0, "ky:linewidth 0.01in"}, {0, 0, "ky:linewidth 100000sp"}},
         "23.6 setlinewidth 3.0 setlinewidth 6.3 setlinewidth", ""},
        {"held to twice the diagonal of the default paper (8.5 x 11 in)",
         {{0, 0, "ky:linewidth 1e8pt"}, {10, 20, "ky:point 1"}, {0, 0, "ky:line 1,1,1e30pt"}},
         "8340.9 setlinewidth 10 20 a 0 0 a np currentlinewidth 8340.9 setlinewidth 10 20 a 10 20 li st setlinewidth",
         ""},
        {"a unit not in the table", {{0, 0, "ky:linewidth 1px"}}, "", "quill: Unknown ky: special width\n"},
        {"no unit", {{0, 0, "ky:linewidth 2"}}, "", "quill: Unknown ky: special width\n"},
        {"no number", {{0, 0, "ky:linewidth pt"}}, "", "quill: Unknown ky: special width\n"},
        {"the line-end letters are accepted and change nothing; no width keeps the current one",
         {{10, 20, "ky:point 1"}, {30, 40, "ky:point 2"}, {0, 0, "ky:line 1h, 2v"}},
         "10 20 a 30 40 a 0 0 a np 10 20 a 30 40 li st", ""},
        {"a width with an unknown unit draws with the current width",
         {{10, 20, "ky:point 1"}, {30, 40, "ky:point 2"}, {10, 20, "ky:line 1p,2 3xx"}},
         "10 20 a 30 40 a 10 20 a np 10 20 a 30 40 li st", ""},
        {"a redefined point moves; the earlier line kept the old position",
         {{10, 10, "ky:point 3"},
          {50, 10, "ky:point 4"},
          {0, 0, "ky:line 3,4"},
          {20, 30, "ky:point 3"},
          {0, 0, "ky:line 3,4"}},
         "10 10 a 40 w 0 0 a np 10 10 a 50 10 li st 20 30 a 0 0 a np 20 30 a 50 10 li st", ""},
        {"blanks after ky:, negative numbers and points in the same chain (5 and 166)",
         {{1, 2, "ky:  point -3"}, {3, 4, "ky:point 5"}, {5, 6, "ky:point 166"}, {0, 0, "ky: line -3,166"},
          {0, 0, "ky:line 5 , 166"}},
         "1 2 a 3 4 a 5 6 a 0 0 a np 1 2 a 5 6 li st np 3 4 a 5 6 li st", ""},
    });
}

TEST_F(KySpecial, LinesFromTheLastPosition)
{
    // lineto makes the point it drew to the new start, so the second segment begins at 30,40. With
    // no earlier moveto the start is 0,0.
    expect_cases({
        {"lineto draws from the last moveto and becomes the new start",
         {{10, 20, "ky:moveto"}, {30, 40, "ky:lineto"}, {50, 40, "ky:lineto"}},
         "10 20 a 30 40 a np 10 20 a 30 40 li st 20 w np 30 40 a 50 40 li st", ""},
        {"without a moveto the run starts at 0, 0", {{7, 8, "ky:lineto"}}, "7 8 a np 0 0 a 7 8 li st", ""},
    });
}

TEST_F(KySpecial, MessagesAndUnknownCommands)
{
    // Only the undefined-point case ends the run with exit code 1. Its output stops after the move
    // that ky:line writes first.
    expect_cases({
        {"one blank from the format, one from the text", {{0, 0, "ky:message Hello"}}, "", "ky message:  Hello\n"},
        {"unknown command", {{0, 0, "ky:foo"}}, "", "quill: Unknown ky: command (ky:foo) in \\special will be ignored\n"},
        {"graph without a file", {{0, 0, "ky:graph"}}, "", "ky:graph: no file given\n"},
        {"graph with a size and no file", {{0, 0, "ky:graph ,3cm"}}, "", "ky:graph: no file given\n"},
        {"graph names up to 99 characters",
         {{0, 0, "ky:graph aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
         "",
         "quill: ky:graph: file name too long: "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"},
        {"a point not defined on the page ends the run while special errors are reported",
         {{10, 20, "ky:point 1"}, {0, 0, "ky:line 1,5"}},
         "10 20 a 0 0 a", "quill: !ky: point 5 not defined\n", 1},
    });
}

TEST_F(KySpecial, LineToAnUnknownPointIsSkippedOnceErrorsAreNoLongerReported)
{
    // With the error count already below zero, a line to an undefined point writes nothing more
    // and leaves no message and exit code 0.
    test_run.specials.specials.special_errors_left = -1;
    Written w = run({{10, 20, "ky:point 1"}, {0, 0, "ky:line 1,5"}, {0, 0, "ky:line 5,1"}});
    EXPECT_EQ(w.ps, "10 20 a 0 0 a");
    EXPECT_EQ(w.err, "");
    EXPECT_EQ(w.exit_code, 0);

    // The fault that uses the limit up gives the closing line instead.
    SetUp();
    test_run.specials.specials.special_errors_left = 0;
    w = run({{10, 20, "ky:point 1"}, {0, 0, "ky:line 1,5"}, {0, 0, "ky:line 5,1"}});
    EXPECT_EQ(w.ps, "10 20 a 0 0 a");
    EXPECT_EQ(w.err, "quill: more errors in special, being ignored . . .\n");
    EXPECT_EQ(w.exit_code, 0);
}

TEST_F(KySpecial, DebugTraces)
{
    // With debug_specials set, every special is echoed to standard error before it runs, and each
    // ky command adds its own trace. The 1pt width traces as 4.2 dots, as in the 300 dpi width
    // cases. Only the error text is checked.
    settings.debug_flags = debug_specials;
    Written w = run({{10, 20, "ky:point 1"},
                     {30, 40, "ky:moveto"},
                     {50, 60, "ky:lineto"},
                     {0, 0, "ky:linewidth 1pt"},
                     {0, 0, "ky:line 1,1,1pt"}});
    EXPECT_EQ(w.err, "Processing special: ky:point 1\n"
                     "ky special: Point 1 is 10,20\n"
                     "Processing special: ky:moveto\n"
                     "ky special: moveto 30,40\n"
                     "Processing special: ky:lineto\n"
                     "ky special: lineto 50,60\n"
                     "Processing special: ky:linewidth 1pt\n"
                     "ky special: Linewidth set to 4.2 dots\n"
                     "Processing special: ky:line 1,1,1pt\n"
                     "ky special: Line from point 1 to point 1\n"
                     "ky special: Linewidth temporarily set to 4.2 dots\n");
}

TEST_F(KySpecial, ResetPointsForgetsThemAndReusesTheirRecords)
{
    define_point(special_context(test_run), 1, 10, 20);
    // Point 2 is defined last; its record is kept in first for the pointer comparison below.
    KyPoint* first = define_point(special_context(test_run), 2, 30, 40);
    reset_points(special_context(test_run));
    // find_point on a forgotten number is a fatal error even when called directly, so capture
    // reports exit code 1 and the "!" message.
    Outcome o = capture([] { EXPECT_EQ(find_point(special_context(test_run), 2), nullptr); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: !ky: point 2 not defined\n");
    // New point 7 gets the very record point 2 had, which shows reset_points keeps records for
    // reuse rather than dropping them.
    KyPoint* again = define_point(special_context(test_run), 7, 1, 2);
    EXPECT_EQ(again, first) << "a record of the old page is used again";
    EXPECT_EQ(find_point(special_context(test_run), 7), again);
}

} // namespace
