// quill as a user meets it: installed into a prefix of its own, set up by
// quill-setup in a home directory of its own, with no environment but PATH
// and HOME. A groff document in the machine's lmodern fonts prints them as
// resident outline fonts through the machine's own maps; a font that has
// only a TFM file and an outline in the user's TeX tree prints as bitmaps
// that the font maker makes. The manual pages render without warnings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/lmodern.h"
#include "support/programs.h"
#include "support/tfm_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";

ProgramResult install_into(const fs::path& prefix)
{
    return run_program({.program = "cmake",
                         .system_program = true,
                         .args = {"--install", QUILL_BINARY_DIR, "--prefix", prefix.string()}});
}

// Runs a program with nothing in the environment but PATH (the
// installation's bin/ first), HOME, and the font cache inside HOME.
ProgramResult run_as_user(const fs::path& bin, const fs::path& home, const std::string& program,
                          const std::vector<std::string>& args, const fs::path& directory)
{
    const char* path = std::getenv("PATH");
    ProgramRun run{.program = "env", .system_program = true};
    run.args = {"-i", "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"), "HOME=" + home.string(),
                "XDG_CACHE_HOME=" + (home / ".cache").string(), program};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = directory;
    return run_program(run);
}

// The characters of the test lines: letters and digits, each with enough
// ink to be seen at 300 dpi, in both the T1 encoding of the groff fonts and
// the built-in encoding of a Type 1 font.
const std::string grid_characters = "AGMQWZabgkqwz05";
constexpr int dpi = 300;
constexpr double cell_inches = 0.4;   // each character starts a cell this wide
constexpr int cell = static_cast<int>(cell_inches * dpi);

// The bands of rows that hold ink, separated by more than `gap` blank rows.
std::vector<std::pair<int, int>> ink_bands(const Bitmap& page, int gap)
{
    std::vector<std::pair<int, int>> bands;
    int blank = gap + 1;
    for (int y = 0; y < page.height; ++y) {
        if (page.count_black(0, y, page.width, y + 1) == 0) {
            ++blank;
            continue;
        }
        if (blank > gap)
            bands.push_back({y, y});
        bands.back().second = y;
        blank = 0;
    }
    return bands;
}

// Every line of the page holds every character of the grid: the cell of
// each has ink (the characters of 10 points cover 69 to 435 pixels at 300
// dpi; a missing one none), and nothing lies outside the cells.
void expect_every_character(const Bitmap& page, int lines, int first_column)
{
    const auto bands = ink_bands(page, dpi / 10);
    ASSERT_EQ(bands.size(), static_cast<size_t>(lines));
    const int cells = static_cast<int>(grid_characters.size());
    long inside = 0;
    for (size_t line = 0; line < bands.size(); ++line)
        for (int n = 0; n < cells; ++n) {
            const int x0 = first_column + n * cell;
            const long ink = page.count_black(x0, bands[line].first, x0 + cell, bands[line].second + 1);
            EXPECT_GT(ink, 30) << "line " << line + 1 << ", character " << grid_characters[n];
            inside += ink;
        }
    EXPECT_EQ(inside, page.count_black()) << "ink outside the cells";
}

// Every font that the file names in its %%DocumentFonts: comment and that
// a printer may lack is carried by the file: the section that defines it
// holds the font program (its eexec part), not an empty section.
void expect_fonts_carried(const std::string& ps)
{
    std::vector<std::string> fonts;
    for (size_t at = ps.find("%%DocumentFonts:"); at != std::string::npos && at < ps.find("%%EndComments");) {
        const size_t end = ps.find('\n', at);
        std::istringstream words(ps.substr(at, end - at));
        std::string word;
        words >> word;   // the comment's own name, or "%%+"
        while (words >> word)
            fonts.push_back(word);
        at = ps.compare(end + 1, 3, "%%+") == 0 ? end + 1 : std::string::npos;
    }
    EXPECT_FALSE(fonts.empty()) << "no %%DocumentFonts:";
    for (const std::string& font : fonts) {
        if (base_printer_font(font))
            continue;
        const size_t defined = ps.find("/FontName /" + font + " ");
        ASSERT_NE(defined, std::string::npos) << font << " is not carried";
        const size_t begin = ps.rfind("\n%%Begin", defined);
        const size_t end = ps.find("\n%%End", defined);
        ASSERT_NE(begin, std::string::npos) << font;
        EXPECT_NE(ps.substr(begin, end - begin).find("eexec"), std::string::npos)
            << font << ": no font program in its section";
    }
}

// The example of quill(1) that sets a groff document in Latin Modern: the
// lines of the first example block after the words that introduce it,
// with the manual's escapes undone.
std::string manual_example(const std::string& introduction)
{
    const std::string manual = read_file(fs::path(QUILL_SOURCE_DIR) / "man" / "quill.1");
    const size_t intro = manual.find(introduction);
    const size_t begin = manual.find(".EX\n", intro);
    const size_t end = manual.find(".EE\n", begin);
    if (intro == std::string::npos || begin == std::string::npos || end == std::string::npos)
        return "";
    std::string text = manual.substr(begin + 4, end - begin - 4), plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "\\(aq") == 0) {
            plain += '\'';
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'e' || text[i + 1] == '-')) {
            plain += text[i + 1] == 'e' ? '\\' : '-';
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The grid in troff: one line per font, each character in its own cell.
std::string troff_grid(const std::vector<std::string>& fonts)
{
    std::string text = ".po 1i\n.ll 7i\n.nf\n.vs 0.5i\n";
    for (const std::string& font : fonts) {
        text += ".ft " + font + "\n";
        for (char c : grid_characters)
            text += std::string("\\Z'") + c + "'\\h'" + std::to_string(cell_inches) + "i'";
        text += "\n";
    }
    return text;
}

// The grid in one font, written with the DVI writer: the cells start at
// the page origin, the baseline an inch below it.
std::string dvi_grid(const std::string& font)
{
    const int32_t sp_per_inch = static_cast<int32_t>(72.27 * 65536);
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, font, 10 << 16).fnt(0).down(sp_per_inch);
    for (size_t n = 0; n < grid_characters.size(); ++n)
        dvi.push().right(static_cast<int32_t>(n * cell_inches * sp_per_inch)).set(grid_characters[n]).pop();
    dvi.eop().postamble();
    return dvi.bytes();
}

bool executable(const fs::path& file)
{
    return fs::is_regular_file(file) && (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

} // namespace

TEST(Installed, SetUpAndPrintTheMachinesFonts)
{
    ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
    TempDir prefix, home;
    ProgramResult installed = install_into(prefix.path);
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    const fs::path bin = prefix.path / "bin";
    for (const char* program : {"quill", "quill-alt", "quill-mkpk", "MakeTeXP", "quill-setup"})
        EXPECT_TRUE(executable(bin / program)) << program;
    // One plain data directory: nothing of the MS-DOS paths shows.
    const fs::path data = prefix.path / "share" / "quill";
    for (const char* file : {"config.ps", "tex.pro", "texc.pro", "texps.pro", "special.pro", "color.pro", "crop.pro"})
        EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    for (const auto& entry : fs::recursive_directory_iterator(data))
        EXPECT_TRUE(entry.is_regular_file()) << entry.path() << " in the data directory";
    for (const char* page : {"quill.1", "quill-setup.1"})
        EXPECT_TRUE(fs::is_regular_file(prefix.path / "share" / "man" / "man1" / page)) << page;

    // The user's own TeX tree holds a font with metrics and an outline (the
    // Latin Modern outline under a name no map knows), two levels below
    // its kind as TeX trees lay out their fonts.
    const std::string font = "qsetupr10";
    TfmWriter tfm;
    const auto widths = lmodern_widths("ec-lmr10");
    for (char c : grid_characters)
        tfm.character(c, widths.at(c));
    home.write("texmf/fonts/tfm/public/qsetup/" + font + ".tfm", tfm.bytes());
    home.write("texmf/fonts/type1/public/qsetup/" + font + ".pfb",
               read_file(lmodern_directory("type1") / "lmr10.pfb"));

    ProgramResult setup = run_as_user(bin, home.path, "quill-setup", {}, home.path);
    ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
    EXPECT_EQ(setup.err, "");
    // It reports the trees it found and the directories it lists.
    EXPECT_NE(setup.out.find(home.path.string() + "/texmf:"), std::string::npos) << setup.out;
    EXPECT_NE(setup.out.find("~/texmf/fonts/tfm/public!"), std::string::npos) << setup.out;
    const std::string ini = read_file(home.path / "quill.ini");
    EXPECT_NE(ini.find("\np +" + (lmodern_directory("map") / "lm.map").string() + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find(";~/texmf/fonts/tfm/public!"), std::string::npos) << ini;
    EXPECT_NE(ini.find(";~/texmf/fonts/type1/public!"), std::string::npos) << ini;

    TempDir work;
    // (a) groff's document in the lmodern fonts: resident outline fonts.
    work.write("grid.tr", troff_grid({"R", "B", "I", "CW"}));
    ProgramResult groff =
        run_program({.program = "sh",
                     .system_program = true,
                     .args = {"-c", "groff -F \"$0\" -Tdvi -ww grid.tr > grid.dvi", (examples / "font").string()},
                     .directory = work.path});
    ASSERT_EQ(groff.exit_code, 0) << groff.err;
    ASSERT_EQ(groff.err, "");
    ProgramResult resident = run_as_user(bin, home.path, "quill", {"-q", "grid"}, work.path);
    ASSERT_EQ(resident.exit_code, 0) << resident.err;
    EXPECT_EQ(resident.err, "") << "no warning";
    const std::string resident_ps = read_file(work.path / "grid.ps");
    const std::string comments = resident_ps.substr(0, resident_ps.find("%%EndComments"));
    for (const char* name : {"LMRoman10-Regular", "LMRoman10-Bold", "LMRoman10-Italic", "LMMono10-Regular"})
        EXPECT_NE(comments.find(name), std::string::npos) << name << " in %%DocumentFonts:\n" << comments;
    // The fonts travel with the file, found through the "!" directories
    // that quill-setup wrote, and Ghostscript, which sees none of the
    // machine's fonts, substitutes none.
    expect_fonts_carried(resident_ps);
    Rendering groff_page = render_pbm_on_own_paper(work.path / "grid.ps", dpi);
    ASSERT_TRUE(groff_page.ok()) << groff_page.log;
    ASSERT_EQ(groff_page.pages.size(), 1u);
    expect_every_character(groff_page.pages[0], 4, dpi - cell / 8);

    // (b) the font of the user's tree: no PK file, no map line, so the font
    // maker makes it into the cache, and it prints as a bitmap font.
    work.write("made.dvi", dvi_grid(font));
    ProgramResult made = run_as_user(bin, home.path, "quill", {"-q", "made"}, work.path);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(made.err, "") << "no warning";
    EXPECT_TRUE(fs::is_regular_file(home.path / ".cache" / "quill" / "pk" / (font + ".300pk")));
    const std::string made_ps = read_file(work.path / "made.ps");
    EXPECT_EQ(made_ps.find("LMRoman"), std::string::npos) << "no outline font";
    EXPECT_EQ(made_ps.find("%%DocumentFonts:"), std::string::npos);
    Rendering made_page = render_pbm(work.path / "made.ps", dpi, dpi, 612, 792);
    ASSERT_TRUE(made_page.ok()) << made_page.log;
    ASSERT_EQ(made_page.pages.size(), 1u);
    expect_every_character(made_page.pages[0], 1, dpi - cell / 8);

    // (c) the example of quill(1) for a machine whose only TeX fonts are
    // Latin Modern, run as it stands.
    const std::string example = manual_example("Print a document that groff set in the Latin Modern fonts");
    ASSERT_NE(example.find("quill hello"), std::string::npos) << example;
    TempDir manual;
    ProgramResult ran = run_as_user(bin, home.path, "sh", {"-ec", example}, manual.path);
    ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err << example;
    EXPECT_EQ(ran.err.find("quill: "), std::string::npos) << "no message from quill\n" << ran.err;
    EXPECT_NE(ran.err.find("<lmr10.pfb>"), std::string::npos) << ran.err;
    const std::string hello = read_file(manual.path / "hello.ps");
    expect_fonts_carried(hello);
    Rendering hello_page = render_pbm_on_own_paper(manual.path / "hello.ps", dpi);
    ASSERT_TRUE(hello_page.ok()) << hello_page.log;
    ASSERT_EQ(hello_page.pages.size(), 1u);
    EXPECT_GT(hello_page.pages[0].count_black(), 500) << "the words are printed";
}

// The manual pages, as written and as installed, render without a warning
// from groff (and from man, where it is installed), and quill(1) documents
// every option of the usage text.
TEST(Installed, ManualPagesRenderWithoutWarnings)
{
    TempDir prefix;
    ProgramResult installed = install_into(prefix.path);
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    const bool have_man =
        run_program({.program = "sh", .system_program = true, .args = {"-c", "command -v man"}}).exit_code == 0;
    for (const char* page : {"quill.1", "quill-setup.1"}) {
        for (const fs::path& file :
             {fs::path(QUILL_SOURCE_DIR) / "man" / page, prefix.path / "share" / "man" / "man1" / page}) {
            SCOPED_TRACE(file.string());
            ProgramResult groff =
                run_program({.program = "groff", .system_program = true, .args = {"-man", "-ww", "-z", file.string()}});
            EXPECT_EQ(groff.exit_code, 0);
            EXPECT_EQ(groff.err, "");
            if (!have_man)
                continue;
            ProgramResult man = run_program({.program = "man",
                                             .system_program = true,
                                             .args = {"--warnings", "-l", file.string()},
                                             .env = {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MANWIDTH", "80"}}});
            EXPECT_EQ(man.exit_code, 0);
            EXPECT_EQ(man.err, "");
            EXPECT_NE(man.out.find("SYNOPSIS"), std::string::npos);
        }
    }

    // Each usage line names one option or two, at the start and in the
    // second column: " a*  Conserve memory, not time      y # Multiply ...".
    ProgramResult usage = run_program({.args = {"-?"}});
    const std::string manual = read_file(fs::path(QUILL_SOURCE_DIR) / "man" / "quill.1");
    std::vector<char> letters;
    size_t line_start = 0;
    for (size_t end; (end = usage.err.find('\n', line_start)) != std::string::npos; line_start = end + 1) {
        const std::string line = usage.err.substr(line_start, end - line_start);
        for (size_t column : {size_t{1}, size_t{36}})
            if (line.size() > column + 1 && line[column - 1] == ' ' && std::isalpha(static_cast<unsigned char>(line[column])) &&
                (line[column + 1] == ' ' || line[column + 1] == '*'))
                letters.push_back(line[column]);
    }
    EXPECT_GE(letters.size(), 38u);
    for (char letter : letters) {
        const std::string option = std::string("\\-") + letter;
        bool found = false;
        for (size_t at = manual.find(option); at != std::string::npos && !found; at = manual.find(option, at + 1))
            found = at + option.size() < manual.size() &&
                    std::string(" \"*,\n").find(manual[at + option.size()]) != std::string::npos;
        EXPECT_TRUE(found) << "-" << letter << " is not documented";
    }
}
