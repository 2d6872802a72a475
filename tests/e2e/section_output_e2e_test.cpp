// Sections in the output file: copies of pages, of sections and of the
// whole document, one file per section, reverse order, the comments that
// -N drops, and the progress line on the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"

namespace {

// One TeX point in DVI scaled points.
constexpr int32_t pt = 65536;

// Pages with the given numbers, each showing its own letter of the sample
// font ('A' for the first page, 'B' for the next, ...).
std::string numbered_pages(const std::vector<int>& numbers)
{
    DviWriter dvi;
    // The font is defined only inside the first page; later pages just select font 0, so a font
    // definition must persist past the page that made it.
    dvi.preamble(tex_num, tex_den, 1000, " sections");
    for (size_t i = 0; i < numbers.size(); ++i) {
        dvi.bop(numbers[i]);
        if (i == 0)
            dvi.fnt_def(0, "sample", 10 * pt);
        // Each page moves 20pt down before setting its letter, so rendered_letters can look for it
        // at one fixed place; the letter wraps every six pages, so page 7 shows 'A' again.
        dvi.fnt(0).down(20 * pt).set(static_cast<int>('A' + i % 6)).eop();
    }
    return dvi.postamble().bytes();
}

// One run's result; ps stays empty when no doc.ps was written, as in one-file-per-section runs.
struct Converted {
    ProgramResult run;
    std::string ps;
    // What follows the prologue files.
    std::string body() const { return ps.substr(ps.rfind("%%EndProcSet")); }
};

class SectionOutput : public ::testing::Test {
protected:
    DocumentFiles files;

    // Every test uses the same 300 dpi sample font, written once per test before any conversion.
    void SetUp() override { files.write_font("sample", 300, sample_characters(300)); }

    Converted convert(const std::vector<int>& numbers, std::vector<std::string> args)
    {
        // doc.dvi is rewritten on every call, so a test can convert twice with different pages.
        files.dir.write("doc.dvi", numbered_pages(numbers));
        args.push_back("doc");
        Converted c{files.convert(args), ""};
        // The exit code is checked without stopping the test, so the file checks that follow still
        // report.
        EXPECT_EQ(c.run.exit_code, 0) << c.run.err;
        if (std::filesystem::exists(files.dir.path / "doc.ps"))
            c.ps = read_file(files.dir.path / "doc.ps");
        return c;
    }

    // The pages Ghostscript shows, as the letters on them.
    std::string rendered_letters(const std::string& name = "doc.ps")
    {
        // Renders at 300 dpi onto a 612 by 792 big-point page.
        Rendering r = render_pbm(files.dir.path / name, 300, 300, 612, 792);
        EXPECT_TRUE(r.ok()) << r.log;
        std::string letters;
        std::vector<PkChar> chars = sample_characters(300);
        for (const Bitmap& page : r.pages) {
            // '?' marks a page that matches no character; if several matched, the last one in
            // chars would win.
            char seen = '?';
            for (const PkChar& c : chars) {
                PageMarks marks;
                // The glyph is placed at DVI h = 0, at the vertical pixel that 20pt down gives;
                // the 300-pixel shift below moves it one inch in from the left and top edges at
                // 300 dpi.
                marks.glyph(c, 0, PageGeometry::tex(300, 300).v(20 * pt));
                // The black pixel count must match exactly, so stray marks anywhere on the page
                // make the page '?'.
                bool all = page.count_black() == static_cast<long>(marks.black.size());
                for (auto [h, v] : marks.black)
                    all = all && page.black(300 + h, 300 + v);
                if (all)
                    seen = static_cast<char>(c.code);
            }
            letters += seen;
        }
        return letters;
    }
};

// The search restarts one character after each hit, so overlapping hits count: "aa" occurs twice
// in "aaa".
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The lines of text that begin with prefix, in order.
std::string lines_beginning(const std::string& text, const std::string& prefix)
{
    std::string found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline is still tested, and a newline is added to it in the
        // result.
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0)
            found += text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return found;
}

} // namespace

TEST_F(SectionOutput, OneSectionRepeatsItsPagesForCollatedCopies)
{
    Converted c = convert({1, 2}, {"-C", "2"});
    // With -C 2 and a single section, the page set is written once and its pages repeated, so the
    // page labels run 1, 2, 1, 2 while the ordinals run 1 to 4.
    EXPECT_EQ(count(c.body(), "@start"), 1u);
    EXPECT_EQ(count(c.body(), " df"), 1u) << "fonts are downloaded once";
    EXPECT_EQ(lines_beginning(c.ps, "%%Pages:"), "%%Pages: 4\n");
    EXPECT_EQ(lines_beginning(c.ps, "%%Page:"), "%%Page: 1 1\n%%Page: 2 2\n%%Page: 1 3\n%%Page: 2 4\n");
    EXPECT_LT(c.ps.rfind("%%Page:"), c.ps.find("%%Trailer"));
    EXPECT_EQ(rendered_letters(), "ABAB");
}

TEST_F(SectionOutput, SeveralSectionsRepeatTheDocument)
{
    // -S 1 makes one section per page; with two copies the whole document is written twice, which
    // gives four sections.
    Converted c = convert({1, 2}, {"-C", "2", "-S", "1"});
    EXPECT_EQ(c.ps.rfind("%!PS (but not EPSF because of memory limits)\n", 0), 0u) << c.ps;
    EXPECT_EQ(count(c.body(), "@start bos"), 4u) << c.ps;
    EXPECT_EQ(lines_beginning(c.ps, "%QUILLSection"),
              "%QUILLSectionPage: 1\n%QUILLSectionTrailer\n%QUILLSectionPage: 2\n%QUILLSectionTrailer\n"
              "%QUILLSectionPage: 1\n%QUILLSectionTrailer\n%QUILLSectionPage: 2\n%QUILLSectionTrailer\n");
    EXPECT_EQ(count(c.ps, "%QUILLBeginSection\n"), 4u);
    EXPECT_EQ(count(c.ps, "\n%QUILLSectionTrailer\neos end\n%QUILLEndSection\n"), 4u) << c.ps;
    EXPECT_EQ(count(c.ps, "%%EndSetup"), 1u);
    // Font names start again at /Fa in every section, so each of the four sections defines it
    // once.
    EXPECT_EQ(count(c.body(), "/Fa "), 4u) << "each section downloads its fonts from number 1";
    EXPECT_EQ(rendered_letters(), "ABAB");
}

TEST_F(SectionOutput, PageCopiesWithDots)
{
    Converted c = convert({12}, {"-b", "3"});
    // One dot follows the page number for each copy after the first: three copies give "[12..]".
    EXPECT_NE(c.run.err.find(". [12..] \n"), std::string::npos) << c.run.err;
    EXPECT_EQ(lines_beginning(c.ps, "%%Page:"), "%%Page: 12 1\n%%Page: 12 2\n%%Page: 12 3\n");
    EXPECT_EQ(rendered_letters(), "AAA");
}

TEST_F(SectionOutput, OneFilePerSection)
{
    // With -i and -S 2, three pages become doc.001 holding pages 1 and 2 and doc.002 holding page
    // 3; no doc.ps is written.
    Converted c = convert({1, 2, 3}, {"-i", "-S", "2"});
    EXPECT_FALSE(std::filesystem::exists(files.dir.path / "doc.ps"));
    EXPECT_NE(c.run.err.find("' -> doc.ps\n"), std::string::npos) << c.run.err;
    EXPECT_NE(c.run.err.find("(-> doc.001) "), std::string::npos) << c.run.err;
    EXPECT_NE(c.run.err.find("] (-> doc.002) "), std::string::npos) << c.run.err;
    std::string first = read_file(files.dir.path / "doc.001");
    std::string second = read_file(files.dir.path / "doc.002");
    EXPECT_EQ(lines_beginning(first, "%%Pages:"), "%%Pages: 2\n");
    EXPECT_EQ(lines_beginning(first, "%%Page:"), "%%Page: 1 1\n%%Page: 2 2\n");
    EXPECT_EQ(lines_beginning(second, "%%Pages:"), "%%Pages: 1\n");
    EXPECT_EQ(lines_beginning(second, "%%Page:"), "%%Page: 3 3\n") << "ordinals go on";
    // Since each file holds exactly one section, no file needs the section-start command.
    EXPECT_EQ(count(first, "@start bos"), 0u) << "each file holds one section";
    EXPECT_EQ(rendered_letters("doc.001"), "AB");
    EXPECT_EQ(rendered_letters("doc.002"), "C");
}

// Every file counts the pages it holds: a single section repeats its pages
// for collated copies inside its file; several sections are written once
// per file and copy.
TEST_F(SectionOutput, OneFilePerSectionCountsItsCopies)
{
    Converted c = convert({1, 2}, {"-i", "-C", "2"});
    std::string only = read_file(files.dir.path / "doc.001");
    EXPECT_FALSE(std::filesystem::exists(files.dir.path / "doc.002"));
    EXPECT_EQ(lines_beginning(only, "%%Pages:"), "%%Pages: 4\n");
    EXPECT_EQ(lines_beginning(only, "%%Page:"), "%%Page: 1 1\n%%Page: 2 2\n%%Page: 1 3\n%%Page: 2 4\n");
    EXPECT_EQ(rendered_letters("doc.001"), "ABAB");

    // Clears the files of the first run so the second run's checks cannot be passed by leftovers;
    // removing a missing file only returns false.
    for (const char* name : {"doc.001", "doc.002", "doc.003", "doc.004"})
        std::filesystem::remove(files.dir.path / name);
    // Two one-page sections times two collated copies give four files; each holds one page printed
    // twice because of -b 2.
    c = convert({1, 2}, {"-i", "-C", "2", "-S", "1", "-b", "2"});
    for (const char* name : {"doc.001", "doc.002", "doc.003", "doc.004"}) {
        std::string file = read_file(files.dir.path / name);
        EXPECT_EQ(lines_beginning(file, "%%Pages:"), "%%Pages: 2\n") << name;
        EXPECT_EQ(count(file, "%%Page: "), 2u) << name;
    }
    // doc.003 is the second copy's first section, page 1 twice.
    EXPECT_EQ(rendered_letters("doc.003"), "AA");
}

TEST_F(SectionOutput, NoCommentsKeepsTheSectionCommands)
{
    Converted c = convert({1, 2}, {"-N", "-S", "1"});
    EXPECT_EQ(c.ps.rfind("%!PS (but not EPSF; comments have been disabled)\n", 0), 0u) << c.ps;
    // Everything after the last "} bind def" is taken as the page part; no line there may start
    // with '%'.
    std::string sections = c.ps.substr(c.ps.rfind("} bind def"));
    EXPECT_EQ(lines_beginning(sections, "%"), "") << sections;
    EXPECT_EQ(count(sections, "@start bos"), 2u) << sections;
    EXPECT_EQ(count(sections, "eop eos end"), 2u) << sections;
    EXPECT_EQ(rendered_letters(), "AB");

    // With a single section and no -S, the page must still close with "eop end" even with comments
    // off.
    c = convert({1}, {"-N"});
    sections = c.ps.substr(c.ps.rfind("} bind def"));
    EXPECT_EQ(lines_beginning(sections, "%"), "") << sections;
    EXPECT_NE(sections.find(" E end\n"), std::string::npos) << sections;
    EXPECT_NE(sections.find("eop end\n"), std::string::npos) << sections;
}

TEST_F(SectionOutput, ReverseOrderPassesOverFilteredPages)
{
    // With these options only pages 5, 3 and 1 are written, in that order, in both the file and
    // the progress line.
    Converted c = convert({1, 2, 3, 4, 5}, {"-r", "-A", "-S", "2"});
    EXPECT_EQ(lines_beginning(c.ps, "%QUILLSectionPage:"),
              "%QUILLSectionPage: 5\n%QUILLSectionPage: 3\n%QUILLSectionPage: 1\n");
    EXPECT_NE(c.run.err.find("[5] . [3] [1] \n"), std::string::npos) << c.run.err;
    EXPECT_EQ(rendered_letters(), "ECA");
}

TEST_F(SectionOutput, QuietWritesNothingOnTheTerminal)
{
    // -q silences both streams, even though four section pages are written.
    Converted c = convert({1, 2}, {"-q", "-b", "2", "-S", "1"});
    EXPECT_EQ(c.run.err, "");
    EXPECT_EQ(c.run.out, "");
    EXPECT_EQ(count(c.ps, "%QUILLSectionPage:"), 4u);
}

// The page markers break the line before column 75; with few copies room
// is kept for their dots.
TEST_F(SectionOutput, ProgressLineWraps)
{
    std::vector<int> numbers;
    for (int i = 0; i < 12; ++i)
        numbers.push_back(1000000 + i);
    auto progress = [](const Converted& c) { return c.run.err.substr(c.run.err.find("<tex.pro>")); };
    Converted c = convert(numbers, {});
    // Each marker is 10 characters with its space, so "<tex.pro>. " (11) plus six markers makes
    // 71; a seventh would pass 75, so it starts the next line.
    EXPECT_EQ(progress(c), "<tex.pro>. [1000000] [1000001] [1000002] [1000003] [1000004] [1000005] \n"
                           "[1000006] [1000007] [1000008] [1000009] [1000010] [1000011] \n");
    c = convert({1000000, 1000001, 1000002, 1000003, 1000004, 1000005}, {"-b", "3"});
    EXPECT_EQ(progress(c), "<tex.pro>. [1000000..] [1000001..] [1000002..] [1000003..] \n"
                           "[1000004..] [1000005..] \n");
    // From 20 copies on no room is kept: the dots themselves wrap.
    c = convert({1000000, 1000001}, {"-b", "25"});
    // With 25 copies the first line reaches exactly 75 characters: 19 up to "[1000000", 24 dots,
    // "] ", 8 for "[1000001" and 22 dots; the last two dots wrap.
    EXPECT_EQ(progress(c), "<tex.pro>. [1000000" + std::string(24, '.') + "] [1000001" + std::string(22, '.') +
                               "\n..] \n");
}

// The DVI file's name is handed to @start as a string of at most 99
// characters; parentheses and backslashes in it must not end it early.
TEST_F(SectionOutput, FileNameInTheSectionHead)
{
    std::filesystem::create_directory(files.dir.path / "x)(y");
    files.dir.write("x)(y/doc.dvi", numbered_pages({1}));
    // The name as typed, with its MS-DOS separator.
    ProgramResult r = files.convert({"-q", "x)(y\\doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string ps = read_file(files.dir.path / "doc.ps");
    // The working directory comes first; then each ')', '(' and '\' is escaped with a backslash,
    // and the backslash becomes two.
    std::string name = files.dir.path.string() + "/x\\)\\(y\\\\doc.dvi";
    EXPECT_NE(ps.find("(" + name + ") @start"), std::string::npos) << ps.substr(ps.rfind("%%EndProcSet"));
    EXPECT_EQ(rendered_letters(), "A");

    // A 120-character directory makes the full path longer than 99 characters.
    const std::string deep(120, 'd');
    std::filesystem::create_directory(files.dir.path / deep);
    files.dir.write(deep + "/doc.dvi", numbered_pages({1}));
    r = files.convert({"-q", deep + "/doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ps = read_file(files.dir.path / "doc.ps");
    std::string full = files.dir.path.string() + "/" + deep + "/doc.dvi";
    // Only the first 99 characters of the path may appear before the closing parenthesis.
    EXPECT_NE(ps.find("(" + full.substr(0, 99) + ")"), std::string::npos) << ps.substr(ps.rfind("%%EndProcSet"));
    EXPECT_EQ(rendered_letters(), "A");
}
