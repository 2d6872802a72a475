// The output file as the program writes it: header comments, the main
// prologue, the trailer; refused and failing outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/programs.h"

TEST(OutputFile, WrittenBesideTheInputName)
{
    TempDir dir;
    dir.write("doc.dvi", blank_page_dvi());
    // The built-in defaults, with no system configuration.
    ProgramResult r = run_program({.args = {"doc"}, .directory = dir.path, .env = {{"TEXCONFIG", dir.path.string()}}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Progress on standard error names the prologue in angle brackets as it is sent, even without
    // a configuration file.
    EXPECT_NE(r.err.find("<tex.pro>"), std::string::npos) << r.err;
    std::string ps = read_file(dir.path / "doc.ps");
    // rfind(prefix, 0) == 0 is a starts-with test: the first two lines must be exactly the version
    // line and the Creator line.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-2.0\n%%Creator: quill 5.58", 0), 0u) << ps;
    EXPECT_NE(ps.find("\n%%Title: doc.dvi\n"), std::string::npos);
    EXPECT_NE(ps.find("\n%QUILLCommandLine: quill doc\n"), std::string::npos);
    EXPECT_NE(ps.find("\n%%BeginProcSet: tex.pro\n"), std::string::npos) << ps;
    // Only the document's own %%Title may appear, so a Title naming tex.pro shows that the
    // prologue's comments were not stripped.
    EXPECT_EQ(ps.find("\n%%Title: tex.pro"), std::string::npos) << "the prologue's own comments are removed";
    // The setup line must follow the end of the last proc set directly, with nothing written
    // between them.
    EXPECT_NE(ps.find("\n%%EndProcSet\nTeXDict begin 40258437 52099154 1000 300 300\n"), std::string::npos) << ps;
    // A blank page writes only bop and eop, so the whole tail, from the page comment through
    // %%EOF, can be matched exactly.
    EXPECT_TRUE(ps.ends_with("\n%%Page: 1 1\n1 0 bop eop\n%%Trailer\nend\nuserdict /end-hook known{end-hook}if\n%%EOF\n"))
        << ps;
    // Ghostscript must run the complete file without error, not just match the text checks.
    Rendering run = run_postscript({dir.path / "doc.ps"});
    EXPECT_TRUE(run.ok()) << run.log;
}

TEST(OutputFile, HeadersAndTrailerVariants)
{
    TempDir dir;
    dir.write("doc.dvi", blank_page_dvi());
    // The extra header carries its own %%VMusage comment, which must reach the output unchanged.
    dir.write("extra.pro", "%%VMusage: 1 2\n/extra 1 def\n");
    ProgramResult r = run_program(
        {.args = {"-q", "-N", "-s", "-K0", "-h", "extra.pro", "-o", "out.ps", "-F", "doc"}, .directory = dir.path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // With -q, a run that succeeds writes nothing at all to standard error.
    EXPECT_EQ(r.err, "");
    std::string ps = read_file(dir.path / "out.ps");
    EXPECT_EQ(ps.rfind("%!PS (but not EPSF; comments have been disabled)\n", 0), 0u) << ps;
    EXPECT_EQ(ps.find("%%BeginProcSet"), std::string::npos);
    // -N drops the program's structuring comments, but with -K0 the prologue's own header lines
    // are still copied.
    EXPECT_NE(ps.find("%!PS-Adobe-2.0\n%%Title: tex.pro\n"), std::string::npos) << "-K0 keeps them";
    EXPECT_NE(ps.find("%%VMusage: 1 2\n/extra 1 def\n"), std::string::npos) << ps;
    EXPECT_LT(ps.find("/extra"), ps.find("/TeXDict")) << "headers come in the order they were added";
    // The save opens before any header is sent, so the restore at the end undoes every header's
    // definitions.
    EXPECT_LT(ps.find("/SafetyEnclosure save def\n"), ps.find("/extra"));
    // With these options the file ends with the restore and a single control-D byte instead of
    // %%Trailer and %%EOF.
    EXPECT_TRUE(ps.ends_with("\nuserdict /end-hook known{end-hook}if\nSafetyEnclosure restore\n\x04")) << ps;
}

TEST(OutputFile, StandardOutputInFilterMode)
{
    TempDir dir;
    auto dvi = dir.write("doc.dvi", blank_page_dvi());
    ProgramResult r = run_program({.args = {"-q", "-f"}, .stdin_file = dvi.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("%!PS-Adobe-2.0\n", 0), 0u);
    // Without an input file name, no %%Title line can be formed, so none is written.
    EXPECT_EQ(r.out.find("%%Title:"), std::string::npos) << "standard input has no name";
    EXPECT_TRUE(r.out.ends_with("\n%%EOF\n"));
}

TEST(OutputFile, Refusals)
{
    TempDir dir;
    dir.write("doc.dvi", blank_page_dvi());
    ProgramResult r = run_program({.args = {"-q", "-o", "!lpr", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    // Failures that end the run with status 1 are reported with "! " before the message; the
    // disk-full case below has no "!" and ends with 0.
    EXPECT_EQ(r.err, "quill: ! can't open output pipe\n");

    r = run_program({.args = {"-q", "-o", "no/such/dir.ps", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! couldn't open PostScript file\n");

    // /dev/full opens without trouble, but every write to it fails; the run still ends with 0 and
    // only reports the problem.
    r = run_program({.args = {"-q", "-o", "/dev/full", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "quill: Problems with file writing; probably disk full.\n");

    // A header that cannot be found stops the run before any output.
    r = run_program({.args = {"-q", "-h", "nosuch.pro", "doc"}, .directory = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! Couldn't find header file nosuch.pro\n");
    // No partial doc.ps may be left behind when the header lookup fails.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "doc.ps"));

    // Without its prologues nothing can be written either (a header path
    // without the data directory).
    r = run_program({.args = {"-q", "doc"}, .directory = dir.path, .env = {{"QUILLHEADERS", dir.path.string()}}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quill: ! Couldn't find header file tex.pro\n");
}
