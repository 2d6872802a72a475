// Fonts made on the fly: the lmodern example printed with -V, its fonts as
// bitmaps that the built-in font command (MakeTeXP and quill-mkpk) makes
// from the Type 1 outlines into the per-user cache, against the same
// document printed with the outlines themselves as resident fonts; the
// second run makes nothing. Bad fonts leave nothing in the cache and quill
// goes on with its last-resort sizes. An installed quill makes its fonts
// without writing into the installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/dvi_writer.h"
#include "support/lmodern.h"
#include "support/pk_writer.h"
#include "support/programs.h"
#include "support/renderer_compare.h"
#include "support/tfm_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";

// What a directory holds: each file's name (below the directory), size and
// time of change.
using Listing = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

Listing listing(const fs::path& directory)
{
    Listing files;
    if (!fs::exists(directory))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), directory).string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The example document, printed in a directory of its own with the
// lmodern files found along the path variables.
ProgramResult print_example(const fs::path& work, const fs::path& cache, const std::vector<std::string>& options,
                            const std::string& output, const std::string& program = "quill")
{
    ProgramRun run{.program = program};
    run.args = {"-P", "lmodern"};
    run.args.insert(run.args.end(), options.begin(), options.end());
    run.args.insert(run.args.end(), {"-o", (work / output).string(), (examples / "tour.dvi").string()});
    run.directory = work;
    run.env = {{"TEXCONFIG", examples.string() + ";"},
               {"TEXINPUTS", examples.string() + ";"},
               {"TEXFONTS", lmodern_directory("tfm").string()},
               {"QUILLHEADERS", lmodern_directory("enc").string() + ";" + lmodern_directory("type1").string() + ";"},
               {"XDG_CACHE_HOME", cache.string()}};
    if (program[0] == '/')
        run.system_program = true;
    return run_program(run);
}

} // namespace

TEST(FontsMadeOnTheFly, TheExamplePrintsAsWithTheOutlines)
{
    ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
    TempDir work;
    const fs::path cache = work.path / "cache";
    const fs::path made = cache / "quill" / "pk";

    ProgramResult first = print_example(work.path, cache, {"-V"}, "bitmaps.ps");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const Listing fonts = listing(made);
    EXPECT_GE(fonts.size(), 5u) << first.err;
    EXPECT_EQ(count_of(first.err, "\n- MakeTeXP "), static_cast<int>(fonts.size())) << first.err;
    EXPECT_EQ(first.err.find("not found"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find("quill-mkpk:"), std::string::npos) << first.err;
    EXPECT_EQ(read_file(work.path / "bitmaps.ps").find("LMRoman10-Regular"), std::string::npos)
        << "no outline font is used";

    // The second run finds every font in the cache.
    ProgramResult second = print_example(work.path, cache, {"-V"}, "again.ps");
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.err.find("- MakeTeXP"), std::string::npos) << second.err;
    EXPECT_EQ(listing(made), fonts) << "nothing made again";

    ProgramResult outlines = print_example(work.path, cache, {}, "outlines.ps");
    ASSERT_EQ(outlines.exit_code, 0) << outlines.err;
    EXPECT_NE(read_file(work.path / "outlines.ps").find("LMRoman10-Regular"), std::string::npos);

    // With a tolerance of one pixel the two agree to within a few pixels of
    // ink: measured 1.0000 of the ink of each page and 0.9956 for the worst
    // mark (at 600 dpi). Moved by two pixels, our pages fall to 0.91 to 0.95
    // of the ink and 0.72 for the worst mark.
    constexpr int dpi = 600;
    constexpr double min_page_score = 0.995, min_mark_score = 0.97;
    PageImages ours = render_postscript(work.path / "bitmaps.ps", dpi, 595.276, 841.89);
    PageImages theirs = render_postscript(work.path / "outlines.ps", dpi, 595.276, 841.89);
    ASSERT_TRUE(ours.ok()) << ours.log;
    ASSERT_TRUE(theirs.ok()) << theirs.log;
    ASSERT_EQ(ours.pages.size(), theirs.pages.size());
    for (size_t n = 0; n < ours.pages.size(); ++n) {
        SCOPED_TRACE("page " + std::to_string(n + 1));
        const long min_mark_ink = (dpi / 100) * (dpi / 100);
        Agreement a = compare_pages(ours.pages[n], theirs.pages[n], 1, min_mark_ink);
        EXPECT_GE(a.page_score(), min_page_score) << a.describe();
        EXPECT_GE(a.worst_mark, min_mark_score) << a.describe();

        InkMask moved = ours.pages[n];
        for (int y = 0; y < moved.height; ++y)
            for (int x = moved.width - 1; x >= 0; --x)
                moved.ink[static_cast<size_t>(y) * moved.width + x] = ours.pages[n].at(x - 2, y);
        Agreement off = compare_pages(moved, theirs.pages[n], 1, min_mark_ink);
        EXPECT_LT(off.page_score(), min_page_score) << off.describe();
        EXPECT_LT(off.worst_mark, min_mark_score) << off.describe();
    }
}

// A cache whose name holds "%" (a format letter of the PK path) or ";"
// (which ends a path element) is still where the PK search looks: the
// fonts made by the first run are found by the second, which makes none.
TEST(FontsMadeOnTheFly, TheCacheIsFoundWhateverItsName)
{
    for (const char* name : {"pct%cache", "semi;cache", "both%d;x"}) {
        SCOPED_TRACE(name);
        TempDir work;
        const fs::path cache = work.path / name;
        ProgramResult first = print_example(work.path, cache, {"-V"}, "first.ps");
        ASSERT_EQ(first.exit_code, 0) << first.err;
        const Listing fonts = listing(cache / "quill" / "pk");
        EXPECT_GE(fonts.size(), 5u) << first.err;
        EXPECT_EQ(count_of(first.err, "\n- MakeTeXP "), static_cast<int>(fonts.size())) << first.err;
        EXPECT_EQ(first.err.find("not found"), std::string::npos) << first.err;
        ProgramResult second = print_example(work.path, cache, {"-V"}, "second.ps");
        ASSERT_EQ(second.exit_code, 0) << second.err;
        EXPECT_EQ(second.err.find("- MakeTeXP"), std::string::npos) << second.err;
        EXPECT_EQ(listing(cache / "quill" / "pk"), fonts) << "nothing made again";
        EXPECT_EQ(second.err.find("not found"), std::string::npos) << second.err;
    }
}

// Fonts that cannot be made: an outline that FreeType refuses, names full
// of shell syntax, a font without metrics. Each is reported, nothing lands
// in the cache, no name changes what the shell runs, and quill goes on
// with its last-resort size or leaves the characters blank.
TEST(FontsMadeOnTheFly, BadFontsLeaveNothingInTheCache)
{
    TempDir work;
    const fs::path cache = work.path / "cache";
    work.write("bad.pfb", "not a font at all");
    work.write("fonts.map", "ec-lmr10 LMRoman10-Regular \"enclmec ReEncodeFont\" <lm-ec.enc <bad.pfb\n");
    work.write("test.cfg", "p +fonts.map\nR 300\nD 600\n");
    PkWriter pk;
    pk.character({.code = 'A', .glyph = Glyph({"###", "#.#", "###"}), .voff = 2, .tfm_width = 1 << 19, .dx = 20});
    work.write("ec-lmr10.300pk", pk.bytes());
    work.write("cmr10.tfm", TfmWriter().character('A', 1 << 19).bytes());
    const std::vector<std::string> names = {"ec-lmr10", "x;touch pwned", "$(touch${IFS}pwned)", "nosuch10"};
    DviWriter dvi;
    dvi.preamble().bop(1);
    for (size_t i = 0; i < names.size(); ++i)
        dvi.fnt_def(static_cast<int32_t>(i), names[i], 10 << 16).fnt(static_cast<int32_t>(i)).set("A");
    dvi.eop().postamble();
    work.write("doc.dvi", dvi.bytes());

    ProgramRun run{.args = {"-V", "-Ptest", "doc.dvi"}, .directory = work.path};
    run.env = {{"TEXCONFIG", work.path.string() + ";"},
               {"TEXPKS", work.path.string() + ";"},
               {"TEXFONTS", work.path.string() + ";" + lmodern_directory("tfm").string()},
               {"QUILLHEADERS", work.path.string() + ";" + lmodern_directory("enc").string() + ";" +
                                    lmodern_directory("type1").string() + ";"},
               {"XDG_CACHE_HOME", cache.string()},
               {"HOME", work.path.string()},
               {"PRINTER", ""}};
    ProgramResult r = run_program(run);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& expected : {
             "- MakeTeXP ec-lmr10 600 600  1.000000000\n"
             "quill-mkpk: ! FreeType can't read " + work.path.string() + "/bad.pfb: ",
             std::string("quill: Font ec-lmr10.300pk at 600 dpi not found; scaling 300 instead.\n"),
             std::string("quill: Font name x;touch pwned is not plain (letters, digits, - _ . + and not first "
                         ". or -); no font made\n"),
             std::string("quill: Font name $(touch${IFS}pwned) is not plain (letters, digits, - _ . + and not "
                         "first . or -); no font made\n"),
             std::string("- MakeTeXP nosuch10 600 600  1.000000000\n"
                         "quill-mkpk: ! TFM file nosuch10.tfm not found along the TFM path\n"),
             std::string("quill: Font nosuch10.600pk not found, characters will be left blank.\n"),
         })
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\nin\n" << r.err;
    EXPECT_FALSE(fs::exists(work.path / "pwned"));
    EXPECT_TRUE(listing(cache).empty());
    EXPECT_TRUE(fs::exists(work.path / "doc.ps"));
}

// An installed quill runs the MakeTeXP and quill-mkpk installed beside it,
// which write into the user's cache and never into the installation.
TEST(FontsMadeOnTheFly, AnInstalledQuillWritesOnlyIntoTheCache)
{
    TempDir prefix, work;
    ProgramResult install = run_program({.program = "cmake",
                                         .system_program = true,
                                         .args = {"--install", QUILL_BINARY_DIR, "--prefix", prefix.path.string()}});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    for (const char* program : {"quill", "quill-mkpk", "MakeTeXP"})
        EXPECT_TRUE((fs::status(prefix.path / "bin" / program).permissions() & fs::perms::owner_exec) !=
                    fs::perms::none)
            << program;
    // The installation made read-only (which holds for a user other than
    // its owner).
    for (const auto& entry : fs::recursive_directory_iterator(prefix.path))
        fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    const Listing installed = listing(prefix.path);

    const fs::path cache = work.path / "cache";
    ProgramResult r = print_example(work.path, cache, {"-V"}, "installed.ps", (prefix.path / "bin" / "quill").string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("- MakeTeXP"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
    EXPECT_FALSE(listing(cache).empty());
    EXPECT_EQ(listing(prefix.path), installed);
    for (const auto& entry : fs::recursive_directory_iterator(prefix.path))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
}
