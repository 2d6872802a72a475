// A document from a DVI producer of its own kind: groff -Tdvi writes its
// own units, specials for paper size and colour, and uses TeX font names
// that have no PK files here, so the text prints blank with a warning
// while the rules are drawn.
#include <gtest/gtest.h>

#include <string>

#include "support/document_pages.h"
#include "support/ghostscript.h"
#include "support/tfm_writer.h"

TEST(Groff, ConvertsAndRunsWithoutItsFonts)
{
    DocumentFiles files;
    files.dir.write("doc.ms", ".TL\nA small test\n.PP\nPlain text, \\fBbold\\fP and a rule:\n.sp\n\\l'4i'\n"
                              ".bp\n.PP\nA second page.\n");
    ProgramResult groff = run_program({.program = "sh",
                                       .system_program = true,
                                       .args = {"-c", "groff -ms -Tdvi doc.ms > doc.dvi"},
                                       .directory = files.dir.path});
    if (groff.exit_code != 0)
        GTEST_SKIP() << "groff is not installed: " << groff.err;
    // The stand-in metrics for every missing font.
    TfmWriter tfm;
    for (int code = 32; code < 127; ++code)
        tfm.character(code, fix_word(0.5));
    files.dir.write("cmr10.tfm", tfm.bytes());

    ProgramResult r = files.convert({"doc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("quill: Font cmr10.300pk not found, characters will be left blank.\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[1] [2] \n"), std::string::npos) << r.err;
    Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 2u);
    // The rule of 4 inches, and nothing else, is black.
    const Bitmap& first = page.pages[0];
    long black = first.count_black();
    EXPECT_GE(black, 1200);
    EXPECT_LE(black, 1200 * 4);
    EXPECT_EQ(page.pages[1].count_black(), 0);
}
