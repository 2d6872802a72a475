// Font subsets as a user meets them: quill installed, set up by quill-setup,
// with the installed config.ps that turns -j on. The example tour, a groff
// document and an EC document with accented letters, all in the machine's
// lmodern fonts, and a document in the test writer's font whose accented
// letter is built with seac: each prints pixel for pixel as with -j0 (the
// whole font files), Ghostscript seeing none of the machine's fonts, and
// the documents in lmodern take at most a quarter of the bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/lmodern.h"
#include "support/programs.h"
#include "support/tfm_writer.h"
#include "support/type1_writer.h"
#include "output/output_part.h"

namespace fs = std::filesystem;

namespace {

constexpr int dpi = 300;
const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";

class InstalledSubsets : public ::testing::Test {
protected:
    TempDir prefix, home, work;

    void SetUp() override
    {
        ASSERT_FALSE(lmodern_directory("type1").empty()) << "the lmodern fonts are installed";
        ProgramResult installed = run_program(
            {.program = "cmake", .system_program = true, .args = {"--install", QUILL_BINARY_DIR, "--prefix", prefix.path.string()}});
        ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
        ProgramResult setup = as_user("quill-setup", {});
        ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
    }

    // An installed program with nothing in the environment but PATH, HOME,
    // the font cache and a TFM path that also searches the work directory.
    ProgramResult as_user(const std::string& program, const std::vector<std::string>& args)
    {
        const char* path = std::getenv("PATH");
        ProgramRun run{.program = "env", .system_program = true};
        run.args = {"-i", "PATH=" + (prefix.path / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
                    "HOME=" + home.path.string(), "XDG_CACHE_HOME=" + (home.path / ".cache").string(),
                    "TEXFONTS=.;", program};
        run.args.insert(run.args.end(), args.begin(), args.end());
        run.directory = work.path;
        return run_program(run);
    }

    // Prints the document with subsets (the installed default) and with
    // whole fonts; both render alike, page for page, with ink. Returns the
    // sizes of the two outputs.
    std::pair<size_t, size_t> print_both_ways(const std::string& document)
    {
        ProgramResult subset = as_user("quill", {"-q", document, "-o", "subset.ps"});
        EXPECT_EQ(subset.exit_code, 0) << subset.err;
        EXPECT_EQ(subset.err, "") << "no warning";
        ProgramResult whole = as_user("quill", {"-q", "-j0", document, "-o", "whole.ps"});
        EXPECT_EQ(whole.exit_code, 0) << whole.err;
        EXPECT_EQ(whole.err, "");
        Rendering a = render_pbm_on_own_paper(work.path / "subset.ps", dpi);
        EXPECT_TRUE(a.ok()) << a.log;
        Rendering b = render_pbm_on_own_paper(work.path / "whole.ps", dpi);
        EXPECT_TRUE(b.ok()) << b.log;
        EXPECT_EQ(a.pages.size(), b.pages.size());
        EXPECT_FALSE(a.pages.empty());
        for (size_t i = 0; i < a.pages.size() && i < b.pages.size(); ++i) {
            EXPECT_GT(b.pages[i].count_black(), 1000) << "page " << i + 1;
            EXPECT_TRUE(a.pages[i].bits == b.pages[i].bits) << document << ", page " << i + 1;
        }
        return {fs::file_size(work.path / "subset.ps"), fs::file_size(work.path / "whole.ps")};
    }
};

} // namespace

// The sizes are the README's; the lmodern fonts may change them a little.
TEST_F(InstalledSubsets, TourAndGroffDocumentPrintAsWithWholeFontsInAQuarterOfTheBytes)
{
    for (const char* file : {"tour.dvi", "quill.eps"})
        fs::copy_file(examples / file, work.path / file);
    const auto [tour_subset, tour_whole] = print_both_ways("tour");
    EXPECT_LE(tour_subset * 4, tour_whole);
    std::printf("tour.dvi: %zu bytes with subsets, %zu with whole fonts\n", tour_subset, tour_whole);

    std::string troff = ".po 1i\n.ll 6i\n";
    for (const char* font : {"R", "B", "I", "CW"})
        troff += ".ft " + std::string(font) +
            "\nA groff document in Latin Modern: quick brown foxes jump over lazy dogs, 0123456789.\n.sp\n";
    work.write("letter.tr", troff);
    ProgramResult groff =
        run_program({.program = "sh",
                     .system_program = true,
                     .args = {"-c", "groff -F \"$0\" -Tdvi -ww letter.tr > letter.dvi", (examples / "font").string()},
                     .directory = work.path});
    ASSERT_EQ(groff.exit_code, 0) << groff.err;
    const auto [groff_subset, groff_whole] = print_both_ways("letter");
    EXPECT_LE(groff_subset * 4, groff_whole);
    std::printf("groff document: %zu bytes with subsets, %zu with whole fonts\n", groff_subset, groff_whole);
}

// é, ü and Å in the EC encoding of ec-lmr10, through the map's encoding
// file; and in the writer's font, whose é is e and acute joined by seac.
TEST_F(InstalledSubsets, AccentedLettersPrint)
{
    const int32_t sp_per_inch = static_cast<int32_t>(72.27 * 65536);
    DviWriter ec;
    ec.preamble().bop(1).fnt_def(0, "ec-lmr10", 20 << 16, 10 << 16).fnt(0).down(sp_per_inch).set("e\xE9u\xFC" "A\xC5");
    ec.eop().postamble();
    work.write("ec.dvi", ec.bytes());
    print_both_ways("ec");

    const Type1Parts font = type1_parts(sample_type1_recipe());
    work.write("qtest.pfb", pfb_file(font));
    std::string enc = "/encqtest [";
    for (int code = 0; code < 256; ++code)
        enc += code == 'A' ? " /A" : code == 'e' ? " /e" : code == 0xE9 ? " /eacute" : " /.notdef";
    work.write("qtest.enc", enc + " ] def\n");
    work.write("psfonts.map", "qtest QuillTest \"encqtest ReEncodeFont\" <qtest.enc <qtest.pfb\n");
    work.write("qtest.tfm",
               TfmWriter().character('A', fix_word(0.6)).character('e', fix_word(0.5)).character(0xE9, fix_word(0.5)).bytes());
    DviWriter seac;
    seac.preamble().bop(1).fnt_def(0, "qtest", 40 << 16, 10 << 16).fnt(0).down(sp_per_inch).set("Ae\xE9");
    seac.eop().postamble();
    work.write("seac.dvi", seac.bytes());
    const auto [seac_subset, seac_whole] = print_both_ways("seac");
    EXPECT_LT(seac_subset, seac_whole) << "glyphs left out";
    EXPECT_NE(read_file(work.path / "subset.ps").find("%%BeginProcSet: qtest.pfb"), std::string::npos);
}
