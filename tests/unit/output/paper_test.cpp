// Choosing the paper: by name, by size in either orientation, catch-all
// definitions, the default, crop marks; and the unit conversions.
#include <sstream>
#include <string>

#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "output/headers.h"
#include "output/paper_choice.h"
#include "support/in_process.h"
#include "config/config_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

using PaperChoosing = QuillTest;

namespace {

// Converts big points to the scaled points the paper sizes use, at 65781.76 sp per bp, rounding
// half up: bp(595) is 39140147.2 plus 0.5, truncated to 39140147.
constexpr int bp(double points)
{
    return static_cast<int>(points * 65781.76 + 0.5);
}
constexpr int a4_width = 39158276;    // 210 mm
constexpr int a4_height = 55380990;   // 297 mm

// Appends a definition to the paper list, keeping list order.
PaperSize* define_paper(const char* name, int width, int height, const char* code = "")
{
    PaperSize* paper = allocate_record<PaperSize>();
    paper->name = new_string(name);
    paper->width = width;
    paper->height = height;
    paper->code = new_string(code);
    // Walks the links to the null one at the tail, so definitions keep the order they are made in.
    // The cases depend on that order, since the first definition is the one chosen when nothing
    // else fits.
    PaperSize** end = &test_run.config.paper_list.paper_sizes;
    while (*end)
        end = &(*end)->next;
    *end = paper;
    // Returns the record so a test can check that the chosen paper is this very object and see its
    // fields rewritten.
    return paper;
}

// Appends the definitions of blank-separated names, each of the sizes
// every case gives it: "letter" (the default size), "a4" and the catch-all
// "any" (0 by 0).
void define_papers(const std::string& names)
{
    const struct {
        const char* name;
        int width, height;
    } papers[] = {
        {"letter", default_paper_width, default_paper_height},
        {"a4", a4_width, a4_height},
        {"any", 0, 0},
    };
    std::istringstream words(names);
    // Splits on blanks, so an empty string defines nothing. A name not in the table fails the
    // test, with the name as the message.
    for (std::string name; words >> name;) {
        bool known = false;
        for (const auto& p : papers)
            if (name == p.name) {
                define_paper(p.name, p.width, p.height);
                known = true;
            }
        EXPECT_TRUE(known) << name;
    }
}

} // namespace

TEST_F(PaperChoosing, ToPoints)
{
    const struct {
        long sp;
        int points;
    } cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {65781, 1}, {65783, 1}, {65784, 2}, {4736288, 72}, {4736289, 73},
        {default_paper_width, 612}, {default_paper_height, 792}, {a4_width, 596}, {a4_height, 842},
    };
    // The cases round up once the value passes a whole point by 2 sp or more. 65783 is 1 bp
    // (65781.76) plus 1.24 and gives 1, while 65784 is 1 bp plus 2.24 and gives 2. Likewise
    // 4736288 stays at 72 and 4736289 gives 73, and a4's width of about 595.3 bp reports 596.
    for (const auto& c : cases)
        EXPECT_EQ(to_points(c.sp), c.points) << c.sp;
}

TEST_F(PaperChoosing, NearEnoughIsEighteenPoints)
{
    EXPECT_TRUE(near_enough(0));
    // 1184072 sp is 18 bp (1184071.68) rounded. The bound is inclusive and symmetric, and one sp
    // more on either side fails.
    EXPECT_TRUE(near_enough(1184072));
    EXPECT_TRUE(near_enough(-1184072));
    EXPECT_FALSE(near_enough(1184073));
    EXPECT_FALSE(near_enough(-1184073));
}

TEST_F(PaperChoosing, Choices)
{
    struct Case {
        const char* what;
        void (*setup)();
        const char* chosen;      // name of the chosen definition
        bool landscape;
        int paper_width, paper_height;
        const char* warnings;
    };
    // For each case, chosen names the definition expected to win, and landscape and the two sizes
    // are the facts after the choice.
    const Case cases[] = {
        {"no definitions: built-in letter", [] {}, "letter", false, default_paper_width,
         default_paper_height, ""},
        {"first definition is the default",
         [] {
             define_papers("a4 letter");
         },
         "a4", false, a4_width, a4_height, ""},
        {"the later of a4 and A4",
         [] {
             // Names match regardless of case, and of the equal names a4 and A4 the later one
             // wins. a4x does not match a4 as a prefix.
             define_paper("a4", a4_width, a4_height, "\n!first");
             define_paper("A4", a4_width, a4_height, "\n!second");
             define_paper("a4x", 1, 1);
             test_run.facts.paper_format = "a4";
         },
         "A4", false, a4_width, a4_height, ""},
        {"unknown name falls back to the size",
         [] {
             define_papers("letter a4");
             // b5 has no definition, so one warning is written and the choice falls back to the
             // given size. 595 by 842 bp lies within 18 bp of a4, which is about 595.3 by 841.9.
             test_run.facts.paper_format = "b5";
             test_run.facts.paper_width = bp(595);
             test_run.facts.paper_height = bp(842);
         },
         "a4", false, bp(595), bp(842), "quill: no match for papersize\n"},
        {"size in portrait",
         [] {
             define_papers("letter a4");
             test_run.facts.paper_width = bp(595);
             test_run.facts.paper_height = bp(842);
             // The size matches a4 upright, so the landscape flag set here is cleared.
             test_run.facts.landscape = true;
         },
         "a4", false, bp(595), bp(842), ""},
        {"size in landscape",
         [] {
             define_papers("letter a4");
             // Being wider than high, the size matches a4 turned, so landscape is set and the
             // facts keep 842 by 595.
             test_run.facts.paper_width = bp(842);
             test_run.facts.paper_height = bp(595);
         },
         "a4", true, bp(842), bp(595), ""},
        {"within 18 bp",
         [] {
             define_papers("a4");
             // 613 bp is 17.7 bp over a4's width and 824.1 is 17.8 under its height, both within
             // 18. The facts keep the given size, not a4's.
             test_run.facts.paper_width = bp(595 + 18);
             test_run.facts.paper_height = bp(842 - 17.9);
         },
         "a4", false, bp(613), bp(824.1), ""},
        {"catch-all takes the size as it is",
         [] {
             define_papers("a4 any");
             // a4 does not fit 300 by 200, so the 0 by 0 catch-all takes the size, unturned.
             test_run.facts.paper_width = bp(300);
             test_run.facts.paper_height = bp(200);
         },
         "any", false, bp(300), bp(200), ""},
        {"no match: the default takes the size",
         [] {
             define_papers("a4");
             // Nothing fits and there is no catch-all, so the first definition, a4, is chosen with
             // a warning. Since 300 by 200 is wider than high, landscape is set.
             test_run.facts.paper_width = bp(300);
             test_run.facts.paper_height = bp(200);
         },
         "a4", true, bp(300), bp(200), "quill: no match for special paper size found; using default\n"},
        {"a named catch-all gets the default size",
         [] {
             define_papers("any");
             // ANY matches any regardless of case. No size is set here, so the facts get the
             // default letter size rather than the definition's 0 by 0.
             test_run.facts.paper_format = "ANY";
         },
         "any", false, default_paper_width, default_paper_height, ""},
        {"named paper in landscape",
         [] {
             define_papers("letter a4");
             test_run.facts.paper_format = "a4";
             // With landscape, a named paper's size goes into the facts turned, a4's height
             // becoming the width.
             test_run.facts.landscape = true;
         },
         "a4", true, a4_height, a4_width, ""},
        {"-t paper too small",
         [] {
             define_papers("a4");
             test_run.facts.paper_format = "a4";
             // A size given beside a name stays in the facts. Letter's 612 bp width exceeds a4's
             // 596, hence the warning.
             test_run.facts.paper_width = default_paper_width;
             test_run.facts.paper_height = default_paper_height;
         },
         "a4", false, default_paper_width, default_paper_height,
         "quill: warning: -t selected paper may be too small\n"},
        {"-t paper too large",
         [] {
             // The a3 definition is larger than the a4 size set next in both directions, which
             // gives only a note.
             define_paper("a3", a4_height, 78316552);
             test_run.facts.paper_format = "a3";
             test_run.facts.paper_width = a4_width;
             test_run.facts.paper_height = a4_height;
         },
         "a3", false, a4_width, a4_height, "quill: note: -t selected paper may be too large\n"},
        {"-t paper too small in landscape",
         [] {
             define_papers("a4");
             test_run.facts.paper_format = "a4";
             test_run.facts.landscape = true;
             // a4 turned is 842 by 596 bp, and the document's 612 bp height exceeds 596.
             test_run.facts.paper_width = default_paper_height;
             test_run.facts.paper_height = default_paper_width;
         },
         "a4", true, default_paper_height, default_paper_width,
         "quill: warning: -t selected paper may be too small\n"},
        {"-t paper close enough",
         [] {
             define_papers("a4");
             test_run.facts.paper_format = "a4";
             // 600 by 850 is slightly over a4 in both directions, yet no warning is expected.
             test_run.facts.paper_width = bp(600);
             test_run.facts.paper_height = bp(850);
         },
         "a4", false, bp(600), bp(850), ""},
        {"encapsulated output takes letter",
         [] {
             define_papers("a4");
             // Encapsulated output gets letter although only a4 is defined, and the 100 by 100
             // size is replaced by the default size.
             test_run.facts.encapsulated = true;
             test_run.facts.paper_width = bp(100);
             test_run.facts.paper_height = bp(100);
         },
         "letter", false, default_paper_width, default_paper_height, ""},
    };
    for (const Case& c : cases) {
        // Each case starts a fresh run, so definitions and facts from an earlier case do not carry
        // over.
        fresh_test_run("quill");
        c.setup();
        // capture collects what the choice writes to stderr into o.err, which is compared whole,
        // so any extra message fails the case.
        Outcome o = capture([] { find_paper_size(run_parts(test_run)); });
        ASSERT_NE(test_run.output.paper_choice.chosen_paper, nullptr) << c.what;
        EXPECT_STREQ(test_run.output.paper_choice.chosen_paper->name, c.chosen) << c.what;
        EXPECT_EQ(test_run.facts.landscape, c.landscape) << c.what;
        EXPECT_EQ(test_run.facts.paper_width, c.paper_width) << c.what;
        EXPECT_EQ(test_run.facts.paper_height, c.paper_height) << c.what;
        EXPECT_EQ(o.err, c.warnings) << c.what;
        // Without crop marks no prologue is added.
        EXPECT_TRUE(test_run.output.header_list.headers.empty()) << c.what;
    }
}

TEST_F(PaperChoosing, ChosenDefinitionHoldsTheSizeInForce)
{
    // No size matches 300 by 200, so the only definition is chosen as the default, and the record
    // itself is rewritten with the size in force.
    PaperSize* a4 = define_paper("a4", a4_width, a4_height);
    test_run.facts.paper_width = bp(300);
    test_run.facts.paper_height = bp(200);
    capture([] { find_paper_size(run_parts(test_run)); });
    EXPECT_EQ(test_run.output.paper_choice.chosen_paper, a4);
    EXPECT_EQ(a4->width, bp(200)) << "stored turned, since the size is wider than high";
    EXPECT_EQ(a4->height, bp(300));

    // Chosen once per run.
    test_run.facts.paper_format = "a4";
    // A second call must leave the facts alone; had a4 been matched again by name, the width of 5
    // would be replaced.
    test_run.facts.paper_width = 5;
    capture([] { find_paper_size(run_parts(test_run)); });
    EXPECT_EQ(test_run.facts.paper_width, 5);
}

TEST_F(PaperChoosing, CropMarksEnlargeThePaperAndAddTheirPrologue)
{
    // With crop marks and no paper name, the default letter size grows by 0.5 inch (36 bp, 2368143
    // sp) in each direction: 612 + 36 = 648 and 792 + 36 = 828. No definition has that size, hence
    // the second message.
    settings.crop_marks = true;
    Outcome o = capture([] { find_paper_size(run_parts(test_run)); });
    EXPECT_EQ(o.err,
              "quill: warning: -k crop marks wanted, but no paper size specified; using default\n"
              "quill: no match for special paper size found; using default\n");
    EXPECT_EQ(test_run.facts.paper_width, default_paper_width + 2368143);
    EXPECT_EQ(test_run.facts.paper_height, default_paper_height + 2368143);
    EXPECT_EQ(to_points(test_run.output.paper_choice.chosen_paper->width), 648);
    EXPECT_EQ(to_points(test_run.output.paper_choice.chosen_paper->height), 828);
    ASSERT_FALSE(test_run.output.header_list.headers.empty());
    // The crop mark prologue is the first header added.
    EXPECT_STREQ(test_run.output.header_list.headers[0]->name, "crop.pro");

    // A definition of the enlarged size is found by it; landscape turns
    // the default before enlarging it.
    fresh_test_run("quill");
    // The cropped definition is 828 by 648, which is letter turned (792 by 612) plus 36 bp. It
    // matches upright, so landscape ends false and no no-match message appears.
    define_paper("letter", default_paper_width, default_paper_height);
    define_paper("cropped", bp(828), bp(648));
    settings.crop_marks = true;
    test_run.facts.landscape = true;
    o = capture([] { find_paper_size(run_parts(test_run)); });
    EXPECT_EQ(o.err, "quill: warning: -k crop marks wanted, but no paper size specified; using default\n");
    EXPECT_STREQ(test_run.output.paper_choice.chosen_paper->name, "cropped");
    EXPECT_FALSE(test_run.facts.landscape);
}
