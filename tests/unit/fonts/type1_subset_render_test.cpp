// Subsets of every Type 1 font of the machine's lmodern and TeX Gyre
// packages (and of the test writer's font, whose accented glyph is built
// with seac) under Ghostscript: each glyph kept prints pixel for pixel as
// the whole font prints it, and the glyphs left out are not in the subset.
// Each font keeps a sample of a dozen glyphs and the accented letters;
// two fonts keep every glyph. The whole fonts and the subsets print in two
// Ghostscript runs of their own, so that no glyph cache is shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fonts/ps_tokens.h"
#include "fonts/type1_program.h"
#include "fonts/type1_subset.h"
#include "support/ghostscript.h"
#include "support/lmodern.h"
#include "support/programs.h"
#include "support/type1_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int dpi = 150;
constexpr int columns = 10, rows = 13;   // glyph cells of 54 points on a letter page
const std::set<std::string> every_glyph_of = {"lmr10.pfb", "qplr.pfb"};
const char* const accented[] = {"eacute", "udieresis", "Aring"};

// A PFB file as PostScript reads it: text segments, binary ones in
// hexadecimal (written here apart from the program's own reader).
std::string as_postscript(const std::string& file)
{
    if (file.empty() || static_cast<unsigned char>(file[0]) != 128)
        return file;
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t pos = 0; pos + 6 <= file.size() && file[pos + 1] != 3;) {
        const size_t length = static_cast<unsigned char>(file[pos + 2]) |
            static_cast<unsigned char>(file[pos + 3]) << 8 | static_cast<unsigned char>(file[pos + 4]) << 16 |
            static_cast<size_t>(static_cast<unsigned char>(file[pos + 5])) << 24;
        const std::string data = file.substr(pos + 6, length);
        if (file[pos + 1] == 1) {
            out += data;
        } else {
            for (size_t i = 0; i < data.size(); ++i) {
                out += digits[static_cast<unsigned char>(data[i]) >> 4];
                out += digits[data[i] & 15];
                if (i % 32 == 31)
                    out += '\n';
            }
            out += '\n';
        }
        pos += 6 + length;
    }
    return out;
}

struct FontCase {
    std::string label;
    std::string file;          // the font file's bytes
    std::string font_name;
    std::vector<std::string> names;   // every glyph, in file order
    std::vector<std::string> shown;   // the glyphs kept and printed
    std::vector<std::string> left_out;
    std::string subset;
};

std::string font_name_of(const std::string& clear)
{
    PsTokens tokens{clear};
    for (std::string_view t; !(t = tokens.next()).empty();)
        if (t == "/FontName")
            return std::string(tokens.next().substr(1));
    return {};
}

std::vector<FontCase> font_cases()
{
    std::vector<FontCase> cases;
    const fs::path lm = lmodern_directory("type1");
    std::vector<fs::path> files;
    for (const fs::path& dir : {lm, lm.parent_path() / "tex-gyre"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".pfb")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        cases.push_back({f.filename().string(), read_file(f)});
    const Type1Parts sample = type1_parts(sample_type1_recipe());
    cases.push_back({"sample font (PFB)", pfb_file(sample)});
    cases.push_back({"sample font (PFA)", pfa_file(sample)});
    return cases;
}

// Chooses the glyphs, subsets the font and reads back what it kept.
void prepare(FontCase& c)
{
    Type1Program program;
    Type1Private info;
    std::string why;
    ASSERT_TRUE(read_type1_program(c.file, program, why)) << why;
    ASSERT_TRUE(read_type1_private(program.eexec, info, why)) << why;
    c.font_name = font_name_of(program.clear);
    ASSERT_FALSE(c.font_name.empty());
    for (const Type1Entry& g : info.charstrings)
        c.names.emplace_back(g.key);
    std::set<std::string> asked;
    if (c.label.starts_with("sample")) {
        asked = {"A", "B", "C", "eacute"};
    } else if (every_glyph_of.count(c.label)) {
        asked.insert(c.names.begin(), c.names.end());
    } else {
        const size_t step = std::max<size_t>(1, c.names.size() / 12);
        for (size_t i = step / 2; i < c.names.size(); i += step)
            asked.insert(c.names[i]);
        for (const char* a : accented)
            if (std::find(c.names.begin(), c.names.end(), a) != c.names.end())
                asked.insert(a);
    }
    Type1SubsetResult result;
    ASSERT_TRUE(subset_type1(c.file, asked, result, why)) << why;
    c.subset = result.text;
    Type1Program kept_program;
    Type1Private kept;
    ASSERT_TRUE(read_type1_program(c.subset, kept_program, why)) << why;
    ASSERT_TRUE(read_type1_private(kept_program.eexec, kept, why)) << why;
    std::set<std::string> kept_names;
    for (const Type1Entry& g : kept.charstrings)
        kept_names.emplace(g.key);
    for (const std::string& name : asked)
        EXPECT_TRUE(kept_names.count(name)) << name;
    c.shown.assign(kept_names.begin(), kept_names.end());
    for (const std::string& name : c.names)
        if (!kept_names.count(name) && c.left_out.size() < 12)
            c.left_out.push_back(name);
    if (!every_glyph_of.count(c.label)) {
        EXPECT_FALSE(c.left_out.empty());
    }
}

// Pages of glyph cells; with the checks, lines on standard output name a
// glyph kept that the font lacks ("MISSING") or one left out that it holds
// ("LEFT IN").
std::string pages_of(const FontCase& c, const std::string& program, bool checks)
{
    std::string ps;
    const size_t per_page = columns * rows;
    for (size_t first = 0; first < c.shown.size(); first += per_page) {
        ps += "save\n" + program + "\n/" + c.font_name + " findfont 36 scalefont setfont\n";
        for (size_t i = first; i < c.shown.size() && i < first + per_page; ++i) {
            const size_t n = i - first;
            ps += std::to_string(18 + 54 * (n % columns)) + " " + std::to_string(740 - 54 * (n / columns)) +
                " moveto /" + c.shown[i] + " glyphshow\n";
        }
        if (checks && first == 0) {
            ps += "/" + c.font_name + " findfont /CharStrings get\n";
            for (const std::string& name : c.shown)
                ps += "dup /" + name + " known not { (MISSING " + c.label + " " + name + "\\n) print } if\n";
            for (const std::string& name : c.left_out)
                ps += "dup /" + name + " known { (LEFT IN " + c.label + " " + name + "\\n) print } if\n";
            ps += "pop\n";
        }
        ps += "showpage restore\n";
    }
    return ps;
}

} // namespace

TEST(Type1SubsetRender, EveryFontPrintsItsGlyphsAsTheWholeFont)
{
    ASSERT_FALSE(lmodern_directory("type1").empty()) << "the lmodern fonts are installed";
    std::vector<FontCase> cases = font_cases();
    ASSERT_GT(cases.size(), 100u) << "the lmodern and TeX Gyre Type 1 fonts";
    TempDir dir;
    std::string whole_ps = "%!PS\n", subset_ps = "%!PS\n";
    std::vector<std::string> page_labels;
    for (FontCase& c : cases) {
        SCOPED_TRACE(c.label);
        prepare(c);
        if (::testing::Test::HasFatalFailure())
            return;
        whole_ps += pages_of(c, as_postscript(c.file), false);
        subset_ps += pages_of(c, c.subset, true);
        for (size_t first = 0; first < c.shown.size(); first += columns * rows)
            page_labels.push_back(c.label);
    }
    dir.write("whole.ps", whole_ps);
    dir.write("subset.ps", subset_ps);
    Rendering whole = render_pbm(dir.path / "whole.ps", dpi, dpi, 612, 792);
    ASSERT_TRUE(whole.ok()) << whole.log;
    Rendering subset = render_pbm(dir.path / "subset.ps", dpi, dpi, 612, 792);
    ASSERT_TRUE(subset.ok()) << subset.log;
    EXPECT_EQ(subset.log.find("MISSING"), std::string::npos) << subset.log;
    EXPECT_EQ(subset.log.find("LEFT IN"), std::string::npos) << subset.log;
    ASSERT_EQ(whole.pages.size(), page_labels.size());
    ASSERT_EQ(subset.pages.size(), page_labels.size());
    for (size_t i = 0; i < page_labels.size(); ++i) {
        EXPECT_GT(whole.pages[i].count_black(), 0) << page_labels[i];
        EXPECT_TRUE(whole.pages[i].bits == subset.pages[i].bits) << page_labels[i] << ", page " << i + 1;
    }
}
