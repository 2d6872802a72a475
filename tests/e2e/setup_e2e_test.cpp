// quill-setup: the block it owns in ~/quill.ini and the lines of the user
// around it; the same file from a second run; and the path elements that
// reach fonts laid out deeper than quill's subdirectory search, which
// quill then finds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/pk_writer.h"
#include "support/programs.h"
#include "support/vf_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string begin_line = "% quill-setup: begin";
const std::string end_line = "% quill-setup: end\n";

// Runs a program of the build tree with nothing in the environment but
// PATH, HOME and the font cache inside HOME, so that no TeX variable of
// the machine running the tests comes in.
ProgramResult run_in_home(const fs::path& home, const std::string& program, const std::vector<std::string>& args,
                          const fs::path& directory = {}, const std::vector<std::string>& variables = {})
{
    const char* path = std::getenv("PATH");
    ProgramRun run{.program = "env", .system_program = true};
    run.args = {"-i", std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=" + home.string(),
                "XDG_CACHE_HOME=" + (home / ".cache").string()};
    run.args.insert(run.args.end(), variables.begin(), variables.end());
    run.args.push_back(binary_path(program));
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = directory.empty() ? home : directory;
    return run_program(run);
}

ProgramResult setup(const fs::path& home, const std::vector<std::string>& args = {})
{
    return run_in_home(home, "quill-setup", args);
}

// The file without quill-setup's block.
std::string outside_the_block(const std::string& text)
{
    const size_t begin = text.find(begin_line);
    const size_t end = text.find(end_line);
    if (begin == std::string::npos || end == std::string::npos)
        return text;
    return text.substr(0, begin) + text.substr(end + end_line.size());
}

std::string the_block(const std::string& text)
{
    const size_t begin = text.find(begin_line);
    const size_t end = text.find(end_line);
    if (begin == std::string::npos || end == std::string::npos)
        return "";
    return text.substr(begin, end + end_line.size() - begin);
}

// quill reads the file without a configuration error.
void expect_quill_reads(const fs::path& home)
{
    TempDir work;
    work.write("blank.dvi", blank_page_dvi());
    ProgramResult r = run_in_home(home, "quill", {"-q", "blank"}, work.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

} // namespace

TEST(QuillSetup, RunTwiceGivesTheSameFile)
{
    TempDir home;
    ProgramResult first = setup(home.path);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.out.find("quill-setup: wrote " + (home.path / "quill.ini").string()), std::string::npos)
        << first.out;
    const std::string written = read_file(home.path / "quill.ini");
    EXPECT_EQ(written.rfind(begin_line, 0), 0u) << written;
    EXPECT_EQ(outside_the_block(written), "");
    const auto time = fs::last_write_time(home.path / "quill.ini");

    ProgramResult second = setup(home.path);
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.out.find("is up to date; nothing written"), std::string::npos) << second.out;
    EXPECT_EQ(read_file(home.path / "quill.ini"), written);
    EXPECT_EQ(fs::last_write_time(home.path / "quill.ini"), time);
    expect_quill_reads(home.path);
}

// A file the user wrote: every line outside the block stays as it was, in
// its place; what the user changed inside the block is replaced; a second
// run changes nothing.
TEST(QuillSetup, KeepsTheUsersLines)
{
    const std::string mine = "% my printer\nD 600\nm 8000000\n";
    const std::string after = "% my own fonts come first\nT /my/fonts;\n";
    const struct {
        const char* name;
        std::string text;
        std::string kept;   // the file outside the block afterwards
        bool block_between; // the block stands between `mine` and `after`
    } cases[] = {
        {"lines of the user only", mine, mine, false},
        {"a last line without its newline", "% my printer\nD 600", "% my printer\nD 600\n", false},
        {"a block between the user's lines, edited by hand",
         mine + begin_line + " (old)\nT /stale/fonts\n" + end_line + after, mine + after, true},
        {"an empty file", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        home.write("quill.ini", c.text);
        ProgramResult r = setup(home.path);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string text = read_file(home.path / "quill.ini");
        EXPECT_EQ(outside_the_block(text), c.kept) << text;
        EXPECT_EQ(text.find("/stale/fonts"), std::string::npos) << text;
        const std::string block = the_block(text);
        ASSERT_NE(block, "") << text;
        if (c.block_between)
            EXPECT_EQ(text, mine + block + after);
        else
            EXPECT_EQ(text, c.kept + block);
        ProgramResult again = setup(home.path);
        ASSERT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(read_file(home.path / "quill.ini"), text);
        expect_quill_reads(home.path);
    }
}

// A block whose begin and end lines do not pair up is the user's doing:
// the file is left alone and the run fails with a message.
TEST(QuillSetup, LeavesADamagedFileAlone)
{
    const std::string cases[] = {
        "D 600\n" + begin_line + "\nT /x\n",
        "D 600\n" + end_line,
        begin_line + "\n" + end_line + begin_line + "\n" + end_line,
        begin_line + "\n" + begin_line + "\n" + end_line,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TempDir home;
        home.write("quill.ini", text);
        ProgramResult r = setup(home.path);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(home.path / "quill.ini"), text);
        EXPECT_EQ(std::distance(fs::directory_iterator(home.path), fs::directory_iterator()), 1)
            << "no file left behind";
    }
}

// The file keeps its permissions and stays where a link points; a dry run
// writes nothing; a directory in the file's place and a bad option are
// refused.
TEST(QuillSetup, WritesWhereTheFileIsAndAsItWas)
{
    TempDir home;
    home.write("dotfiles/quill.ini", "D 600\n");
    fs::permissions(home.path / "dotfiles" / "quill.ini", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("dotfiles/quill.ini", home.path / "quill.ini");

    ProgramResult dry = setup(home.path, {"-n"});
    ASSERT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_NE(dry.out.find(begin_line), std::string::npos) << dry.out;
    EXPECT_EQ(read_file(home.path / "dotfiles" / "quill.ini"), "D 600\n");

    ProgramResult r = setup(home.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(home.path / "quill.ini"));
    const std::string text = read_file(home.path / "dotfiles" / "quill.ini");
    EXPECT_EQ(text.rfind("D 600\n" + begin_line, 0), 0u) << text;
    EXPECT_EQ(fs::status(home.path / "dotfiles" / "quill.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    TempDir odd_home;
    fs::create_directory(odd_home.path / "quill.ini");
    ProgramResult directory = setup(odd_home.path);
    EXPECT_EQ(directory.exit_code, 1);
    EXPECT_NE(directory.err.find("is not a plain file; nothing written"), std::string::npos) << directory.err;

    ProgramResult bad = setup(home.path, {"--frobnicate"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("Usage: quill-setup"), std::string::npos) << bad.err;
}

// TeX trees put their fonts two and more levels below the directory of
// their kind. The paths name the parents of the directories that hold the
// files, with "!", or build the names of dpi300/font.pk layouts with format
// letters; quill finds every font through them. Names that a path cannot
// carry are left out and reported, and so are maps of other kinds.
TEST(QuillSetup, ReachesFontsLaidOutDeeperThanTheSearch)
{
    TempDir home, tree;
    const std::string root = tree.path.string();
    const std::vector<PkChar> chars = sample_characters(300);
    PkWriter pk;
    for (const PkChar& c : chars)
        pk.character(c);
    tree.write("fonts/pk/ljfour/public/samplea/dpi300/samplea.pk", pk.bytes());
    tree.write("fonts/pk/modeless/public/sampleb/sampleb.300pk", pk.bytes());
    tree.write("fonts/pk/100%/c/samplec.300pk", pk.bytes());
    home.write("texmf/fonts/pk/x/y/sampled.300pk", pk.bytes());
    VfWriter vf;
    vf.font_def({.number = 0, .name = "samplea"});
    vf.character({.code = 'B', .tfm_width = sample_character(chars, 'A').tfm_width,
                  .commands = DviWriter().set('A').bytes()});
    tree.write("fonts/vf/public/v/samplev.vf", vf.bytes());
    // Files that only need to be there.
    for (const char* file : {"fonts/tfm/flat.tfm", "fonts/tfm/a/b/c/deep.tfm", "fonts/tfm/odd dir/x/odd.tfm",
                             "fonts/vf/semi;colon/x/odd.vf", "fonts/type1/public/t/t.pfb", "fonts/enc/e/t.enc"})
        tree.write(file, "");
    tree.write("fonts/map/m/fonts.map", "% a map\nsamplet SampleT \"1 ExtendFont\" <t.enc <t.pfb\n");
    tree.write("fonts/map/names/names.map", "samplet SampleT\n");
    tree.write("fonts/map/m/with blank.map", "samplet SampleT <t.pfb\n");

    ProgramResult r = setup(home.path, {"--tree", root});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string block = the_block(read_file(home.path / "quill.ini"));
    // The tree given comes first, then the user's own; within a tree the
    // elements are sorted, the format-letter ones last.
    for (const std::string& element : {
             ";" + root + "/fonts/pk/100%%!/%f.%dpk;" + root + "/fonts/pk/modeless/public!;" + root +
                 "/fonts/pk/ljfour/public/samplea/dpi%d/%f.pk;~/texmf/fonts/pk/x!",
             ";" + root + "/fonts/tfm!;" + root + "/fonts/tfm/a/b!",
             ";" + root + "/fonts/vf/public!",
             ";" + root + "/fonts/type1/public!;" + root + "/fonts/enc!",
             "\np +" + root + "/fonts/map/m/fonts.map\n",
         })
        EXPECT_NE(block.find(element), std::string::npos) << element << "\n" << block;
    for (const std::string left_out : {"odd dir", "semi;colon", "names.map", "with blank.map"}) {
        EXPECT_EQ(block.find(left_out), std::string::npos) << left_out << "\n" << block;
        EXPECT_NE(r.out.find(left_out), std::string::npos) << left_out << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("not a map of PostScript fonts, left out: " + root + "/fonts/map/names/names.map"),
              std::string::npos)
        << r.out;

    // One 'A' of each PK font and a 'B' of the virtual font (an 'A' of
    // samplea), an inch apart.
    const char* fonts[] = {"samplea", "sampleb", "samplec", "sampled", "samplev"};
    const int32_t inch = static_cast<int32_t>(72.27 * 65536);
    DviWriter dvi;
    dvi.preamble().bop(1);
    for (int n = 0; n < 5; ++n)
        dvi.fnt_def(n, fonts[n], 10 << 16);
    PageGeometry g = PageGeometry::tex(300, 300);
    PageMarks marks;
    for (int n = 0; n < 5; ++n) {
        dvi.push().right(n * inch).down(inch).fnt(n).set(n == 4 ? 'B' : 'A').pop();
        marks.glyph(sample_character(chars, 'A'), g.h(n * inch), g.v(inch));
    }
    dvi.eop().postamble();
    TempDir work;
    work.write("fonts.dvi", dvi.bytes());
    ProgramResult quill = run_in_home(home.path, "quill", {"-q", "fonts"}, work.path);
    ASSERT_EQ(quill.exit_code, 0) << quill.err;
    EXPECT_EQ(quill.err, "") << "every font found, none made";
    Rendering page = render_pbm(work.path / "fonts.ps", 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 1u);
    expect_marks(page.pages[0], marks, portrait_device(300, 300));
}

// The header files that packages ask for lie in the TeX tree, outside its
// fonts: quill-setup puts their directories on the header path after
// quill's own, so a document's header= special finds them, while quill's
// own prologues win over the tree's files of the same names.
TEST(QuillSetup, HeaderFilesOfTheTree)
{
    TempDir home, tree;
    const std::string root = tree.path.string();
    tree.write("fonts/tfm/public/a/a.tfm", "");
    tree.write("ps/pkg/pkg.pro", "%!\n/pkg-loaded true def\n");
    for (const char* ours : {"tex.pro", "special.pro"})
        tree.write(std::string("ps/base/") + ours, "%!\nnot quill's own prologue\n");
    ProgramResult r = setup(home.path, {"--tree", root});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string block = the_block(read_file(home.path / "quill.ini"));
    EXPECT_NE(block.find("\nH ;" + root + "/ps!"), std::string::npos) << block;

    DviWriter dvi;
    dvi.preamble().bop(1).special("header=pkg.pro");
    dvi.push().down(72 << 16).special("\" pkg-loaded { 0 0 72 36 rectfill } if").pop();
    dvi.eop().postamble();
    TempDir work;
    work.write("doc.dvi", dvi.bytes());
    ProgramResult quill = run_in_home(home.path, "quill", {"-q", "doc"}, work.path);
    ASSERT_EQ(quill.exit_code, 0) << quill.err;
    const std::string ps = read_file(work.path / "doc.ps");
    EXPECT_NE(ps.find("/pkg-loaded true def"), std::string::npos) << ps.substr(ps.find("pkg.pro") == std::string::npos ? 0 : ps.find("pkg.pro"), 300);
    EXPECT_EQ(ps.find("not quill's own"), std::string::npos) << "quill's own prologues come first";
    Rendering page = render_pbm(work.path / "doc.ps", 72, 72, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 1u);
    EXPECT_GE(page.pages[0].count_black(), 71L * 35) << "the header's definition is there";
    EXPECT_LE(page.pages[0].count_black(), 74L * 38);
}

// Only absolute directories that exist reach the file: quill reads it from
// any directory, and reads "~name" as an error. A relative --tree is taken
// from the directory quill-setup runs in; a variable's relative, missing or
// "~name" directory is reported and left out.
TEST(QuillSetup, WritesOnlyAbsoluteDirectories)
{
    TempDir home, work;
    work.write("rel/fonts/tfm/x/a.tfm", "");
    work.write("given/fonts/tfm/x/b.tfm", "");
    work.write("var/fonts/tfm/x/c.tfm", "");
    const std::string root = work.path.string();
    ProgramResult r = run_in_home(home.path, "quill-setup", {"--tree", "given"}, work.path,
                                  {"TEXMFHOME=~evil:rel:" + root + "/none:" + root + "/var"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string block = the_block(read_file(home.path / "quill.ini"));
    EXPECT_NE(block.find("\nT ;" + root + "/given/fonts/tfm!;" + root + "/var/fonts/tfm!"), std::string::npos)
        << block;
    for (const char* refused : {"~evil", "rel", "/none"})
        EXPECT_EQ(block.find(refused), std::string::npos) << refused << "\n" << block;
    const std::vector<std::string> reports = {std::string("not an absolute directory, left out: ~evil (from TEXMFHOME)"),
                                      "not an absolute directory, left out: rel (from TEXMFHOME)",
                                      "no such directory, left out: " + root + "/none (from TEXMFHOME)"};
    for (const std::string& report : reports)
        EXPECT_NE(r.out.find(report), std::string::npos) << report << "\n" << r.out;
    expect_quill_reads(home.path);
}
