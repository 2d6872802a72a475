// Missing fonts as a user meets them: the job file of -pj and the question
// after the section scan (exit code 8 to stop), and the PK search finding the
// font that the font-generation command made.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/programs.h"
#include "support/tfm_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string question = "Exit to make missing fonts now (y/n)? ";

// One page with the character A of cmr10, whose TFM file is there and
// whose PK file is not.
struct MissingFontDocument {
    DocumentFiles files;
    std::vector<PkChar> chars = sample_characters(300);

    MissingFontDocument()
    {
        DviWriter dvi;
        dvi.preamble().bop(1).fnt_def(0, "cmr10", 10 << 16).fnt(0).set("A").eop().postamble();
        files.dir.write("doc.dvi", dvi.bytes());
        TfmWriter tfm;
        tfm.character('A', sample_character(chars, 'A').tfm_width);
        files.dir.write("cmr10.tfm", tfm.bytes());
    }

    ProgramResult run(const std::vector<std::string>& args, const std::string& answer = "",
                      std::map<std::string, std::string> env = {}) const
    {
        env.insert({{"TEXPKS", files.dir.path.string()},
                    {"TEXFONTS", files.dir.path.string()},
                    {"TEXCONFIG", files.dir.path.string()},
                    {"HOME", files.dir.path.string()},
                    {"PRINTER", ""}});
        return run_program({.args = args,
                            .directory = files.dir.path,
                            .env = env,
                            .stdin_text = answer,
                            .stdin_pipe = true});
    }

    fs::path path(const char* name) const { return files.dir.path / name; }
};

} // namespace

TEST(FontMaking, TheJobFileAndTheQuestion)
{
    const struct {
        std::vector<std::string> args;
        std::string answer;
        int exit_code;
        bool question_on_stdout;
        bool document_written;
    } cases[] = {
        {{"-q", "-pj", "fonts.job", "doc"}, "y\n", 8, true, false},
        {{"-q", "-pj", "fonts.job", "doc"}, "Yes\n", 8, true, false},
        {{"-q", "-pj", "fonts.job", "doc"}, "n\n", 0, true, true},
        {{"-q", "-pj", "fonts.job", "doc"}, "", 0, true, true},
        {{"-q", "-pjfonts.job", "doc"}, " y\n", 0, true, true},
        // In filter mode the PostScript goes to standard output: the
        // question goes to the error stream instead.
        {{"-q", "-f", "-pj", "fonts.job", "doc"}, "y\n", 8, false, false},
        {{"-q", "-f", "-pj", "fonts.job", "doc"}, "n\n", 0, false, false},
    };
    for (const auto& c : cases) {
        MissingFontDocument doc;
        ProgramResult r = doc.run(c.args, c.answer);
        const std::string what = c.args.back() + " answered <" + c.answer + ">";
        EXPECT_EQ(r.exit_code, c.exit_code) << what << r.err;
        // The output directory comes from the first entry of the PK path.
        EXPECT_EQ(read_file(doc.path("fonts.job")), "input[pintox];\n{\ndriver=quill;\nmode=default[300];\n"
                                                     "output=pk[" + doc.files.dir.path.string() + "];\n"
                                                     "{font=cmr10; mag=1.000000;}\n}\n")
            << what;
        EXPECT_NE(r.err.find("Appending {font=cmr10; mag=1.000000;} to fonts.job\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("- command"), std::string::npos) << "nothing is run: " << r.err;
        if (c.question_on_stdout) {
            EXPECT_EQ(r.out, question) << what;
        } else {
            EXPECT_NE(r.err.find(question), std::string::npos) << what << r.err;
            EXPECT_EQ(r.out.find(question), std::string::npos) << what;
            EXPECT_EQ(r.out.rfind("%!PS", 0) == 0, c.exit_code == 0) << "the PostScript alone";
        }
        EXPECT_EQ(fs::exists(doc.path("doc.ps")), c.document_written) << what;
        if (c.exit_code == 0) {
            EXPECT_NE(r.err.find("Font cmr10.300pk not found, characters will be left blank."), std::string::npos);
        }
    }
}

// In filter mode the DVI file is standard input: the question is asked on
// the error stream, no answer is read, and the conversion goes on.
TEST(FontMaking, FilterModeAsksButReadsNoAnswer)
{
    MissingFontDocument doc;
    ProgramResult r = run_program({.args = {"-q", "-f", "-pj", "fonts.job"},
                                   .directory = doc.files.dir.path,
                                   .env = {{"TEXPKS", doc.files.dir.path.string()},
                                           {"TEXFONTS", doc.files.dir.path.string()},
                                           {"HOME", doc.files.dir.path.string()},
                                           {"PRINTER", ""}},
                                   .stdin_file = doc.path("doc.dvi").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(question), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("%!PS", 0), 0u) << r.out.substr(0, 100);
    EXPECT_NE(read_file(doc.path("fonts.job")).find("{font=cmr10; mag=1.000000;}\n}\n"), std::string::npos);
}

// After the command has run, the PK search looks once more and finds what
// it made; the next run finds the font at once and makes nothing.
TEST(FontMaking, TheSearchFindsWhatTheCommandMade)
{
    MissingFontDocument doc;
    PkWriter pk;
    pk.character(sample_character(doc.chars, 'A'));
    doc.files.dir.write("made.pk", pk.bytes());
    const std::map<std::string, std::string> env{{"MAKETEXPK", "cp made.pk %n.%dpk"}};

    ProgramResult first = doc.run({"doc"}, "", env);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.err.find("- cp made.pk cmr10.300pk\n"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find("not found"), std::string::npos) << first.err;
    Rendering page = render_pbm(doc.path("doc.ps"), 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 1u);
    EXPECT_EQ(page.pages[0].count_black(), 11) << "the glyph A";

    ProgramResult second = doc.run({"doc"}, "", env);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.err.find("- "), std::string::npos) << second.err;
}

// With -M the command is logged, not run, and the search does not look
// again: the font stays missing.
TEST(FontMaking, NoFontMakingLogsInsteadOfRunning)
{
    MissingFontDocument doc;
    PkWriter pk;
    pk.character(sample_character(doc.chars, 'A'));
    doc.files.dir.write("made.pk", pk.bytes());
    ProgramResult r = doc.run({"-M", "doc"}, "", {{"MAKETEXPK", "cp made.pk %n.%dpk"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("- cp made.pk cmr10.300pk\nAppending font creation commands to missfont.log\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Font cmr10.300pk not found"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(doc.path("cmr10.300pk")));
    EXPECT_EQ(read_file(doc.path("missfont.log")), "cp made.pk cmr10.300pk\n");
}
