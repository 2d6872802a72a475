// The order in which the run reads its configuration: TEXCONFIG, "config.ps",
// "quill.ini", the command line with -P in place, the PRINTER file, the
// environment paths; and the paper list across printer files.
#include <fcntl.h>
#include <memory>
#include <stdio_ext.h>
#include <unistd.h>

#include "base/settings.h"
#include "output/paper.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/record_names.h"
#include "support/scoped.h"
#include "config/config_part.h"
#include "support/test_run.h"

namespace {

// Every variable the configuration reads, unset for the test.
struct CleanEnvironment {
    // One ScopedEnv per name in configuration_variables, kept for the fixture's lifetime so every
    // one of them stays unset while the test runs.
    std::vector<std::unique_ptr<ScopedEnv>> saved;
    CleanEnvironment()
    {
        for (const char* name : configuration_variables)
            saved.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    }
};

// Standard input read from a file, for the options prompt.
struct ScopedStdin {
    // The real standard input is duplicated before any redirection, so the destructor can put it
    // back on descriptor 0.
    int saved = dup(0);
    explicit ScopedStdin(const std::filesystem::path& file)
    {
        int fd = open(file.c_str(), O_RDONLY);
        dup2(fd, 0);
        close(fd);
        // The stdin buffer may still hold bytes from the previous source, so it is purged and the
        // prompt reads only the answers file; clearerr drops an end-of-file left by an earlier
        // read.
        __fpurge(stdin);
        clearerr(stdin);
    }
    ~ScopedStdin()
    {
        // Unread answers are dropped before descriptor 0 is restored, so they are not handed to
        // the next reader of stdin.
        __fpurge(stdin);
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
    }
};

class ConfigurationOrder : public QuillTest {
protected:
    TempDir dir;
    // Members are built in declaration order: dir first, then clean unsets every configuration
    // variable, and only then are TEXCONFIG and HOME pointed into dir. Declared the other way
    // round, clean would unset those two again.
    CleanEnvironment clean;
    // The configuration files of the test directory, and no system ones.
    ScopedEnv texconfig{"TEXCONFIG", dir.path.c_str()};
    // HOME points at dir/home, which is where the tests write quill.ini.
    ScopedEnv home{"HOME", (dir.path / "home").c_str()};
    // The working directory is dir for the whole test, so doc, out.ps and marker resolve there.
    ScopedDirectory here{dir.path};

    void SetUp() override
    {
        QuillTest::SetUp();
        // Every run reads this same one-page DVI file.
        dir.write("doc.dvi", blank_page_dvi());
    }

    // Runs quietly on doc.dvi; out receives standard output.
    Outcome run(std::vector<std::string> words, std::string* out = nullptr)
    {
        // -q goes first and the file name last, so the test's own words stay between them in the
        // order written.
        words.insert(words.begin(), "-q");
        words.push_back("doc");
        ::testing::internal::CaptureStdout();
        Outcome o = run_words(words);
        std::string printed = ::testing::internal::GetCapturedStdout();
        if (out)
            *out = printed;
        return o;
    }

    void write_papers()
    {
        // There are five papers in three sources: a and b in config.ps, c in quill.ini, and p and
        // q in the printer file lj.cfg. The tests compare the merged order against these names.
        dir.write("config.ps", "@ a 1in 1in\n@ b 2in 2in\n");
        dir.write("home/quill.ini", "@ c 3in 3in\n");
        dir.write("lj.cfg", "@ p 4in 4in\n@ q 5in 5in\n");
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(ConfigurationOrder, FilesThenCommandLine)
{
    dir.write("config.ps", "D 400\nM cfgmode\nZ\n");
    dir.write("home/quill.ini", "D 500\nZ0\n");
    Outcome o = run({});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(settings.h_dpi, 500);
    EXPECT_STREQ(settings.mf_mode, "cfgmode");
    EXPECT_FALSE(settings.compress_fonts);

    run({"-D", "600", "-Z"});
    EXPECT_EQ(settings.h_dpi, 600);
    EXPECT_TRUE(settings.compress_fonts);
}

// -P reads lj.cfg at its own place among the options. After -D600, its D 1200 wins; placed before
// -D600, it loses.
TEST_F(ConfigurationOrder, PrinterFileIsReadInPlace)
{
    dir.write("lj.cfg", "D 1200\n");
    run({"-D600", "-Plj"});
    EXPECT_EQ(settings.h_dpi, 1200);
    EXPECT_STREQ(settings.printer_name, "lj");
    run({"-P", "lj", "-D600"});
    EXPECT_EQ(settings.h_dpi, 600);

    // An unknown printer ends the run with exit code 1.
    Outcome o = run({"-Pnosuch"});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! no such printer (can't find corresponding config file)\n");
}

TEST_F(ConfigurationOrder, PrinterVariableComesAfterTheOptions)
{
    dir.write("lj.cfg", "D 1200\n");
    dir.write("other.cfg", "Y 200\n");
    ScopedEnv printer("PRINTER", "lj");
    run({"-D", "600"});
    EXPECT_EQ(settings.h_dpi, 1200) << "the PRINTER file wins over the options";

    // Here -Pother chooses the printer, so lj.cfg is not read and -X 600 stands, while the Y line
    // of other.cfg gives 200.
    run({"-Pother", "-X", "600"});
    EXPECT_EQ(settings.h_dpi, 600);
    EXPECT_EQ(settings.v_dpi, 200);

    run({"-o", "out.ps", "-D", "600"});
    EXPECT_EQ(settings.h_dpi, 600) << "-o chooses the printer";

    dir.write("config.ps", "I\n");
    run({"-D", "600"});
    EXPECT_EQ(settings.h_dpi, 600) << "an I line chooses the printer";

    // config.ps now holds I0 and PRINTER names a printer with no file, yet the run succeeds
    // without a message.
    dir.write("config.ps", "I0\n");
    ScopedEnv missing("PRINTER", "nosuch");
    Outcome o = run({"-D", "600"});
    EXPECT_EQ(o.exit_code, 0) << "a missing PRINTER file is skipped";
    EXPECT_EQ(o.err, "");
}

// Papers from a printer file go ahead of those read before it, so p and q land in front of a, b
// and c. The message is printed once for the file, not once per paper.
TEST_F(ConfigurationOrder, PaperListAcrossAPrinterFile)
{
    write_papers();
    std::string out;
    run({}, &out);
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"a", "b", "c"}));
    EXPECT_EQ(out, "");

    run({"-Plj"}, &out);
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"p", "q", "a", "b", "c"}));
    EXPECT_EQ(out, "Got a new papersize\n");
    // The head of the list is p, whose 4in width is four times the 1in value.
    EXPECT_EQ(test_run.config.paper_list.paper_sizes->width, 4 * 4736286);

    ScopedEnv printer("PRINTER", "lj");
    run({}, &out);
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"p", "q", "a", "b", "c"}));
    EXPECT_EQ(out, "Got a new papersize\n");

    // A PRINTER file that is missing changes nothing and reports nothing.
    ScopedEnv missing("PRINTER", "nosuch");
    run({}, &out);
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"a", "b", "c"}));
    EXPECT_EQ(out, "");
}

// A bare @ line in the printer file drops only the papers that file had defined so far (p). The
// papers a, b and c from earlier files stay behind q.
TEST_F(ConfigurationOrder, EmptyingLineInAPrinterFileKeepsEarlierPapers)
{
    write_papers();
    dir.write("lj.cfg", "@ p 4in 4in\n@\n@ q 5in 5in\n");
    run({"-Plj"});
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"q", "a", "b", "c"}));

    // With no earlier definitions there is nothing to report.
    dir.write("config.ps", "");
    dir.write("home/quill.ini", "");
    std::string out;
    run({"-Plj"}, &out);
    // With both earlier files empty, only q remains.
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"q"}));
    EXPECT_EQ(out, "");
}

// After --, option passes are read from stdin. Each answer line is one pass, and the second prompt
// here gets an empty line.
TEST_F(ConfigurationOrder, OptionsPromptPassesKeepThePaperOrder)
{
    write_papers();
    dir.write("answers", "-D 600\n\n");
    {
        ScopedStdin input(dir.path / "answers");
        Outcome o = run({"--"});
        EXPECT_EQ(o.exit_code, 0);
    }
    EXPECT_EQ(settings.h_dpi, 600);
    // A pass without -P leaves the list just as the files gave it.
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"a", "b", "c"}));

    dir.write("answers", "-Plj\n\n");
    std::string out;
    {
        ScopedStdin input(dir.path / "answers");
        run({"--"}, &out);
    }
    EXPECT_EQ(names_of(test_run.config.paper_list.paper_sizes), (Names{"p", "q", "a", "b", "c"}));
    // One "Options: " is printed per prompt, and the printer file's message follows the first one
    // directly.
    EXPECT_EQ(out, "Options: Got a new papersize\nOptions: ");
}

// PRINTER's D 1200 still beats the -D 600 typed at the prompt, so the variable is read after the
// prompt passes.
TEST_F(ConfigurationOrder, PrinterVariableIsReadAfterEveryPass)
{
    dir.write("lj.cfg", "D 1200\n");
    dir.write("answers", "-D 600\n\n");
    ScopedEnv printer("PRINTER", "lj");
    ScopedStdin input(dir.path / "answers");
    run({"--"});
    EXPECT_EQ(settings.h_dpi, 1200);
}

// TEXCONFIG gives the directories searched for config.ps and printer files. The copies in conf
// give 700 and 800, and dir's own config.ps is passed over.
TEST_F(ConfigurationOrder, ConfigurationPathFromTexconfig)
{
    dir.write("config.ps", "D 400\n");
    dir.write("conf/config.ps", "D 700\n");
    dir.write("conf/lj.cfg", "Y 800\n");
    // This replaces the fixture's TEXCONFIG for the rest of the test.
    ScopedEnv texconfig("TEXCONFIG", (dir.path / "conf").c_str());
    run({"-Plj"});
    EXPECT_EQ(settings.h_dpi, 700);
    EXPECT_EQ(settings.v_dpi, 800);
    EXPECT_EQ(settings.config_path, (dir.path / "conf").string());

    // The leading ; puts the default list in front of conf. Since "." is the working directory
    // dir, dir's config.ps gives 400.
    ScopedEnv appended("TEXCONFIG", ";conf");
    run({});
    EXPECT_EQ(settings.h_dpi, 400);
    EXPECT_STREQ(settings.config_path, ".;c:\\tarvo\\data\\quill;conf");
}

// Environment paths are applied after all configuration files. TEXFONTS, with its leading ;, is
// appended to the printer file's T, while VFFONTS, without one, replaces the V of config.ps.
TEST_F(ConfigurationOrder, EnvironmentPathsComeLast)
{
    dir.write("config.ps", "T c:\\system\nV c:\\vf\n");
    dir.write("lj.cfg", "T c:\\printer\n");
    ScopedEnv fonts("TEXFONTS", ";c:\\env");
    ScopedEnv vf("VFFONTS", "c:\\envvf");
    run({"-Plj"});
    EXPECT_STREQ(settings.tfm_path, "c:\\printer;c:\\env");
    EXPECT_STREQ(settings.vf_path, "c:\\envvf");
}

// A W line prints its text as a warning with the leading blanks dropped. A text starting with !
// makes the run fail with exit code 1.
TEST_F(ConfigurationOrder, ConfigWarningIsReportedAtStartup)
{
    dir.write("config.ps", "W   Printer has little memory\n");
    Outcome o = run({});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: Printer has little memory\n");

    dir.write("home/quill.ini", "W ! Use the other printer\n");
    o = run({});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Use the other printer\n");
}

// -R placed before -P stops the E line of lj.cfg from running, as the absent marker shows. Without
// -R the command runs in dir and writes marker.
TEST_F(ConfigurationOrder, SecureOptionDisablesCommandsOfLaterFiles)
{
    dir.write("lj.cfg", "E echo ran >marker\n");
    Outcome o = run({"-R", "-Plj"});
    EXPECT_EQ(o.err, "quill: quill -R option used, which disables E in config\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "marker"));

    o = run({"-Plj"});
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_file(dir.path / "marker"), "ran\n");
}
