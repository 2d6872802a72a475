// The programs as a user runs them: banner, usage, option errors, the DVI file.
#include <gtest/gtest.h>

#include "support/dvi_writer.h"
#include "support/programs.h"

TEST(Programs, NoArgumentsPrintBannerAndUsage)
{
    for (const char* program : {"quill", "quill-alt"}) {
        ProgramResult r = run_program({.program = program});
        EXPECT_EQ(r.exit_code, 0) << program;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("This is quill 5.58", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(" a*  Conserve memory, not time"), std::string::npos);
    }
    ProgramResult standard = run_program({.program = "quill"});
    ProgramResult alternative = run_program({.program = "quill-alt"});
    EXPECT_NE(standard.err.substr(0, standard.err.find('\n')),
              alternative.err.substr(0, alternative.err.find('\n')))
        << "the banner tells the two configurations apart";
}

TEST(Programs, QuietSuppressesBanner)
{
    ProgramResult r = run_program({.args = {"-q"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err.find("This is quill"), std::string::npos);
    EXPECT_NE(r.err.find("Usage: quill"), std::string::npos);
}

TEST(Programs, OptionErrorsCarryTheInvocationName)
{
    ProgramResult r = run_program({.args = {"-D", "5", "x"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! Bad dpi parameter (-D).\n") << "options come before the banner";
}

TEST(Programs, MissingDviFile)
{
    TempDir dir;
    ProgramResult r = run_program({.args = {"-q", "nosuch"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! DVI file <nosuch> can't be opened.\n");
}

TEST(Programs, FilterModeNeedsPositionableInput)
{
    TempDir dir;
    auto file = dir.write("doc.dvi", blank_page_dvi());
    ProgramResult r = run_program({.args = {"-q", "-f"}, .stdin_file = file.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    r = run_program({.args = {"-q", "-f"}, .stdin_text = "\xf7\x02", .stdin_pipe = true});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! DVI file must not be a pipe.\n");
}

TEST(Programs, OptionsFromTheTerminal)
{
    // "--" asks for more options until an empty line.
    ProgramResult r = run_program({.args = {"--"}, .stdin_text = "-q\n\n", .stdin_pipe = true});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Options: Options: ");
    // One banner per prompt; -q given at the prompt suppresses the run's own.
    size_t banners = 0;
    for (size_t at = 0; (at = r.err.find("This is quill 5.58", at)) != std::string::npos; ++at)
        ++banners;
    EXPECT_EQ(banners, 2u);

    r = run_program({.args = {"--"}, .stdin_text = "-D 5\n", .stdin_pipe = true});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("quill: ! Bad dpi parameter (-D).\n"), std::string::npos);
}

// An answer holds at most 255 characters and 30 words; what lies beyond is
// dropped (here a "-D5" that would be fatal).
TEST(Programs, OptionsFromTheTerminalAreLimited)
{
    auto answer = [](const std::string& line) {
        return run_program({.args = {"-q", "--"}, .stdin_text = line + "\n\n", .stdin_pipe = true});
    };
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "-q ";
    EXPECT_EQ(answer(thirty + "-D5").exit_code, 0) << "the 31st word is dropped";
    ProgramResult r = answer(thirty.substr(3) + "-D5");
    EXPECT_EQ(r.exit_code, 1) << "the 30th word counts";
    EXPECT_NE(r.err.find("quill: ! Bad dpi parameter (-D).\n"), std::string::npos) << r.err;

    const std::string padding = "-q" + std::string(250, ' ');   // 252 characters
    EXPECT_EQ(answer(padding + "-D5").exit_code, 1) << "characters 253 to 255 count";
    EXPECT_EQ(answer(padding + "   -D5").exit_code, 0) << "characters from 256 on are dropped";
    EXPECT_EQ(answer(padding + "   -D5\n-D5").exit_code, 1) << "the next line is the next answer";
}

TEST(Programs, QuestionMarkShowsUsageAndGoesOn)
{
    ProgramResult r = run_program({.args = {"-?", "-D5"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("This is quill 5.58", 0), 0u) << r.err;
    size_t usage = r.err.find("     Usage: quill [options] filename[.dvi]\n");
    size_t fatal = r.err.find("quill: ! Bad dpi parameter (-D).\n");
    ASSERT_NE(usage, std::string::npos) << r.err;
    EXPECT_GT(fatal, usage) << r.err;
}

// While the PostScript goes to the standard output, the notes the program
// writes there otherwise (a printer file's new papers, the options prompt, a
// font that is not there) go to the error stream, wherever among the options
// the output is chosen: the output begins with "%!".
TEST(Programs, NotesLeaveTheStandardOutputToThePostScript)
{
    const std::string postscript = "%!PS-Adobe-2.0\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string config;      // config.ps
        std::string printer;     // the PRINTER variable
        std::string answers;     // to the options prompt
        std::string out_begins;  // the standard output begins so
        std::string note;        // the error stream holds it
    } cases[] = {
        {"-P before -f", {"-P", "lj", "-f", "doc"}, "@ letter 8.5in 11in\n", "", "", postscript, "Got a new papersize\n"},
        {"-f before -P", {"-f", "-P", "lj", "doc"}, "@ letter 8.5in 11in\n", "", "", postscript, "Got a new papersize\n"},
        {"F line and PRINTER", {"doc"}, "F\n@ letter 8.5in 11in\n", "lj", "", postscript, "Got a new papersize\n"},
        {"prompt", {"-f", "--", "doc"}, "", "", "-q\n\n", postscript, "Options: "},
        {"prompt, then -f", {"--", "doc"}, "", "", "-f\n\n", "Options: " + postscript, "Options: "},
        {"missing font", {"-f", "font"}, "", "", "", "", "Font number 5 not found\n"},
        // A file output leaves the notes where they were.
        {"file output", {"-P", "lj", "doc"}, "@ letter 8.5in 11in\n", "", "", "Got a new papersize\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("doc.dvi", blank_page_dvi());
        dir.write("font.dvi", DviWriter().preamble().bop(1).fnt(5).set('A').eop().postamble().bytes());
        dir.write("config.ps", c.config);
        dir.write("lj.cfg", "@ a4 210mm 297mm\n");
        ProgramRun run{.args = c.args,
                       .directory = dir.path,
                       .env = {{"TEXCONFIG", dir.path.string()}, {"HOME", dir.path.string()}, {"PRINTER", c.printer}}};
        if (!c.answers.empty()) {
            run.stdin_text = c.answers;
            run.stdin_pipe = true;
        }
        ProgramResult r = run_program(run);
        EXPECT_EQ(r.out.substr(0, c.out_begins.size()), c.out_begins) << r.out.substr(0, 200);
        if (c.out_begins.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    }
}
