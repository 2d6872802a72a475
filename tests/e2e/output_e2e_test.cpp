// The output file as the program writes it: header comments, the main
// prologue, the trailer; refused and failing outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ghostscript.h"
#include "support/programs.h"

namespace {

void put4(std::string& s, long n)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((n >> shift) & 255);
}

// A well-formed DVI file of one empty page.
std::string one_page_dvi()
{
    std::string dvi;
    const std::string comment = " quill test";
    dvi += '\xf7';
    dvi += '\x02';
    put4(dvi, 25400000);
    put4(dvi, 473628672);
    put4(dvi, 1000);
    dvi += static_cast<char>(comment.size());
    dvi += comment;
    long bop = static_cast<long>(dvi.size());
    dvi += '\x8b';
    put4(dvi, 1);
    for (int i = 1; i < 10; ++i)
        put4(dvi, 0);
    put4(dvi, -1);
    dvi += '\x8c';
    long post = static_cast<long>(dvi.size());
    dvi += '\xf8';
    put4(dvi, bop);
    put4(dvi, 25400000);
    put4(dvi, 473628672);
    put4(dvi, 1000);
    put4(dvi, 0);
    put4(dvi, 0);
    dvi += std::string("\x00\x01\x00\x01", 4);
    dvi += '\xf9';
    put4(dvi, post);
    dvi += '\x02';
    dvi += std::string(4 + (4 - (dvi.size() + 4) % 4) % 4, '\xdf');
    return dvi;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(OutputFile, WrittenBesideTheInputName)
{
    TempDir dir;
    dir.write("doc.dvi", one_page_dvi());
    ProgramResult r = run_program({.args = {"doc"}, .directory = dir.path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("<tex.pro>"), std::string::npos) << r.err;
    std::string ps = read_file(dir.path / "doc.ps");
    EXPECT_EQ(ps.rfind("%!PS-Adobe-2.0\n%%Creator: quill 5.58", 0), 0u) << ps;
    EXPECT_NE(ps.find("\n%%Title: doc.dvi\n"), std::string::npos);
    EXPECT_NE(ps.find("\n%QUILLCommandLine: quill doc\n"), std::string::npos);
    EXPECT_NE(ps.find("\n%%BeginProcSet: tex.pro\n"), std::string::npos) << ps;
    EXPECT_EQ(ps.find("\n%%Title: tex.pro"), std::string::npos) << "the prologue's own comments are removed";
    EXPECT_NE(ps.find("\n%%EndProcSet\nTeXDict begin 40258437 52099154 1000 300 300\n"), std::string::npos) << ps;
    EXPECT_TRUE(ends_with(ps, "\n%%Page: 1 1\n1 0 bop eop\n%%Trailer\nend\nuserdict /end-hook known{end-hook}if\n%%EOF\n"))
        << ps;
    Rendering run = run_postscript({dir.path / "doc.ps"});
    EXPECT_TRUE(run.ok()) << run.log;
}

TEST(OutputFile, HeadersAndTrailerVariants)
{
    TempDir dir;
    dir.write("doc.dvi", one_page_dvi());
    dir.write("extra.pro", "%%VMusage: 1 2\n/extra 1 def\n");
    ProgramResult r = run_program(
        {.args = {"-q", "-N", "-s", "-K0", "-h", "extra.pro", "-o", "out.ps", "-F", "doc"}, .directory = dir.path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string ps = read_file(dir.path / "out.ps");
    EXPECT_EQ(ps.rfind("%!PS (but not EPSF; comments have been disabled)\n", 0), 0u) << ps;
    EXPECT_EQ(ps.find("%%BeginProcSet"), std::string::npos);
    EXPECT_NE(ps.find("%!PS-Adobe-2.0\n%%Title: tex.pro\n"), std::string::npos) << "-K0 keeps them";
    EXPECT_NE(ps.find("%%VMusage: 1 2\n/extra 1 def\n"), std::string::npos) << ps;
    EXPECT_LT(ps.find("/extra"), ps.find("/TeXDict")) << "headers come in the order they were added";
    EXPECT_LT(ps.find("/SafetyEnclosure save def\n"), ps.find("/extra"));
    EXPECT_TRUE(ends_with(ps, "\nuserdict /end-hook known{end-hook}if\nSafetyEnclosure restore\n\x04")) << ps;
}

TEST(OutputFile, StandardOutputInFilterMode)
{
    TempDir dir;
    auto dvi = dir.write("doc.dvi", one_page_dvi());
    ProgramResult r = run_program({.args = {"-q", "-f"}, .stdin_file = dvi.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("%!PS-Adobe-2.0\n", 0), 0u);
    EXPECT_EQ(r.out.find("%%Title:"), std::string::npos) << "standard input has no name";
    EXPECT_TRUE(ends_with(r.out, "\n%%EOF\n"));
}

TEST(OutputFile, Refusals)
{
    TempDir dir;
    dir.write("doc.dvi", one_page_dvi());
    ProgramResult r = run_program({.args = {"-q", "-o", "!lpr", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! can't open output pipe\n");

    r = run_program({.args = {"-q", "-o", "no/such/dir.ps", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! couldn't open PostScript file\n");

    r = run_program({.args = {"-q", "-o", "/dev/full", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "quill: Problems with file writing; probably disk full.\n");

    // A header that cannot be found stops the run before any output.
    r = run_program({.args = {"-q", "-h", "nosuch.pro", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! Couldn't find header file nosuch.pro\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "doc.ps"));

    // Without its prologues nothing can be written either.
    r = run_program({.args = {"-q", "doc"}, .directory = dir.path, .env = {{"QUILL_DRIVE_C", dir.path.string()}}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! Couldn't find header file tex.pro\n");
}
