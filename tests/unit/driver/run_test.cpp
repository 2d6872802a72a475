/*
 * Unit tests for the driver's run sequence, through its separate steps and through whole runs of
 * `run_words`. The steps are output-name derivation, the default drift limit per resolution, copy
 * planning, EPSF refusal and adding the prologues that specials request. The whole runs cover the
 * banner and usage, opening the DVI file, printer memory taken by headers, and the `-d 128` memory
 * trace. Each case works on the shared `test_run` and `settings`, and `fresh_test_run` resets them
 * wherever a loop or a second scenario needs a clean start.
 */
#include <sstream>

#include "base/settings.h"
#include "base/string_pool.h"
#include "driver/run.h"
#include "output/document.h"
#include "output/headers.h"
#include "specials/specials.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/record_names.h"
#include "support/scoped.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

using RunSequence = QuillTest;

TEST_F(RunSequence, DerivedOutputNames)
{
    // Each case pairs an input name with the expected output name, which keeps only the last path
    // component after any of `/`, `\` or a drive's `:` and swaps a final `.dvi` for `.ps`.
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"paper.dvi", "paper.ps"},
        {"paper", "paper.ps"},
        {"a.b.dvi", "a.b.ps"},
        {"dir\\sub\\paper.dvi", "paper.ps"},
        {"c:paper.dvi", "paper.ps"},
        {"/tmp/x/paper.dvi", "paper.ps"},
        {".hidden", ".hidden.ps"},
        // A dot in a directory's name is no extension.
        {"sub.v2/paper", "paper.ps"},
        {"c:\\tex.in\\paper", "paper.ps"},
        {"sub.v2/.hidden", ".hidden.ps"},
        {"sub.v2\\a.b.dvi", "a.b.ps"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(derive_output_name(c.input), c.output) << c.input;
}

TEST_F(RunSequence, MaxDriftFromResolution)
{
    // The drift grows in steps with the resolution; 599/600 and 1199/1200 sit on either side of
    // step boundaries, while 1198 and 1199 share a value.
    const struct {
        int dpi;
        int drift;
    } cases[] = {
        {300, 3}, {599, 5}, {600, 6}, {1198, 8}, {1199, 8}, {1200, 9}, {2400, 12}, {72, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_max_drift(c.dpi), c.drift) << c.dpi;
}

TEST_F(RunSequence, CopiesOfOneSectionRepeatInsideIt)
{
    // Worked case: two collated passes and three page copies over 5 pages with one section fold
    // the passes into copies inside the section, so passes drop to 1 and pages become 5 × 2 × 3 =
    // 30.
    test_run.facts.collated_passes = 2;
    settings.page_copies = 3;
    test_run.output.document.total_pages = 5;
    plan_copies(test_run, 1);
    EXPECT_EQ(test_run.facts.copies_per_section, 2);
    EXPECT_EQ(test_run.facts.collated_passes, 1);
    EXPECT_FALSE(test_run.output.document.multiple_sections);
    EXPECT_EQ(test_run.output.document.total_pages, 30);
}

TEST_F(RunSequence, CopiesOfSeveralSectionsRepeatTheDocument)
{
    test_run.facts.collated_passes = 2;
    test_run.output.document.total_pages = 5;
    // With two sections the passes stay as whole-document repeats, so 5 pages × 2 passes = 10 and
    // copies per section stay 1.
    plan_copies(test_run, 2);
    EXPECT_EQ(test_run.facts.copies_per_section, 1);
    EXPECT_EQ(test_run.facts.collated_passes, 2);
    EXPECT_TRUE(test_run.output.document.multiple_sections);
    EXPECT_EQ(test_run.output.document.total_pages, 10);

    // Reset first so the passes set above do not carry over; with separate files, three sections
    // still do not count as multiple sections of one document.
    fresh_test_run("quill");
    settings.separate_files = true;
    plan_copies(test_run, 3);
    EXPECT_FALSE(test_run.output.document.multiple_sections);
}

TEST_F(RunSequence, EpsfRefusals)
{
    struct Case {
        const char* what;
        void (*change)();
        bool stays;
    };
    // Starting from a one-page encapsulated run, each case changes exactly one thing; only the
    // unchanged case keeps EPSF, and every other case drops the flag and prints the same refusal.
    const Case cases[] = {
        {"one page", [] {}, true},
        {"two pages", [] { test_run.output.document.total_pages = 2; }, false},
        {"paper format", [] { test_run.facts.paper_format = "a4"; }, false},
        {"landscape", [] { test_run.facts.landscape = true; }, false},
        {"manual feed", [] { settings.manual_feed = true; }, false},
        {"collated", [] { test_run.facts.collated_passes = 2; }, false},
        {"copies", [] { settings.copies = 2; }, false},
        {"crop marks", [] { settings.crop_marks = true; }, false},
        {"filter input", [] { settings.input_name = storage.string_pool.empty_string; }, false},
    };
    for (const Case& c : cases) {
        fresh_test_run("quill");
        test_run.facts.encapsulated = true;
        settings.input_name = new_string("a.dvi");
        test_run.output.document.total_pages = 1;
        c.change();
        Outcome o = capture([] { check_epsf(test_run); });
        EXPECT_EQ(test_run.facts.encapsulated, c.stays) << c.what;
        EXPECT_EQ(o.err, c.stays ? "" : "quill: Can't make it EPSF, sorry\n") << c.what;
    }
}

TEST_F(RunSequence, NoArgumentsGivesBannerAndUsage)
{
    // `rfind` at position 0 checks that the banner starts the error output; `-q` hides the banner
    // but not the usage text.
    Outcome o = run_words({});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err.rfind("This is quill 5.58", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("Usage: quill [options] filename[.dvi]"), std::string::npos);

    o = run_words({"-q"});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err.find("This is quill"), std::string::npos);
    EXPECT_NE(o.err.find("Usage:"), std::string::npos);
}

TEST_F(RunSequence, MissingDviFile)
{
    TempDir dir;
    std::string name = (dir.path / "nosuch").string();
    Outcome o = run_words({"-q", name});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! DVI file <" + name + "> can't be opened.\n");
}

TEST_F(RunSequence, DviNameTriedWithExtensionFirst)
{
    TempDir dir;
    ScopedDirectory here(dir.path);   // the output goes to the current directory
    dir.write("paper.dvi", blank_page_dvi());
    dir.write("plain", blank_page_dvi());
    // A name with or without `.dvi`, and a file with no extension at all, must each convert.
    for (const char* name : {"paper", "paper.dvi", "plain"}) {
        fresh_test_run("quill");
        Outcome o = run_words({"-q", "-d64", (dir.path / name).string()});
        EXPECT_EQ(o.exit_code, 0) << name << o.err;
    }
    fresh_test_run("quill");
    // `-d64` traces file opens: for `paper.dvi` the name with `.dvi` appended is tried first and
    // fails, then the name as given succeeds.
    Outcome o = run_words({"-q", "-d64", (dir.path / "paper.dvi").string()});
    EXPECT_NE(o.err.find("paper.dvi.dvi(rb)> failed"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("paper.dvi(rb)> succeeded"), std::string::npos) << o.err;
}

TEST_F(RunSequence, HeadersDeclaredMemoryComesOffThePrinters)
{
    TempDir dir;
    ScopedDirectory here(dir.path);
    ScopedEnv texconfig("TEXCONFIG", dir.path.c_str());   // the built-in printer memory
    dir.write("doc.dvi", blank_page_dvi());
    dir.write("big.pro", "%!\n%%VMusage: 1 50000\n" + std::string(40, ' '));
    Outcome o = run_words({"-q", "-h", "big.pro", "doc"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    std::string main_prologue = read_file(std::string(QUILL_BINARY_DIR) + "/share/quill/tex.pro");
    // The printer memory here starts at 180000; the header's declared 50000 and the byte size of
    // the main prologue `tex.pro` are both subtracted from it.
    EXPECT_EQ(test_run.facts.printer_memory, 180000 - 50000 - static_cast<long>(main_prologue.size()));
    EXPECT_NE(read_file(dir.path / "doc.ps").find("%%BeginProcSet: big.pro"), std::string::npos);
}

// After the section scan: the special prologue, then the colour prologue, each
// when the specials asked for it.
TEST_F(RunSequence, ProloguesThatSpecialsAskFor)
{
    using Names = std::vector<std::string>;
    // With neither request flag set, `add_requested_prologues` adds nothing after `tex.pro`.
    add_header(run_parts(test_run), "tex.pro");
    add_requested_prologues(test_run);
    EXPECT_EQ(names_of(test_run.output.header_list.headers), Names{"tex.pro"});
    test_run.specials.specials.color_header_needed = true;
    test_run.specials.specials.special_header_needed = true;
    add_requested_prologues(test_run);
    // The special prologue comes before the colour prologue, whatever order the flags were set in.
    EXPECT_EQ(names_of(test_run.output.header_list.headers), (Names{"tex.pro", "special.pro", "color.pro"}));
}

// An early -d 128 is in force from the first allocation on: the trace
// begins with the string pool's first block, and the traced sizes add up
// to the total shown at the end.
TEST_F(RunSequence, MemoryTraceFromTheFirstAllocation)
{
    TempDir dir;
    ScopedDirectory here(dir.path);
    ScopedEnv texconfig("TEXCONFIG", dir.path.c_str());
    ScopedEnv home("HOME", dir.path.c_str());
    ScopedEnv printer("PRINTER", nullptr);
    dir.write("doc.dvi", blank_page_dvi());
    // Both the split form `-d 128` and the joined form `-d128` must turn tracing on before the
    // first allocation.
    for (const std::vector<std::string>& debug : {std::vector<std::string>{"-d", "128"}, {"-d128"}}) {
        fresh_test_run("quill");
        std::vector<std::string> words = debug;
        words.insert(words.end(), {"-q", "doc"});
        Outcome o = run_words(words);
        ASSERT_EQ(o.exit_code, 0) << o.err;
        // The string pool's first block of 25000 must be the very first line of the error output.
        EXPECT_EQ(o.err.rfind("Alloc 25000\n", 0), 0u) << o.err.substr(0, 200);
        long traced = 0, total = -1;
        std::istringstream lines(o.err);
        for (std::string line; std::getline(lines, line);) {
            // The offsets 6 and 25 are the lengths of the two prefixes, so `stol` reads only the
            // number that follows.
            if (line.rfind("Alloc ", 0) == 0)
                traced += std::stol(line.substr(6));
            else if (line.rfind("Total memory allocated:  ", 0) == 0)
                total = std::stol(line.substr(25));
        }
        // `total` starts at -1 so a missing total line cannot match the sum of zero traced
        // allocations.
        EXPECT_EQ(traced, total) << o.err;
    }
}
