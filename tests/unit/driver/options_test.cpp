/*
 * Checks command-line option parsing through process_option_words and the shared option table.
 * process puts "quill" in front as the program word and runs the parser under capture, so a fatal
 * check shows up as exit code 1 with "quill: " and the message on stderr. Tests that loop call
 * fresh_test_run before each case, so settings and headers do not carry over between cases. Other
 * tests cover the early debug scan, the usage text built from the option rows, the bad-option
 * message, and the ranges shared with configuration letters.
 */
#include <cstring>

#include "base/settings.h"
#include "config/config_lines.h"
#include "driver/options.h"
#include "output/headers.h"
#include "support/in_process.h"
#include "output/output_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

Outcome process(std::vector<std::string> words)
{
    // The words arrive by value, so inserting the program word changes only this copy.
    words.insert(words.begin(), "quill");
    return capture([&] { process_option_words(test_run, words); });
}

} // namespace

using Options = QuillTest;

TEST_F(Options, EveryCheckGivesItsFatalMessage)
{
    // Several checks share one message: -X and -Y report "(-D)", and -y reports "(-x)". "-o -"
    // fails because '-' is taken as a new option with no letter, not as the file name. An offset
    // of 226.77in fails with arithmetic overflow.
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"-b", "x"}, "! Bad number of page copies option (-b)."},
        {{"-b0"}, "! can only print one to a thousand page copies"},
        {{"-b1001"}, "! can only print one to a thousand page copies"},
        {{"-cx"}, "! Bad number of copies option (-c)."},
        {{"-C", "many"}, "! Bad number of collated copies option (-C)."},
        {{"-dx"}, "! Bad debug option (-d)."},
        {{"-D5"}, "! Bad dpi parameter (-D)."},
        {{"-D", "20000"}, "! Bad dpi parameter (-D)."},
        {{"-D9"}, "! Bad dpi parameter (-D)."},
        {{"-D10001"}, "! Bad dpi parameter (-D)."},
        {{"-Dhigh"}, "! Bad dpi parameter (-D)."},
        {{"-X9"}, "! Bad dpi parameter (-D)."},
        {{"-X", "10001"}, "! Bad dpi parameter (-D)."},
        {{"-Yx"}, "! Bad dpi parameter (-D)."},
        {{"-Y10001"}, "! Bad dpi parameter (-D)."},
        {{"-e-1"}, "! Bad maxdrift option (-e)."},
        {{"-ex"}, "! Bad maxdrift option (-e)."},
        {{"-lx"}, "! Bad last page option (-l)."},
        {{"-l=x"}, "! Bad last page option (-l)."},
        {{"-n", "all"}, "! Bad number of pages option (-n)."},
        {{"-p", ".3"}, "! Bad first page option (-p)."},
        {{"-pp", "1,x"}, "! Bad page list specifier (-pp)."},
        {{"-pp1-2-3"}, "! Bad page list specifier (-pp)."},
        {{"-pp", "-"}, "! Bad page list specifier (-pp)."},
        {{"-pp", "3,-"}, "! Bad page list specifier (-pp)."},
        {{"-Sx"}, "! Bad section size arg (-S)."},
        {{"-x9"}, "! Bad magnification parameter (-x)."},
        {{"-x100001"}, "! Bad magnification parameter (-x)."},
        {{"-y", "5"}, "! Bad magnification parameter (-x)."},
        {{"-yx"}, "! Bad magnification parameter (-x)."},
        {{"-g"}, "! Bad option, not one of acdefhiklmnopqrstxCDEFKMNOPSTUXYZ?"},
        {{"-"}, "! Bad option, not one of acdefhiklmnopqrstxCDEFKMNOPSTUXYZ?"},
        {{"-o", "-"}, "! Bad option, not one of acdefhiklmnopqrstxCDEFKMNOPSTUXYZ?"},
        {{"one", "two"}, "! Two input file names specified."},
        {{"-O", "226.77in,1in"}, "! arithmetic overflow in parameter"},
    };
    for (const auto& c : cases) {
        // Resets all settings, so an option set by an earlier case cannot hide a failure in this
        // one.
        fresh_test_run("quill");
        Outcome o = process(c.words);
        EXPECT_EQ(o.exit_code, 1) << c.words[0];
        EXPECT_EQ(o.err, std::string("quill: ") + c.message + "\n") << c.words[0];
    }
}

TEST_F(Options, RangeEndsAreAccepted)
{
    const struct {
        std::vector<std::string> words;
        int Settings::*field;
        int value;
    } cases[] = {
        {{"-b1"}, &Settings::page_copies, 1},
        {{"-b", "1000"}, &Settings::page_copies, 1000},
        {{"-D10"}, &Settings::v_dpi, 10},
        {{"-D10000"}, &Settings::h_dpi, 10000},
        {{"-X10"}, &Settings::h_dpi, 10},
        {{"-Y10000"}, &Settings::v_dpi, 10000},
        {{"-x10"}, &Settings::mag, 10},
        {{"-y100000"}, &Settings::mag, 100000},
        {{"-e0"}, &Settings::v_max_drift, 0},
        {{"-c", "3"}, &Settings::copies, 3},
        {{"-C2"}, &Settings::collated_copies, 2},
        {{"-n", "7"}, &Settings::max_pages, 7},
        {{"-S1"}, &Settings::max_section_pages, 1},
        // A number option without any value leaves its field alone.
        {{"-b"}, &Settings::page_copies, 1},
        {{"-n"}, &Settings::max_pages, 100000},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        Outcome o = process(c.words);
        EXPECT_EQ(o.exit_code, 0) << c.words[0] << o.err;
        EXPECT_EQ(settings.*c.field, c.value) << c.words[0];
    }
}

TEST_F(Options, ResolutionOptions)
{
    // -D sets both resolutions, while -X and -Y each set one, taking the number either attached or
    // as the next word.
    process({"-D", "600"});
    EXPECT_EQ(settings.h_dpi, 600);
    EXPECT_EQ(settings.v_dpi, 600);
    fresh_test_run("quill");
    process({"-X", "600", "-Y300"});
    EXPECT_EQ(settings.h_dpi, 600);
    EXPECT_EQ(settings.v_dpi, 300);
}

TEST_F(Options, FlagsSwitchOnAndZeroSwitchesOff)
{
    const struct {
        std::vector<std::string> words;
        bool Settings::*field;
        bool value;
    } cases[] = {
        {{"-E"}, &Settings::try_epsf, true},
        {{"-E1"}, &Settings::try_epsf, true},
        {{"-E", "-E0"}, &Settings::try_epsf, false},
        {{"-K0"}, &Settings::remove_comments, false},
        {{"-K"}, &Settings::remove_comments, true},
        {{"-a"}, &Settings::conserve_memory, true},
        {{"-i"}, &Settings::separate_files, true},
        {{"-k"}, &Settings::crop_marks, true},
        {{"-m"}, &Settings::manual_feed, true},
        {{"-M"}, &Settings::no_font_making, true},
        {{"-N"}, &Settings::no_comments, true},
        {{"-Q"}, &Settings::quiet, true},
        {{"-q", "-q0"}, &Settings::quiet, false},
        {{"-r"}, &Settings::reverse_order, true},
        {{"-R"}, &Settings::secure, true},
        {{"-s"}, &Settings::safety_enclosure, true},
        {{"-U"}, &Settings::disable_string_trick, true},
        {{"-V"}, &Settings::ps_fonts_as_pk, true},
        {{"-A"}, &Settings::odd_pages_only, true},
        {{"-B"}, &Settings::even_pages_only, true},
        {{"-Z"}, &Settings::compress_fonts, true},
        {{"-j"}, &Settings::subset_fonts, true},
        {{"-j", "-j0"}, &Settings::subset_fonts, false},
        {{"-k"}, &Settings::subset_fonts, false},   // off by default
        {{"-F"}, &Settings::send_control_d, true},
        {{"-F", "-f"}, &Settings::send_control_d, false},
        {{"-F", "-o", "x.ps"}, &Settings::send_control_d, false},
        {{"--"}, &Settings::prompt_for_options, true},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        Outcome o = process(c.words);
        EXPECT_EQ(o.exit_code, 0) << c.words[0];
        EXPECT_EQ(settings.*c.field, c.value) << c.words[0] << " " << c.words.size();
    }
}

TEST_F(Options, FilterModeChoosesStandardOutput)
{
    // -f empties an output name given earlier and marks the printer as chosen; -f0 leaves the name
    // alone.
    process({"-o", "x.ps", "-f"});
    EXPECT_TRUE(settings.filter_mode);
    EXPECT_STREQ(settings.output_name, "");
    EXPECT_TRUE(settings.printer_chosen);
    fresh_test_run("quill");
    process({"-o", "x.ps", "-f0"});
    EXPECT_FALSE(settings.filter_mode);
    EXPECT_STREQ(settings.output_name, "x.ps");
    EXPECT_TRUE(settings.printer_chosen);
}

TEST_F(Options, OutputNameTakesNextWordOnlyWhenItIsNoOption)
{
    // A bare -o still marks the printer as chosen, with an empty output name.
    process({"-o"});
    EXPECT_STREQ(settings.output_name, "");
    EXPECT_TRUE(settings.printer_chosen);

    fresh_test_run("quill");
    // The next word starts with '-', so it is parsed as the -x option (magnification 1000) instead
    // of becoming the output name.
    process({"-o", "-x", "1000"});
    EXPECT_STREQ(settings.output_name, "");
    EXPECT_EQ(settings.mag, 1000);
    EXPECT_EQ(settings.mag_override, 1);

    fresh_test_run("quill");
    // The name is attached to -o, so the next word is the DVI name, and ".dvi" is appended to it.
    process({"-oa.ps", "b.ps"});
    EXPECT_STREQ(settings.output_name, "a.ps");
    EXPECT_STREQ(settings.input_name, "b.ps.dvi");

    fresh_test_run("quill");
    process({"-o", "c.ps"});
    EXPECT_STREQ(settings.output_name, "c.ps");
}

TEST_F(Options, PageOptions)
{
    // A number after '.' is the sequence number: "5.1" gives page 5 with sequence 1, and -l7 has
    // sequence 0. A leading '=' sets absolute_pages, and "-2.4" gives page -2 with sequence 4.
    process({"-p", "5.1", "-l7"});
    EXPECT_TRUE(settings.first_page_given);
    EXPECT_EQ(settings.first_page, 5);
    EXPECT_EQ(settings.first_page_seq, 1);
    EXPECT_TRUE(settings.last_page_given);
    EXPECT_EQ(settings.last_page, 7);
    EXPECT_EQ(settings.last_page_seq, 0);
    EXPECT_FALSE(settings.absolute_pages);

    fresh_test_run("quill");
    process({"-p=3", "-l", "-2.4"});
    EXPECT_TRUE(settings.absolute_pages);
    EXPECT_EQ(settings.first_page, 3);
    EXPECT_EQ(settings.last_page, -2);
    EXPECT_EQ(settings.last_page_seq, 4);

    fresh_test_run("quill");
    process({"-pp", "1,4-5"});
    EXPECT_TRUE(settings.page_list_given);
}

TEST_F(Options, JobFileNames)
{
    // The job name may follow -pj or -pv after '=' or ':', attached, or as the next word; an empty
    // value after '=' also takes the next word.
    const struct {
        std::vector<std::string> words;
        const char* name;
    } cases[] = {
        {{"-pj=job.mf"}, "job.mf"},
        {{"-pv:job"}, "job"},
        {{"-pj", "next"}, "next"},
        {{"-pvname"}, "name"},
        {{"-pj=", "after"}, "after"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        process(c.words);
        ASSERT_NE(settings.mfjob_name, nullptr);
        EXPECT_STREQ(settings.mfjob_name, c.name) << c.words[0];
    }
}

TEST_F(Options, LandscapeAndPaperSizeConflictInBothOrders)
{
    const char* warning = "quill: both landscape and papersize specified; ignoring landscape\n";
    // The conflict drops landscape whichever option comes first. 8in is 8 times the 4736286 scaled
    // points of one inch (also seen as the 1in offset below), which gives 37890288.
    Outcome o = process({"-t", "landscape", "-T", "8in,10in"});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, warning);
    EXPECT_FALSE(settings.landscape);
    EXPECT_EQ(settings.paper_width, 37890288);

    fresh_test_run("quill");
    o = process({"-T8in,10in", "-tlandscape"});
    EXPECT_EQ(o.err, warning);
    EXPECT_FALSE(settings.landscape);

    fresh_test_run("quill");
    o = process({"-t", "landscape"});
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(settings.landscape);

    fresh_test_run("quill");
    process({"-t", "a4"});
    EXPECT_STREQ(settings.paper_format, "a4");
}

TEST_F(Options, OffsetsAndHeaders)
{
    // 1in is 4736286 scaled points and -2pt is -2 × 65536 = -131072. -H adds headers like -h, and
    // the second "a.pro" is not added again, which leaves two headers.
    process({"-O", "1in,-2pt", "-h", "a.pro", "-Hb.pro", "-h", "a.pro"});
    EXPECT_EQ(settings.h_offset, 4736286);
    EXPECT_EQ(settings.v_offset, -131072);
    ASSERT_FALSE(test_run.output.header_list.headers.empty());
    EXPECT_STREQ(test_run.output.header_list.headers[0]->name, "a.pro");
    ASSERT_EQ(test_run.output.header_list.headers.size(), 2u);
    EXPECT_STREQ(test_run.output.header_list.headers[1]->name, "b.pro");
    EXPECT_FALSE(settings.no_headers);
    // A header name of "-" turns all headers off instead of adding one.
    process({"-h", "-"});
    EXPECT_TRUE(settings.no_headers);
}

TEST_F(Options, DviNameGetsExtension)
{
    process({"paper"});
    EXPECT_STREQ(settings.input_name, "paper.dvi");
    fresh_test_run("quill");
    process({"paper.dvi"});
    // ".dvi" is appended even when the name already ends in it.
    EXPECT_STREQ(settings.input_name, "paper.dvi.dvi");
}

TEST_F(Options, EarlyDebugReadsOnlyTheFirstWord)
{
    // The sentinel shows the cases where read_early_debug left the flags untouched.
    const unsigned unchanged = 99;
    const struct {
        std::vector<std::string> words;
        unsigned flags;
    } cases[] = {
        {{"quill", "-d", "7"}, 7},
        {{"quill", "-d3", "x"}, 3},
        {{"quill", "-dx"}, 0},
        {{"quill", "-d"}, 0},
        {{"quill", "x", "-d3"}, unchanged},
        {{"quill"}, unchanged},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.debug_flags = unchanged;
        read_early_debug(c.words);
        EXPECT_EQ(settings.debug_flags, c.flags) << c.words.back();
    }
}

TEST(Usage, TextLineForLine)
{
    ::testing::internal::CaptureStderr();
    print_usage();
    std::string text = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on newlines; anything after the last newline would be dropped, so the count also
    // checks that the text ends in a newline.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    // 25 lines: a title, an empty line, the usage line, the 20 option rows and the 2 legend lines.
    // print_usage puts one space before each row, so lines[19] is the 17th row.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "     Usage: quill [options] filename[.dvi]");
    EXPECT_EQ(lines[3], " a*  Conserve memory, not time      y # Multiply by dvi magnification");
    EXPECT_EQ(lines[19], " s*  Enclose output in save/restore V*  Send downloadable PS fonts as PK");
    EXPECT_EQ(lines[23], " " + std::string("    # = number   f = file   s = string  * = suffix, `0' to turn off"));
    EXPECT_EQ(lines[24], "     c = comma-separated dimension pair (e.g., 3.2in,-32.1cm)");
}

// The usage text comes from the option table; man/quill.1 documents it as
// it reads here.
TEST(Usage, WholeTextFromTheTable)
{
    const std::vector<std::string> expected = {
        "a*  Conserve memory, not time      y # Multiply by dvi magnification",
        "b # Page copies, for posters e.g.  A   Print only odd (TeX) pages",
        "c # Uncollated copies              B   Print only even (TeX) pages",
        "d # Debugging                      C # Collated copies",
        "e # Maxdrift value                 D # Resolution",
        "f*  Run as filter                  E*  Try to create EPSF",
        "h f Add header file                F*  Send control-D at end",
        "i*  Separate file per section      K*  Pull comments from inclusions",
        "k*  Print crop marks               M*  Don't make fonts",
        "l # Last page                      N*  No structured comments",
        "m*  Manual feed                    O c Set/change paper offset",
        "n # Maximum number of pages        P s Load $s.cfg",
        "o f Output file                    R   Run securely",
        "p # First page                     S # Max section size in pages",
        "q*  Run quietly                    T c Specify desired page size",
        "r*  Reverse order of pages         U*  Disable string param trick",
        "s*  Enclose output in save/restore V*  Send downloadable PS fonts as PK",
        "t s Paper format                   X # Horizontal resolution",
        "x # Override dvi magnification     Y # Vertical resolution",
        "j*  Download only glyphs used      Z*  Compress bitmap fonts",
        "    # = number   f = file   s = string  * = suffix, `0' to turn off",
        "    c = comma-separated dimension pair (e.g., 3.2in,-32.1cm)",
    };
    // usage_lines returns the rows without the leading space that print_usage adds.
    EXPECT_EQ(usage_lines(), expected);
}

// Every letter that the bad-option message names is an option, and a letter
// without a row gives the message.
TEST_F(Options, BadOptionMessageNamesOptionsOfTheTable)
{
    const std::string message = bad_option_message();
    const std::string prefix = "! Bad option, not one of ";
    ASSERT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
    // Every letter after the prefix must have a row in the option table.
    for (char letter : message.substr(prefix.size()))
        EXPECT_NE(find_option(letter), nullptr) << letter;
    for (const OptionRow* row = option_rows; row != option_rows + option_row_count; ++row)
        EXPECT_EQ(find_option(row->letter), row) << row->letter << ": one row per letter";
    // None of these letters has a row, so each ends the run with the bad-option message built from
    // the table.
    for (const char* word : {"-g", "-G", "-I", "-J", "-L", "-u", "-v", "-w", "-W", "-z", "-1", "-!"}) {
        fresh_test_run("quill");
        Outcome o = process({word});
        EXPECT_EQ(o.exit_code, 1) << word;
        EXPECT_EQ(o.err, "quill: " + message + "\n") << word;
    }
}

// An option and the configuration letter that sets the same value accept
// the same range.
TEST_F(Options, RangesAreSharedWithConfigurationLetters)
{
    const struct {
        const char* option;
        const char* letter;
        IntRange range;
        int Settings::*field;
    } cases[] = {
        {"-D", "D", dpi_range, &Settings::h_dpi},
        {"-X", "X", dpi_range, &Settings::h_dpi},
        {"-Y", "Y", dpi_range, &Settings::v_dpi},
        {"-x", "x", magnification_range, &Settings::mag},
        {"-y", "y", magnification_range, &Settings::mag},
        {"-b", "b", page_copies_range, &Settings::page_copies},
    };
    for (const auto& c : cases) {
        // Both values just outside the range must fail and both ends must be kept. For dpi_range,
        // the earlier cases show these values are 9, 10, 10000 and 10001.
        for (int value : {c.range.low - 1, c.range.low, c.range.high, c.range.high + 1}) {
            const bool inside = value >= c.range.low && value <= c.range.high;
            const std::string number = std::to_string(value);
            fresh_test_run("quill");
            Outcome o = process({c.option + number});
            EXPECT_EQ(o.exit_code, inside ? 0 : 1) << c.option << number;
            if (inside) {
                EXPECT_EQ(settings.*c.field, value) << c.option << number;
            }
            fresh_test_run("quill");
            // The configuration line is the letter, a space and the number, as read from a
            // configuration file, and it must accept and refuse exactly what the option does.
            o = capture([&] { process_config_line(config_target(test_run), (std::string(c.letter) + " " + number).c_str()); });
            EXPECT_EQ(o.exit_code, inside ? 0 : 1) << c.letter << " " << number;
            if (inside) {
                EXPECT_EQ(settings.*c.field, value) << c.letter << " " << number;
            }
        }
    }
}
