// Making missing fonts: the magnification steps, the command built from
// its template (and what the shell makes of it), the command's environment,
// the log of -M, the job file of -pj, and MAKETEXPK under -R.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/resident_fonts.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/font_making.h"
#include "platform/file_names.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/scoped.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace fs = std::filesystem;

namespace {

// Runs in a directory of its own, where the log and job files land.
class FontMakingTest : public QuillTest {
protected:
    TempDir dir;
    ScopedDirectory here{dir.path};
    ScopedEnv template_variable{"MAKETEXPK", nullptr};

    Outcome make(const char* font, int dpi, int base = 300)
    {
        return capture([&] { make_font(test_run.fonts, font, dpi, base); });
    }
};

} // namespace

TEST(FontMaking, MagstepSizes)
{
    const struct {
        int n, base, size;
    } cases[] = {
        {0, 300, 300},    {1, 300, 329},    {2, 300, 360},    {3, 300, 394},   {4, 300, 432},
        {5, 300, 473},    {8, 300, 622},    {9, 300, 681},    {10, 300, 746},  {18, 300, 1548},
        {-1, 300, 274},   {-2, 300, 250},   {-4, 300, 208},   {1, 600, 657},   {2, 600, 720},
        {-2, 600, 500},   {18, 600, 3096},  {1, 1000, 1095},  {40, 300, 11501},
    };
    for (const auto& c : cases)
        EXPECT_EQ(magstep_size(c.n, c.base), c.size) << c.n << " of " << c.base;
}

TEST(FontMaking, MagnificationIsAMagstepOrThePlainRatio)
{
    const struct {
        int dpi, base;
        double mag;
    } cases[] = {
        {300, 300, 1.0},
        {360, 300, 1.2},
        {329, 300, 1.095445115},
        {394, 300, 1.095445115 * 1.2},
        {1548, 300, std::pow(1.2, 9)},
        {250, 300, 1 / 1.2},
        {274, 300, 1 / 1.095445115},
        // No magstep gives these.
        {301, 300, 301.0 / 300},
        {330, 300, 330.0 / 300},
        {299, 300, 299.0 / 300},
        {20000, 300, 20000.0 / 300},
        {1, 300, 1.0 / 300},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(font_magnification(c.dpi, c.base), c.mag) << c.dpi << " on " << c.base;
}

TEST_F(FontMakingTest, CommandFromTheTemplate)
{
    const struct {
        const char* command_template;
        const char* font;
        int dpi, base;
        const char* mode;
        const char* command;
    } cases[] = {
        {built_in_font_command, "cmr10", 360, 300, nullptr, "command /c MakeTeXP cmr10 360 300  1.200000000"},
        {built_in_font_command, "cmr10", 360, 300, "ljfour", "command /c MakeTeXP cmr10 360 300  1.200000000 ljfour"},
        {built_in_font_command, "cmr10", 301, 300, nullptr, "command /c MakeTeXP cmr10 301 300  1.003333333"},
        {built_in_font_command, "cmr10", 3000, 300, nullptr, "command /c MakeTeXP cmr10 3000 300 10.000000000"},
        // Letters in either case; %o in the template takes the mode's place.
        {"mk %N %D %B %M %o", "cmr10", 250, 300, "ljfour", "mk cmr10 250 300  0.833333333 ljfour"},
        {"mk %n %o", "cmr10", 300, 300, nullptr, "mk cmr10 default"},
        // Any other letter stands for itself; a "%" at the end is dropped.
        {"a%xb%%c%", "cmr10", 300, 300, nullptr, "axb%c"},
        // Pieces from outside input are quoted when the shell would read
        // more into them.
        {"mk %n", "x;rm -rf ~", 300, 300, nullptr, "mk 'x;rm -rf ~'"},
        {"mk %n", "it's", 300, 300, nullptr, "mk 'it'\\''s'"},
        {"mk %n", "", 300, 300, nullptr, "mk ''"},
        {"mk %n", "cmr10", 300, 300, "my mode", "mk cmr10 'my mode'"},
    };
    for (const auto& c : cases) {
        settings.mf_mode = c.mode;
        EXPECT_EQ(font_command(c.command_template, c.font, c.dpi, c.base), c.command) << c.command_template;
    }
}

// With -M the command is not run but shown and appended to missfont.log.
TEST_F(FontMakingTest, NoFontMakingLogsTheCommands)
{
    ScopedEnv command("MAKETEXPK", "touch ran %n");
    settings.no_font_making = true;
    Outcome first = make("cmr10", 360);
    Outcome second = make("cmbx10", 300);
    EXPECT_EQ(first.err, "- touch ran cmr10\nAppending font creation commands to missfont.log\n");
    EXPECT_EQ(second.err, "- touch ran cmbx10\n");
    EXPECT_EQ(read_file(dir.path / "missfont.log"), "touch ran cmr10\ntouch ran cmbx10\n");
    EXPECT_FALSE(fs::exists(dir.path / "ran"));

    // Quiet: logged without being shown; the log is appended to.
    SetUp();
    settings.no_font_making = true;
    settings.quiet = true;
    EXPECT_EQ(make("cmti10", 300).err, "Appending font creation commands to missfont.log\n");
    EXPECT_EQ(read_file(dir.path / "missfont.log"), "touch ran cmr10\ntouch ran cmbx10\ntouch ran cmti10\n");
}

// However the template quotes "%n", a font name from the DVI file never
// changes what the shell runs: a name that is not plain makes no command
// (a warning says so), and a plain name is one word in every quoting form.
TEST_F(FontMakingTest, TheFontNameNeverChangesWhatTheShellRuns)
{
    const char* templates[] = {"printf '[%%s]' %n > args.txt", "printf '[%%s]' \"%n\" > args.txt",
                               "printf '[%%s]' '%n' > args.txt", "printf '[%%s]' x%n > args.txt"};
    const std::string hostile[] = {"a b", "x;touch pwned", "$(touch pwned)", "`touch pwned`", "it's",
                                   "a\"b", "-n", ".hidden", "*", "x\ntouch pwned", "x|touch pwned", "~",
                                   "x>pwned", "a\\b", "x&&touch pwned", "", "a/b"};
    const std::string plain[] = {"cmr10", "ec-lmr10", "t1_x.y+z", "A9"};
    for (const char* command_template : templates) {
        for (const std::string& name : hostile) {
            SetUp();
            fs::remove(dir.path / "args.txt");
            ScopedEnv command("MAKETEXPK", command_template);
            Outcome o = make(name.c_str(), 300);
            EXPECT_EQ(o.err, "quill: Font name " + name +
                                 " is not plain (letters, digits, - _ . + and not first . or -); no font made\n")
                << command_template;
            EXPECT_FALSE(fs::exists(dir.path / "args.txt")) << command_template << " " << name;
            EXPECT_FALSE(fs::exists(dir.path / "pwned")) << command_template << " " << name;
        }
        for (const std::string& name : plain) {
            SetUp();
            fs::remove(dir.path / "args.txt");
            ScopedEnv command("MAKETEXPK", command_template);
            Outcome o = make(name.c_str(), 300);
            const bool glued = std::string(command_template).find("x%n") != std::string::npos;
            EXPECT_EQ(read_file(dir.path / "args.txt"), "[" + std::string(glued ? "x" : "") + name + "]")
                << command_template << " " << o.err;
        }
    }
    // With -M nothing is logged for such a name either.
    SetUp();
    settings.no_font_making = true;
    ScopedEnv command("MAKETEXPK", "mk \"%n\"");
    make("$(touch pwned)", 300);
    EXPECT_FALSE(fs::exists(dir.path / "missfont.log"));
    EXPECT_FALSE(fs::exists(dir.path / "pwned"));
}

// The command finds the programs beside quill first, and learns this run's
// TFM and header paths and the font's map line.
TEST_F(FontMakingTest, TheCommandLearnsWhatTheMakerNeeds)
{
    ScopedEnv command("MAKETEXPK", "printf '%%s|%%s|%%s\\n' \"$QUILL_TFM_PATH\" \"$QUILL_HEADER_PATH\" "
                                   "\"${QUILL_FONT_MAP_LINE-unset}\" > env.txt; command -v MakeTeXP >> env.txt");
    ScopedEnv inherited("QUILL_FONT_MAP_LINE", "from outside");
    settings.tfm_path = "c:\\tfm;/usr/tfm";
    settings.header_path = "hdr;";
    read_map_line(test_run.config.resident_fonts, "cmr10 CMR10 \" .167 SlantFont \" <cmr.enc <cmr10.pfb");
    const std::string maker = program_directory() + "/MakeTeXP\n";
    make("cmr10", 300);
    EXPECT_EQ(read_file(dir.path / "env.txt"),
              "c:\\tfm;/usr/tfm|hdr;|cmr10 CMR10 \" .167 SlantFont \" <cmr.enc <cmr10.pfb\n" + maker);
    // A font without a map line: the line is empty, not inherited.
    make("cmbx10", 300);
    EXPECT_EQ(read_file(dir.path / "env.txt"), "c:\\tfm;/usr/tfm|hdr;|\n" + maker);
    EXPECT_STREQ(std::getenv("QUILL_FONT_MAP_LINE"), "from outside");
}

// MAKETEXPK replaces the built-in command, except under -R; the template is
// settled on the first call.
TEST_F(FontMakingTest, MaketexpkIsIgnoredWhenSecure)
{
    const struct {
        bool secure;
        const char* logged;
    } cases[] = {
        {false, "mine cmr10\nmine cmbx10\n"},
        {true, "MakeTeXP cmr10 300 300  1.000000000\nMakeTeXP cmbx10 300 300  1.000000000\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        fs::remove(dir.path / "missfont.log");
        settings.secure = c.secure;
        settings.no_font_making = true;
        {
            ScopedEnv command("MAKETEXPK", "mine %n");
            make("cmr10", 300);
        }
        ScopedEnv command("MAKETEXPK", "other %n");
        make("cmbx10", 300);
        EXPECT_EQ(read_file(dir.path / "missfont.log"), c.logged) << c.secure;
    }
}

// With -pj the commands are neither shown nor run: each font becomes a
// request in the job file, which the run driver closes after the section scan.
TEST_F(FontMakingTest, JobFileRequests)
{
    ScopedEnv command("MAKETEXPK", "touch ran");
    settings.mfjob_name = "fonts.job";
    settings.mf_mode = "ljfour";
    settings.pk_path = "c:\\fonts\\%m\\%bdpi\\%p\\%f.%dpk%%;c:\\other";
    Outcome o = capture([] {
        make_font(test_run.fonts, "cmr10", 360, 300);
        make_font(test_run.fonts, "cmbx10", 301, 300);
        make_font(test_run.fonts, "bad;mag=9;}", 300, 300);
    });
    EXPECT_EQ(o.err, "Appending {font=cmr10; mag=1.200000;} to fonts.job\n"
                     "Appending {font=cmbx10; mag=1.003333;} to fonts.job\n"
                     "quill: Font name bad;mag=9;} not written to fonts.job\n");
    EXPECT_FALSE(fs::exists(dir.path / "ran"));
    EXPECT_TRUE(close_mfjob_file(test_run.fonts));
    EXPECT_FALSE(close_mfjob_file(test_run.fonts)) << "closed once";
    EXPECT_EQ(read_file(dir.path / "fonts.job"), "input[pintox];\n{\ndriver=quill;\nmode=ljfour[300];\n"
                                                 "output=pk[c:\\fonts\\ljfour\\300dpi\\pk\\@f.@Rrpk%];\n"
                                                 "{font=cmr10; mag=1.200000;}\n"
                                                 "{font=cmbx10; mag=1.003333;}\n"
                                                 "}\n");
}

TEST_F(FontMakingTest, JobFileHeads)
{
    // The first entry of the PK path gives at most 127 characters.
    const std::string long_entry = "c:\\" + std::string(122, 'a');
    const struct {
        std::string pk_path;
        const char* mode;
        int v_dpi;
        std::string head;
        const char* warnings;
    } cases[] = {
        {"c:\\pk", nullptr, 300, "mode=default[300];\noutput=pk[c:\\pk];\n", ""},
        {"c:\\pk", "cx", 600, "mode=cx[300 600];\noutput=pk[c:\\pk];\n", ""},
        {"c:\\pk\\%q%x\\%", "cx", 300, "mode=cx[300];\noutput=pk[c:\\pk\\%q%x\\%];\n",
         "Unknown option %q in pk path\nUnknown option %x in pk path\n"},
        {long_entry + "%d", "cx", 300, "mode=cx[300];\noutput=pk[" + long_entry + "@Rr];\n", ""},
        {long_entry + "a%d;c:\\x", "cx", 300, "mode=cx[300];\noutput=pk[" + long_entry + "a%];\n", ""},
    };
    for (const auto& c : cases) {
        SetUp();
        settings.mfjob_name = "fonts.job";
        settings.pk_path = c.pk_path.c_str();
        settings.mf_mode = c.mode;
        settings.v_dpi = c.v_dpi;
        Outcome o = make("cmr10", 300);
        EXPECT_EQ(o.err, std::string(c.warnings) + "Appending {font=cmr10; mag=1.000000;} to fonts.job\n");
        EXPECT_TRUE(close_mfjob_file(test_run.fonts));
        EXPECT_EQ(read_file(dir.path / "fonts.job"),
                  "input[pintox];\n{\ndriver=quill;\n" + c.head + "{font=cmr10; mag=1.000000;}\n}\n")
            << c.pk_path;
    }
}

// A job file that cannot be opened takes no requests and is not asked
// about; -M keeps the commands out of the job file as well.
TEST_F(FontMakingTest, NoJobFile)
{
    settings.mfjob_name = "nosuch/fonts.job";
    EXPECT_EQ(make("cmr10", 300).err, "");
    EXPECT_EQ(make("cmbx10", 300).err, "");
    EXPECT_FALSE(close_mfjob_file(test_run.fonts));

    SetUp();
    settings.mfjob_name = "fonts.job";
    settings.no_font_making = true;
    EXPECT_EQ(make("cmr10", 300).err, "Appending font creation commands to missfont.log\n");
    EXPECT_FALSE(close_mfjob_file(test_run.fonts));
    EXPECT_FALSE(fs::exists(dir.path / "fonts.job"));
    EXPECT_EQ(read_file(dir.path / "missfont.log"), "MakeTeXP cmr10 300 300  1.000000000\n");
}

// The command shown and logged is the one that runs on this system, without
// the MS-DOS call form, so that a line of missfont.log runs as it stands.
TEST_F(FontMakingTest, TheCommandShownAndLoggedIsTheOneRun)
{
    const struct {
        const char* command_template;
        const char* shown;
    } cases[] = {
        {built_in_font_command, "MakeTeXP cmr10 300 300  1.000000000"},
        {"COMMAND /C printf ran > %n.ran", "printf ran > cmr10.ran"},
        {"  command /c printf ran > %n.ran", "printf ran > cmr10.ran"},
        {"printf ran > %n.ran", "printf ran > cmr10.ran"},
    };
    for (const auto& c : cases) {
        SetUp();
        ScopedEnv command("MAKETEXPK", c.command_template);
        settings.no_font_making = true;
        Outcome o = make("cmr10", 300);
        EXPECT_EQ(o.err, "- " + std::string(c.shown) + "\nAppending font creation commands to missfont.log\n");
        EXPECT_EQ(read_file(dir.path / "missfont.log"), std::string(c.shown) + "\n");
        // The logged line runs in the shell as it stands.
        if (std::string(c.shown).rfind("printf", 0) == 0) {
            EXPECT_EQ(std::system(("cd '" + dir.path.string() + "' && sh missfont.log").c_str()), 0);
            EXPECT_EQ(read_file(dir.path / "cmr10.ran"), "ran");
        }
        fs::remove(dir.path / "missfont.log");
    }
}
