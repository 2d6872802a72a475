// Two conversions one after the other in one process give the same bytes
// as two fresh processes: nothing of the first run is left behind in the
// second. The documents touch most of the run state: a virtual font over
// two PK fonts, tpic, colour, a figure, literal PostScript, a paper-size
// special, and the options -a, -Z and -S 1 (a section per page). A fatal
// document first must not spoil the good one after it.
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/run_results.h"
#include "support/scoped.h"
#include "support/tfm_writer.h"
#include "support/vf_writer.h"

namespace {

constexpr int32_t pt = 65536;

const char* const figure =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%BoundingBox: 0 0 72 36\n"
    "% a comment line\n"
    "0 0 moveto 72 36 lineto stroke\n";

// Three pages in f, g and the virtual font v over both; specials of most
// families. The second document differs in its letters, specials and fonts.
std::string document_a()
{
    DviWriter dvi;
    dvi.preamble();
    dvi.bop(1).fnt_def(0, "f", 10 * pt).fnt_def(1, "v", 10 * pt).fnt(0).set("abc");
    dvi.special("color push Red").fnt(1).set("xy").special("color pop");
    dvi.special("pa 0 0").special("pa 1000 1000").special("fp").eop();
    dvi.bop(2).fnt(1).set("yx").down(20 * pt).special("psfile=fig.eps hscale=50 vscale=50");
    dvi.special("ps: 0 0 moveto").fnt(0).set("de").eop();
    dvi.bop(3).fnt_def(2, "g", 10 * pt).fnt(2).set("gh").special("papersize=5in,7in");
    dvi.special("background Yellow").special("\" newpath").eop();
    return dvi.postamble().bytes();
}

std::string document_b()
{
    DviWriter dvi;
    dvi.preamble();
    dvi.bop(7).fnt_def(3, "g", 10 * pt).fnt(3).set("pq").special("landscape").eop();
    dvi.bop(8).fnt_def(4, "v", 10 * pt).fnt(4).set("x").special("color Blue").special("ar 0 0 300 300 0 3.14");
    dvi.special("sh 0.5").special("pa 0 0").special("pa 500 0").special("pa 0 500").special("ip").eop();
    dvi.bop(9).fnt(3).set("z").special("psfile=fig.eps").eop();
    return dvi.postamble().bytes();
}

// A document that ends the run: a page with more pops than pushes.
std::string document_fatal()
{
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, "f", 10 * pt).fnt(0).set("ab").pop().eop();
    return dvi.postamble().bytes();
}

struct RunResult {
    int exit_code;
    std::string err;
    std::string ps;
};

class RunTwice : public QuillTest {
protected:
    DocumentFiles files;
    ScopedDirectory here{files.dir.path};
    ScopedEnv pks{"TEXPKS", files.dir.path.c_str()};
    ScopedEnv tfms{"TEXFONTS", files.dir.path.c_str()};
    ScopedEnv vfs{"VFFONTS", files.dir.path.c_str()};
    ScopedEnv texconfig{"TEXCONFIG", files.dir.path.c_str()};
    ScopedEnv home{"HOME", files.dir.path.c_str()};
    ScopedEnv printer{"PRINTER", nullptr};

    void SetUp() override
    {
        QuillTest::SetUp();
        files.write_font("f", 300, letters());
        files.write_font("g", 300, letters());
        VfWriter vf;
        vf.font_def({.number = 0, .name = "f"}).font_def({.number = 1, .name = "g"});
        vf.character({.code = 'x', .tfm_width = fix_word(0.5), .commands = DviWriter().set('a').fnt(1).set('b').bytes()});
        vf.character({.code = 'y', .tfm_width = fix_word(0.5), .commands = DviWriter().push().set('c').pop().bytes()});
        files.dir.write("v.vf", vf.bytes());
        files.dir.write("fig.eps", figure);
        files.dir.write("a.dvi", document_a());
        files.dir.write("b.dvi", document_b());
        files.dir.write("bad.dvi", document_fatal());
    }

    std::vector<std::string> words(const std::string& name) const
    {
        return {"-q", "-a", "-Z", "-S", "1", "-o", name + ".ps", name + ".dvi"};
    }

    // The document converted by a fresh quill process.
    RunResult fresh(const std::string& name) const
    {
        std::filesystem::remove(files.dir.path / (name + ".ps"));
        ProgramResult r = files.convert(words(name));
        return {r.exit_code, r.err, without_run_lines(read_file(files.dir.path / (name + ".ps")))};
    }

    // The document converted by run_quill inside this process, after
    // whatever ran in it before.
    RunResult in_process(const std::string& name) const
    {
        std::filesystem::remove(files.dir.path / (name + ".ps"));
        ::testing::internal::CaptureStdout();
        Outcome o = run_words(words(name));
        ::testing::internal::GetCapturedStdout();
        return {o.exit_code, o.err, without_run_lines(read_file(files.dir.path / (name + ".ps")))};
    }

    void expect_same(const std::vector<std::string>& order) const
    {
        for (const std::string& name : order) {
            RunResult alone = fresh(name);
            RunResult after = in_process(name);
            EXPECT_EQ(after.exit_code, alone.exit_code) << name;
            EXPECT_EQ(after.err, alone.err) << name;
            EXPECT_TRUE(after.ps == alone.ps) << name << ": the PostScript differs";
        }
    }
};

} // namespace

TEST_F(RunTwice, TwoDocumentsInEitherOrder)
{
    RunResult a = fresh("a");
    ASSERT_EQ(a.exit_code, 0) << a.err;
    ASSERT_NE(a.ps.find("Red"), std::string::npos);
    ASSERT_NE(a.ps.find("0 0 moveto"), std::string::npos);
    RunResult b = fresh("b");
    ASSERT_EQ(b.exit_code, 0) << b.err;
    expect_same({"a", "b"});
    expect_same({"b", "a"});
}

TEST_F(RunTwice, AFatalDocumentFirst)
{
    RunResult bad = fresh("bad");
    ASSERT_EQ(bad.exit_code, 1);
    expect_same({"bad", "a", "bad", "b"});
}
