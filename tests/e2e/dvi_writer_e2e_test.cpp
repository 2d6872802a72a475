// The test DVI assembler writes files that an independent DVI reader
// accepts: preamble, pages with back pointers, postamble.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/dvi_writer.h"
#include "support/programs.h"

TEST(DviWriter, FilesReadByAnIndependentRenderer)
{
    // One TeX point is 65536 DVI units.
    constexpr int32_t pt = 65536;
    DviWriter dvi;
    dvi.preamble().nop();
    // dvisvgm reports big points, so the 10pt by 30pt rule becomes 10 × 72/72.27 = 9.96264 high
    // and 29.88792 wide.
    dvi.bop(1).push().down(20 * pt).right(pt, 4).set_rule(10 * pt, 30 * pt).pop().w(2).w0().eop();
    // put_rule rises 2pt from the reference point 5pt down, so its top lies at 3pt = 2.988792 in
    // big points.
    dvi.special("nothing", 4).bop(2).down(5 * pt).put_rule(2 * pt, 4 * pt).eop();
    dvi.postamble();
    TempDir dir;
    dir.write("doc.dvi", dvi.bytes());
    // The pages hold only rules, so fonts are skipped; "%p" names each SVG file by its page
    // number.
    std::string command = "cd '" + dir.path.string() +
                          "' && dvisvgm --page=1- --no-fonts -o '%p.svg' doc.dvi >log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir.path / "log");
    std::string page1 = read_file(dir.path / "1.svg"), page2 = read_file(dir.path / "2.svg");
    EXPECT_NE(page1.find("height='9.96264' width='29.88792'"), std::string::npos) << page1;
    EXPECT_NE(page2.find("y='2.988792' height='1.992528' width='3.985056'"), std::string::npos) << page2;
}
