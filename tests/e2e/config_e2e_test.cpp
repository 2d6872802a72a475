// Configuration as a user meets it: files, variables and the path trace.
#include <gtest/gtest.h>

#include "support/dvi_writer.h"
#include "support/programs.h"

namespace {

// Every variable the configuration reads, unset unless a test sets it.
std::map<std::string, std::string> clean_environment(const TempDir& dir)
{
    std::map<std::string, std::string> env;
    for (const char* name : configuration_variables)
        env[name] = "";
    // HOME points into the temporary directory, so the per-user home/quill.ini is the one searched
    // and its $(HOME) expands to this path, as in the fig path checked below.
    env["HOME"] = (dir.path / "home").string();
    return env;
}

} // namespace

TEST(Configuration, PathTraceShowsTheConfiguredPaths)
{
    TempDir dir;
    dir.write("doc.dvi", blank_page_dvi());
    // The CRLF endings must be tolerated; the leading ";" of the T line puts the default path
    // first ("c:\tarvo\tfm!;c:\myfonts"), the L line splits into "fli path c:\fli" (trailing
    // backslash dropped) and "fli names base;more", and m becomes swmem 250000.
    dir.write("conf/config.ps", "T ;c:\\myfonts\r\nL c:\\fli\\;base;more\r\nm 250000\r\n");
    dir.write("conf/lj.cfg", "H c:\\hdr;\n");
    dir.write("home/quill.ini", "S $(HOME)\\pics;\n");
    auto env = clean_environment(dir);
    // The trailing ";" appends the defaults, giving "conf;.;c:\tarvo\data\quill".
    env["TEXCONFIG"] = "conf;";
    env["TEXPKS"] = "c:\\pk\\%d;";
    // The cache directory, extended by /quill/pk, ends the pk path after the printer's own
    // entries.
    env["XDG_CACHE_HOME"] = "/cache";
    // -Plj makes the run read conf/lj.cfg, whose H line heads the header path.
    ProgramResult r = run_program({.args = {"-d", "2", "-Plj", "doc.dvi"}, .directory = dir.path, .env = env});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string home = (dir.path / "home").string();
    const std::string trace = "input file doc.dvi output file doc.ps swmem 250000\n"
                              "tfm path c:\\tarvo\\tfm!;c:\\myfonts\n"
                              "pk path c:\\pk\\%d;c:\\texfonts\\pixel.lj\\\\.;/cache/quill/pk\n"
                              "fig path " + home + "\\pics;.;.;c:\\tarvo\\data\\quill;c:\\tarvo\\texinput!\n"
                              "vf path c:\\texfonts\\vf\n"
                              "config path conf;.;c:\\tarvo\\data\\quill\n"
                              "header path c:\\hdr;.;c:\\tarvo\\data\\quill\n"
                              "fli path c:\\fli\n"
                              "fli names base;more\n";
    EXPECT_NE(r.err.find("This is quill 5.58"), std::string::npos);
    EXPECT_NE(r.err.find(trace), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("search: Trying to open conf\\config.ps\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("search: Trying to open " + home + "\\quill.ini\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("search: Trying to open conf\\lj.cfg\n"), std::string::npos) << r.err;
}

TEST(Configuration, FaultsInConfigurationEndTheRun)
{
    TempDir dir;
    dir.write("doc.dvi", blank_page_dvi());
    dir.write("config.ps", "% fine\nG no such letter\n");
    auto env = clean_environment(dir);
    ProgramResult r = run_program({.args = {"doc"}, .directory = dir.path, .env = env});
    EXPECT_EQ(r.exit_code, 1);
    // The one faulty line is echoed after the message; the "%" line before it passes as a comment.
    EXPECT_EQ(r.err, "quill: Error in config file:\nG no such letter\n");

    // An empty config.ps means the only fault left is the missing printer file.
    dir.write("config.ps", "");
    r = run_program({.args = {"-P", "nosuch", "doc"}, .directory = dir.path, .env = env});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! no such printer (can't find corresponding config file)\n");

    // A printer named by PRINTER whose file is missing is skipped, while the same name given with
    // -P ends the run.
    env["PRINTER"] = "nosuch";
    r = run_program({.args = {"-q", "doc"}, .directory = dir.path, .env = env});
    EXPECT_EQ(r.exit_code, 0) << "a missing PRINTER file is skipped";
    EXPECT_EQ(r.err, "");
}
