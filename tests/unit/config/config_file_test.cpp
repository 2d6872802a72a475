// Configuration files read from real files: every line letter, its errors,
// paper definitions and malformed input.
#include <filesystem>
#include <functional>

#include "base/settings.h"
#include "base/string_pool.h"
#include "config/config_file.h"
#include "fonts/font_costs.h"
#include "output/headers.h"
#include "output/paper.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/scoped.h"
#include "support/record_names.h"
#include "support/scoped.h"
#include "config/config_part.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

// The header printed before the text of a faulty line; the line itself follows on the next output
// line.
const std::string config_error_text = "quill: Error in config file:\n";

// Each test writes its configuration text into a fresh temporary directory and reads it from
// there.
class ConfigFile : public QuillTest {
protected:
    TempDir dir;
    // HOME points at the temporary directory, so a read with no file name looks for quill.ini
    // there and not in the user's home.
    ScopedEnv home{"HOME", dir.path.c_str()};

    void SetUp() override
    {
        QuillTest::SetUp();
        // Named configuration files are looked up along config_path, here only the temporary
        // directory; each case below that calls fresh_test_run sets it again.
        settings.config_path = new_string(dir.path.string());
    }

    // Writes the text as a configuration file and reads it.
    Outcome read(const std::string& text, const char* name = "test.cfg")
    {
        // Each call overwrites the file under that name, so several reads in one test can reuse
        // the default name.
        dir.write(name, text);
        return capture([&] { read_config_file(config_target(test_run), name); });
    }
};

} // namespace

TEST_F(ConfigFile, FlagLettersAndZero)
{
    const struct {
        const char* letters;
        // A pointer to a bool member, so one table drives every flag through settings.*field.
        bool Settings::*field;
    } flags[] = {
        {"a", &Settings::conserve_memory}, {"Ff", &Settings::filter_mode},
        {"I", &Settings::printer_chosen},  {"K", &Settings::remove_comments},
        {"N", &Settings::no_comments},     {"Qq", &Settings::quiet},
        {"r", &Settings::reverse_order},   {"U", &Settings::disable_string_trick},
        {"Z", &Settings::compress_fonts},  {"j", &Settings::subset_fonts},
    };
    // Every letter of a pair such as "Ff" is tried with the same five lines.
    for (const auto& f : flags) {
        for (const char* l = f.letters; *l; ++l) {
            const std::string letter(1, *l);
            const struct {
                std::string line;
                bool on;
            } cases[] = {{letter + "0", false}, {letter, true}, {letter + "0 off", false},
                         {letter + " 0", true}, {letter + "1", true}};
            for (const auto& c : cases) {
                Outcome o = read(c.line + "\n");
                EXPECT_EQ(o.exit_code, 0) << c.line << o.err;
                EXPECT_EQ(settings.*f.field, c.on) << c.line;
            }
        }
    }
}

TEST_F(ConfigFile, SettingLetters)
{
    const struct {
        const char* text;
        // Each check runs after a fresh run has read only its own text, so it sees only that
        // text's effects.
        std::function<void()> check;
    } cases[] = {
        {"b 3\n", [] { EXPECT_EQ(settings.page_copies, 3); }},
        {"b1000\n", [] { EXPECT_EQ(settings.page_copies, 1000); }},
        {"D 600\n", [] { EXPECT_EQ(settings.h_dpi, 600); EXPECT_EQ(settings.v_dpi, 600); }},
        {"D10\nX 400\n", [] { EXPECT_EQ(settings.h_dpi, 400); EXPECT_EQ(settings.v_dpi, 10); }},
        {"D 10000\nY 200\n", [] { EXPECT_EQ(settings.h_dpi, 10000); EXPECT_EQ(settings.v_dpi, 200); }},
        {"e 0\n", [] { EXPECT_EQ(settings.max_drift, 0); EXPECT_EQ(settings.v_max_drift, 0); }},
        {"e 3\n", [] { EXPECT_EQ(settings.max_drift, 3); EXPECT_EQ(settings.v_max_drift, 3); }},
        {"i\n", [] { EXPECT_TRUE(settings.separate_files); EXPECT_EQ(settings.max_section_pages, 0); }},
        {"i 5\n", [] { EXPECT_TRUE(settings.separate_files); EXPECT_EQ(settings.max_section_pages, 5); }},
        {"i x\n", [] { EXPECT_TRUE(settings.separate_files); EXPECT_EQ(settings.max_section_pages, 0); }},
        {"M ljfour  \n", [] { EXPECT_STREQ(settings.mf_mode, "ljfour"); }},
        {"x 2000\n", [] { EXPECT_EQ(settings.mag, 2000); EXPECT_EQ(settings.mag_override, 1); }},
        {"y 1200\n", [] { EXPECT_EQ(settings.mag, 1200); EXPECT_EQ(settings.mag_override, -1); }},
        {"O 1in,-2pt\n", [] { EXPECT_EQ(settings.h_offset, 4736286); EXPECT_EQ(settings.v_offset, -131072); }},
        {"o out.ps\n", [] { EXPECT_STREQ(settings.output_name, "out.ps"); EXPECT_FALSE(settings.send_control_d); }},
        {"o prn:\n", [] { EXPECT_STREQ(settings.output_name, "prn:"); EXPECT_TRUE(settings.send_control_d); }},
        {"o \"my file.ps\" tail\n", [] { EXPECT_STREQ(settings.output_name, "my file.ps"); }},
        {"o\n", [] { EXPECT_STREQ(settings.output_name, ""); EXPECT_FALSE(settings.send_control_d); }},
        {"s\n", [] { EXPECT_TRUE(settings.safety_enclosure); }},
        {"t landscape\n", [] { EXPECT_TRUE(settings.landscape); EXPECT_FALSE(settings.paper_format); }},
        {"t a4 extra\n", [] { EXPECT_STREQ(settings.paper_format, "a4"); EXPECT_FALSE(settings.landscape); }},
        {"W  Check the toner\n", [] { EXPECT_STREQ(settings.config_warning, "Check the toner"); }},
        {"W x\nW   \n", [] { EXPECT_EQ(settings.config_warning, nullptr); }},
        {"h extra.pro\nh  other.pro more\n", [] {
             // Each h line adds one header named by its first word; the text after that word is
             // ignored.
             ASSERT_EQ(test_run.output.header_list.headers.size(), 2u);
             EXPECT_STREQ(test_run.output.header_list.headers[0]->name, "extra.pro");
             EXPECT_STREQ(test_run.output.header_list.headers[1]->name, "other.pro");
         }},
        {"p mymap.map\n", [] { EXPECT_STREQ(settings.font_map_name, "mymap.map"); }},
        {"p \"my map.map\"\n", [] { EXPECT_STREQ(settings.font_map_name, "my map.map"); }},
        {"p +extra.map\np  +  more.map x\n", [] {
             // A leading + adds an extra map and leaves the main map name at psfonts.map; blanks
             // around the + are allowed.
             EXPECT_STREQ(settings.font_map_name, "psfonts.map");
             EXPECT_EQ(names_of(test_run.config.config_state.extra_font_maps), (std::vector<std::string>{"extra.map", "more.map"}));
         }},
        {"# comment\n% comment\n* comment\n; comment\n= comment\n  indented\n\n", [] {}},
    };
    // Every case must read without exit and without any message on standard error.
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.config_path = new_string(dir.path.string());
        Outcome o = read(c.text);
        EXPECT_EQ(o.exit_code, 0) << c.text << o.err;
        EXPECT_EQ(o.err, "") << c.text;
        c.check();
    }
}

TEST_F(ConfigFile, PrinterMemoryCountsTheHeadersDeclaredSoFar)
{
    // The printer memory is the m value plus the memory left, here negative: 200000 + (-5000) =
    // 195000.
    test_run.fonts.font_budget.font_memory_left = -5000;
    read("m 200000\n");
    EXPECT_EQ(settings.printer_memory, 195000);
}

TEST_F(ConfigFile, LandscapeAfterPaperSizeWarns)
{
    // A nonzero paper width stands for a paper size already given, so the landscape line is
    // refused with a warning and the run goes on.
    settings.paper_width = 100;
    Outcome o = read("t landscape\n");
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: both landscape and papersize specified; ignoring landscape\n");
    EXPECT_FALSE(settings.landscape);
}

TEST_F(ConfigFile, SearchPathLetters)
{
    // A leading, trailing or doubled ; inserts the default path at that spot; a line without an
    // empty element replaces the default outright.
    const struct {
        const char* line;
        const char* Settings::*path;
        const char* expected;
    } cases[] = {
        {"T ;c:\\myfonts", &Settings::tfm_path, "c:\\tarvo\\tfm!;c:\\myfonts"},
        {"T c:\\myfonts", &Settings::tfm_path, "c:\\myfonts"},
        {"T  c:\\a;;c:\\b  rest", &Settings::tfm_path, "c:\\a;c:\\tarvo\\tfm!;c:\\b"},
        {"P c:\\pk\\%d;", &Settings::pk_path, "c:\\pk\\%d;c:\\texfonts\\pixel.lj\\\\.;/cache/quill/pk"},
        {"V c:\\vf", &Settings::vf_path, "c:\\vf"},
        {"v ;c:\\vf", &Settings::vf_path, "c:\\texfonts\\vf;c:\\vf"},
        {"S pics;", &Settings::figure_path, "pics;.;.;c:\\tarvo\\data\\quill;c:\\tarvo\\texinput!"},
        {"H hdr", &Settings::header_path, "hdr"},
    };
    // The P default ends in a directory under XDG_CACHE_HOME, pinned here to /cache so the
    // expected string is fixed.
    ScopedEnv cache("XDG_CACHE_HOME", "/cache");
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.config_path = new_string(dir.path.string());
        Outcome o = read(std::string(c.line) + "\n");
        EXPECT_EQ(o.exit_code, 0) << c.line << o.err;
        EXPECT_STREQ(settings.*c.path, c.expected) << c.line;
    }
}

TEST_F(ConfigFile, FontLibraryLines)
{
    const struct {
        const char* line;
        const char* path;
        const char* names;
    } cases[] = {
        {"L c:\\fli\\;lj_base;lj_more", "c:\\fli", "lj_base;lj_more"},
        {"L lib", "c:\\texfonts", "lib"},
        {"L ;lib", "c:\\texfonts", "lib"},
        {"L c:\\a\\;;lib", "c:\\a;c:\\texfonts", "lib"},
        {"L c:\\a\\;c:\\b\\", "c:\\a;c:\\b", ""},
        {"L /usr/fli/;one;two;", "/usr/fli;c:\\texfonts", "one;two"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.config_path = new_string(dir.path.string());
        Outcome o = read(std::string(c.line) + "\n");
        EXPECT_EQ(o.exit_code, 0) << c.line << o.err;
        EXPECT_STREQ(settings.font_library_path, c.path) << c.line;
        EXPECT_STREQ(settings.font_library_names, c.names) << c.line;
    }
}

TEST_F(ConfigFile, LastResortSizes)
{
    // The table keeps 32000 after the last size as its end mark.
    read("R 300 600 600 1200\n");
    const int expected[] = {300, 600, 600, 1200, 32000};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), settings.last_resort_sizes));

    read("R 300\nR\n");
    EXPECT_EQ(settings.last_resort_sizes[0], 0) << "an empty R line empties the table";

    // 39 sizes fill the table with its end mark.
    std::string line = "R";
    // Sizes 101 to 139 fill entries 0 to 38, leaving entry 39 for the end mark, so 39 is the most
    // a line may give.
    for (int i = 1; i <= 39; ++i)
        line += " " + std::to_string(100 + i);
    Outcome o = read(line + "\n");
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(settings.last_resort_sizes[38], 139);
    EXPECT_EQ(settings.last_resort_sizes[39], 32000);

    // A fortieth does not fit: the line is rejected and the table unchanged.
    line += " 200";
    o = read(line + "\n");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, config_error_text + line + "\n");
    EXPECT_EQ(settings.last_resort_sizes[38], 139);
}

TEST_F(ConfigFile, FaultyLinesEndTheRunWithTheLine)
{
    // Faults include out-of-range numbers (b 0 or above 1000, D or X below 10, D or Y above 10000,
    // x below the accepted range, y above 100000), letters missing a required argument, unknown
    // letters, a tab before a letter and control characters.
    const struct {
        const char* line;
        // Any message printed ahead of the config error header, as for the unsorted R line.
        const char* before = "";
    } cases[] = {
        {"b 0"}, {"b 1001"}, {"b many"}, {"D 9"}, {"D 10001"}, {"D"}, {"X 5"}, {"Y 20000"},
        {"e -1"}, {"e x"}, {"x 5"}, {"y 100001"}, {"x"}, {"m"}, {"m lots"},
        {"M"}, {"M   \t"}, {"M \""}, {"M \"\" text"}, {"p"}, {"p +"}, {"p   +  "},
        {"H"}, {"T  "}, {"h"}, {"t"}, {"L"}, {"P"}, {"S \t"}, {"V"}, {"v"}, {"X many"}, {"Y"},
        {"G unknown letter"}, {"\tK"}, {"1"}, {"\x7f"},
        {"R 600 300", "quill: last resort sizes (R) must be sorted\n"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.config_path = new_string(dir.path.string());
        // Each faulty line sits between Z, which must already have taken effect, and D 600, which
        // must not, so reading stops at the faulty line; 300 is the h_dpi the run has without D.
        Outcome o = read(std::string("Z\n") + c.line + "\nD 600\n");
        EXPECT_EQ(o.exit_code, 1) << c.line;
        EXPECT_EQ(o.err, c.before + config_error_text + c.line + "\n") << c.line;
        EXPECT_TRUE(settings.compress_fonts) << "earlier lines took effect";
        EXPECT_EQ(settings.h_dpi, 300) << "later lines were not read";
    }
}

TEST_F(ConfigFile, OtherCharactersOnAnRLineAreFatal)
{
    // A non-number on an R line has its own fatal message, and the line is not echoed.
    Outcome o = read("R 300 x\n");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! only numbers expected on `R' line in config!\n");
}

TEST_F(ConfigFile, PaperDefinitions)
{
    // Lines of the form @ name width height define a size; each following @+ line, with or without
    // a blank after the @, appends a newline and its text (leading blanks dropped) to that size's
    // code; the list keeps the newest definition first.
    Outcome o = read("@ a4 210mm 297mm\n"
                     "@+ !%%DocumentPaperSizes: a4\n"
                     "@+   a4\n"
                     "@letter\t8.5in 11in\n"
                     "@ legal 8.5in,14in\n"
                     "@ +  legal\n");
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(names_of(test_run.config.paper_list.paper_sizes), (std::vector<std::string>{"legal", "letter", "a4"}));
    const PaperSize* legal = test_run.config.paper_list.paper_sizes;
    const PaperSize* letter = legal->next;
    const PaperSize* a4 = letter->next;
    EXPECT_EQ(a4->width, 39158280);
    EXPECT_EQ(a4->height, 55380996);
    EXPECT_STREQ(a4->code, "\n!%%DocumentPaperSizes: a4\na4");
    EXPECT_EQ(letter->width, 40258431);
    EXPECT_EQ(letter->height, 52099146);
    EXPECT_STREQ(letter->code, "");
    EXPECT_EQ(legal->height, 66308004);
    EXPECT_STREQ(legal->code, "\nlegal");
}

TEST_F(ConfigFile, PaperContinuationMustFollowDirectly)
{
    const std::string warning = "quill:  @+ in config files must immediately following a @ lines\n";
    // Both the comment and the blank line break the chain, so each @+ warns and a4's code stays
    // empty.
    Outcome o = read("@ a4 210mm 297mm\n% comment\n@+ a4\n\n@+ a4\n");
    EXPECT_EQ(o.err, warning + warning);
    ASSERT_EQ(names_of(test_run.config.paper_list.paper_sizes), std::vector<std::string>{"a4"});
    EXPECT_STREQ(test_run.config.paper_list.paper_sizes->code, "");

    // A definition does not continue into the next file.
    fresh_test_run("quill");
    settings.config_path = new_string(dir.path.string());
    // A definition ends with its file, so the @+ opening the second file warns.
    read("@ a4 210mm 297mm\n", "first.cfg");
    o = read("@+ a4\n");
    EXPECT_EQ(o.err, warning);
    EXPECT_STREQ(test_run.config.paper_list.paper_sizes->code, "");
}

TEST_F(ConfigFile, EmptyPaperLineEmptiesTheList)
{
    // An @ line with only blanks drops every size defined so far; legal, defined after it, is all
    // that remains.
    read("@ a4 210mm 297mm\n@ letter 8.5in 11in\n@\t \n@ legal 8.5in 14in\n");
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), std::vector<std::string>{"legal"});

    // After the emptying line nothing is in progress.
    Outcome o = read("@ a4 210mm 297mm\n@\n@+ a4\n");
    EXPECT_EQ(test_run.config.paper_list.paper_sizes, nullptr);
    EXPECT_NE(o.err.find("@+ in config files"), std::string::npos);
}

TEST_F(ConfigFile, PaperNameWithoutDimensions)
{
    // A name with no dimensions makes the reader ask twice for a number and a unit, warning each
    // time and using 10 inches for both width and height.
    Outcome o = read("@ custom\n");
    EXPECT_EQ(o.exit_code, 0);
    const std::string number = "quill: expected number!  returning 10\n";
    const std::string units = "quill: expected units!  assuming inches.\n";
    EXPECT_EQ(o.err, number + units + number + units);
    ASSERT_TRUE(test_run.config.paper_list.paper_sizes);
    EXPECT_STREQ(test_run.config.paper_list.paper_sizes->name, "custom");
    EXPECT_EQ(test_run.config.paper_list.paper_sizes->width, 47362860);
    EXPECT_EQ(test_run.config.paper_list.paper_sizes->height, 47362860);
}

// The command runs through the shell; the interpreter's own call form is
// dropped, also after the blanks that follow the letter.
TEST_F(ConfigFile, CommandLines)
{
    std::string marker = (dir.path / "marker").string();
    // The lines cover no blank after E, blanks and a tab before the command, and the call form
    // written in either case.
    for (const char* line : {"E echo ran", "Eecho ran", "Ecommand /c echo ran", "E command /c echo ran",
                             "E \t COMMAND /C echo ran"}) {
        Outcome o = read(line + (" >" + marker) + "\n");
        EXPECT_EQ(o.exit_code, 0) << line;
        EXPECT_EQ(o.err, "") << line;
        EXPECT_EQ(read_file(marker), "ran\n") << line;
        std::filesystem::remove(marker);
    }

    // Secure mode refuses E lines with only a warning: the run goes on, and the command never
    // runs.
    settings.secure = true;
    Outcome o = read("E echo ran >" + marker + "\n");
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: quill -R option used, which disables E in config\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ConfigFile, LongLinesAreReadInPieces)
{
    // 499 characters make one line; the rest of the physical line is the next.
    Outcome o = read("%" + std::string(498, '-') + "Q\n");
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(settings.quiet);

    // "W " and 497 x's fill the first piece, which becomes the warning; the remaining 103 x's form
    // a line starting with x, which is faulty and ends the run with that text.
    o = read("W " + std::string(600, 'x') + "\n");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, config_error_text + std::string(103, 'x') + "\n");
    EXPECT_EQ(std::string(settings.config_warning), std::string(497, 'x'));
}

TEST_F(ConfigFile, ArgumentStrings)
{
    // A quoted argument keeps inner blanks and ends at the closing quote; an unterminated quote
    // runs to the line end, trailing blanks included; an unquoted one loses trailing blanks and
    // control characters; bytes above 127 stay; any argument is cut to 290 characters.
    const struct {
        std::string line;
        std::string value;
    } cases[] = {
        {"M  \"quoted  mode\" tail", "quoted  mode"},
        {"M \"unterminated  quote  ", "unterminated  quote  "},
        {"M plain text \t\x01", "plain text"},
        {"M mod\xc3\xa9", "mod\xc3\xa9"},
        {"M " + std::string(300, 'm'), std::string(290, 'm')},
        {"M \"" + std::string(300, 'q') + "\"", std::string(290, 'q')},
    };
    for (const auto& c : cases) {
        Outcome o = read(c.line + "\n");
        EXPECT_EQ(o.exit_code, 0) << c.line << o.err;
        EXPECT_EQ(std::string(settings.mf_mode), c.value) << c.line;
    }
}

TEST_F(ConfigFile, TextModeFiles)
{
    // Carriage returns before line feeds vanish, a control-Z ends the file and
    // the last line keeps its last character without a newline.
    read("D 600\r\nM ljfour\r\n\x1a" "D 1200\n");
    EXPECT_EQ(settings.h_dpi, 600);
    EXPECT_STREQ(settings.mf_mode, "ljfour");
    // Without a final newline the argument is still read whole.
    read("M last");
    EXPECT_STREQ(settings.mf_mode, "last");
    // An empty file is read without error.
    Outcome o = read("");
    EXPECT_EQ(o.exit_code, 0);
}

TEST_F(ConfigFile, WhichFileIsRead)
{
    // A missing named file is skipped.
    Outcome o = capture([] { read_config_file(config_target(test_run), "nosuch.ps"); });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");

    // With no name: quill.ini in the home directory.
    dir.write("home/quill.ini", "D 400\n");
    {
        // Scoped, so HOME returns to the temporary directory after this read.
        ScopedEnv other_home("HOME", (dir.path / "home").c_str());
        read_config_file(config_target(test_run), nullptr);
    }
    EXPECT_EQ(settings.h_dpi, 400);

    // With HOME unset the current directory stands for it.
    fresh_test_run("quill");
    // With HOME unset and the working directory moved to home/, the same quill.ini is found there.
    ScopedEnv no_home("HOME", nullptr);
    ScopedDirectory here(dir.path / "home");
    read_config_file(config_target(test_run), nullptr);
    EXPECT_EQ(settings.h_dpi, 400);

    // A chosen printer names the file whatever name is passed.
    dir.write("lj.cfg", "D 1200\n");
    settings.config_path = new_string(dir.path.string());
    // The printer's file is lj.cfg on config_path; its D 1200 overrides the 400 read before.
    settings.printer_name = "lj";
    read_config_file(config_target(test_run), "quill.ini");
    EXPECT_EQ(settings.h_dpi, 1200);

    // An unknown printer is fatal, unlike a missing named file.
    settings.printer_name = "nosuch";
    o = capture([] { read_config_file(config_target(test_run), nullptr); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! no such printer (can't find corresponding config file)\n");
}
