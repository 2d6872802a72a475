/*
 * Tests load_tfm through a fixture whose units make one pixel one point and whose TFM path is a
 * temporary directory. The tests cover the widths and flags set for a file's codes, the checksum
 * and design-size warnings, and the fallback to cmr10.tfm. They also cover malformed, short and
 * randomly corrupted files, which must end the run with the TFM error. One test reads a real Latin
 * Modern file from the system.
 */
#include <filesystem>
#include <random>
#include <string>

#include "base/scaling.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_definition.h"
#include "fonts/tfm.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/tfm_writer.h"
#include "support/test_run.h"

namespace {

// Scaled points in a TeX point.
constexpr int32_t pt = 65536;

class TfmTest : public QuillTest {
protected:
    TempDir dir;

    void SetUp() override
    {
        QuillTest::SetUp();
        // TeX's units at 72.27 dpi: one pixel is one point.
        test_run.dvi_input.conv = 1.0 / 65536;
        test_run.dvi_input.alpha = 0.0625;
        // A design-size difference of 66 scaled points passes, while 67 warns.
        test_run.dvi_input.font_size_tolerance = 66;
        settings.tfm_path = new_string(dir.path.string());
    }

    FontDesc* font(const char* name, int32_t checksum = 0, int32_t design = 10 * pt)
    {
        // Each font is asked for at 10pt with the given design size and an empty area, so the
        // search goes through tfm_path.
        return new_font_desc(test_run.fonts, checksum, 10 * pt, design, new_string(name), storage.string_pool.empty_string);
    }

    Outcome load(FontDesc* f, int* count = nullptr)
    {
        return capture([&] {
            // load_tfm's result is the number of characters the file defines, stored in count when
            // one is given.
            int n = load_tfm(test_run.config.path_search, test_run.dvi_input, *f);
            if (count)
                *count = n;
        });
    }
};

} // namespace

TEST_F(TfmTest, WidthsOfThePresentCodes)
{
    TfmWriter tfm;
    tfm.character('A', fix_word(0.75)).character('C', fix_word(-0.25)).character('D', fix_word(0.25));
    tfm.character('E', fix_word(0.16)).info('B', {0, 0, 0, 0});
    dir.write("x.tfm", tfm.bytes());
    FontDesc* f = font("x");
    // '@' lies below the file's range and F above it, so their preset values must survive the
    // load.
    f->chars['@'] = {99, nullptr, 9, 0};
    f->chars['F'] = {98, nullptr, 8, char_big};
    int count = 0;
    Outcome out = load(f, &count);
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err, "");
    EXPECT_EQ(count, 4);   // B has an all-zero char_info
    EXPECT_EQ(f->load_state, load_loaded);
    // Pixel widths round halves away from zero here: 7.5 gives 8, 2.5 gives 3 and −2.5 gives −3. A
    // PK escapement of −10.5, by contrast, gives −10.
    const struct {
        int code;
        int32_t tfm_width;
        int pixel_width;
    } cases[] = {
        {'A', 491520, 8},    // 7.5pt
        {'B', 0, 0},         // width index 0
        {'C', -163840, -3},  // -2.5 pixels
        {'D', 163840, 3},    // 2.5 pixels
        {'E', scale_fix_word(fix_word(0.16), 10 * pt), 2},   // 1.6 pixels
        {'@', 99, 9},        // outside bc..ec: left alone
        {'F', 98, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f->chars[c.code].tfm_width, c.tfm_width) << char(c.code);
        EXPECT_EQ(f->chars[c.code].pixel_width, c.pixel_width) << char(c.code);
    }
    // The flags of every code in the range are cleared, A's included. Only F, beyond the range,
    // keeps char_big.
    for (int c = 'A'; c <= 'E'; ++c)
        EXPECT_EQ(f->chars[c].flags, 0) << char(c);
    EXPECT_EQ(f->chars['F'].flags, char_big);
}

TEST_F(TfmTest, ResidentFontsGetEveryCodeOfTheRange)
{
    TfmWriter tfm;
    tfm.character(3, fix_word(0.5)).character(7, fix_word(0.5));
    dir.write("r.tfm", tfm.bytes());
    FontDesc* f = font("r");
    static char dummy;
    // A non-null resident pointer is all the test sets up.
    f->resident = reinterpret_cast<ResidentFont*>(&dummy);
    for (CharDesc& cd : f->chars)
        cd.flags = char_prev_page | char_repacked;
    load(f);
    // A resident font gets exactly char_exists on every code from 3 to 7, including 4 to 6, which
    // the file leaves empty. Codes outside that range keep their flags.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(f->chars[c].flags, c >= 3 && c <= 7 ? char_exists : char_prev_page | char_repacked) << c;
}

TEST_F(TfmTest, ChecksumRules)
{
    // A warning needs both checksums to be non-zero and different, so 0 on either side is
    // accepted. The last case passes a value above the int32_t maximum through the signed field.
    const struct {
        uint32_t tfm;
        int32_t font;
        bool warned;
    } cases[] = {
        {0, 0, false}, {0, 1234, false}, {1234, 0, false}, {1234, 1234, false}, {1234, 1235, true},
        {0xae811a07, static_cast<int32_t>(0xae811a07), false},
    };
    for (const auto& c : cases) {
        TfmWriter tfm;
        tfm.checksum = c.tfm;
        dir.write("c.tfm", tfm.character('a', fix_word(0.5)).bytes());
        Outcome out = load(font("c", c.font));
        EXPECT_EQ(out.err, c.warned ? "quill: Checksum mismatch in c.tfm\n" : "") << c.tfm << " " << c.font;
    }
}

// The file's design size times alpha may differ from the definition's by
// the tolerance and no more.
TEST_F(TfmTest, DesignSizeTolerance)
{
    dir.write("d.tfm", TfmWriter().character('a', fix_word(0.5)).bytes());
    for (int difference : {0, 66, -66, 67, -67, 1000}) {
        // The difference is added to the definition's design size. ±66 passes, ±67 warns, and no
        // case ends the run.
        Outcome out = load(font("d", 0, 10 * pt + difference));
        bool warned = difference > 66 || difference < -66;
        EXPECT_EQ(out.err, warned ? "quill: Design size mismatch in d.tfm\n" : "") << difference;
        EXPECT_EQ(out.exit_code, 0);
    }
}

TEST_F(TfmTest, AreaOrPathAndTheFallback)
{
    TempDir other;
    other.write("own.tfm", TfmWriter().character('a', fix_word(0.1)).bytes());
    dir.write("cmr10.tfm", TfmWriter().character('a', fix_word(0.5)).bytes());

    // A font with an area is looked for there only.
    FontDesc* f = new_font_desc(test_run.fonts, 0, 10 * pt, 10 * pt, "own", new_string(other.path.string() + "/"));
    EXPECT_EQ(load(f).err, "");
    EXPECT_EQ(f->chars['a'].tfm_width, scale_fix_word(fix_word(0.1), 10 * pt));

    FontDesc* missing = font("nosuch", 77);
    // nosuch.tfm exists nowhere, so the metrics of cmr10.tfm on tfm_path are used, giving a's 0.5
    // × 10pt = 5pt.
    Outcome out = load(missing);
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err, "quill: Can't open font metric file nosuch.tfm\n"
                       "quill: I will use cmr10.tfm instead, so expect bad output.\n");
    EXPECT_EQ(missing->chars['a'].tfm_width, 5 * pt);

    // The messages go on naming the file that was asked for.
    TfmWriter cmr;
    // With cmr10.tfm now carrying checksum 1, the 77 asked for disagrees, and the warning names
    // nosuch.tfm.
    cmr.checksum = 1;
    dir.write("cmr10.tfm", cmr.character('a', fix_word(0.5)).bytes());
    out = load(font("nosuch", 77));
    EXPECT_EQ(out.err, "quill: Can't open font metric file nosuch.tfm\n"
                       "quill: I will use cmr10.tfm instead, so expect bad output.\n"
                       "quill: Checksum mismatch in nosuch.tfm\n");

    // Once cmr10.tfm is removed, the fallback fails too and the run ends with exit code 1. The
    // first message names the file with its area.
    std::filesystem::remove(dir.path / "cmr10.tfm");
    FontDesc* in_area = new_font_desc(test_run.fonts, 0, 10 * pt, 10 * pt, "gone", new_string(other.path.string() + "/"));
    out = load(in_area);
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.err, "quill: Can't open font metric file " + other.path.string() + "/gone.tfm\n" +
                           "quill: I will use cmr10.tfm instead, so expect bad output.\n"
                           "quill: ! I can't find cmr10.tfm; please reinstall me with proper paths\n");
}

TEST_F(TfmTest, MalformedFilesAreRefused)
{
    auto base = [] {
        TfmWriter tfm;
        tfm.character('a', fix_word(0.5)).character('b', fix_word(0.25));
        return tfm;
    };
    // Each case breaks one count of the two-character file. ec 256 and bc 300 lie past the codes,
    // and bc 'b' + 2 makes a range shorter than empty. nw 257 exceeds 256 widths, nw 2 leaves too
    // few widths for the characters' indices, and a's index 200 lies beyond the table. A
    // 40000-word header runs past the cut file.
    const struct {
        TfmWriter tfm;
        const char* reason;
    } cases[] = {
        {[&] { auto t = base(); t.ec = 256; return t; }(), "character codes out of range"},
        {[&] { auto t = base(); t.bc = 300; t.ec = 0xffff; return t; }(), "character codes out of range"},
        {[&] { auto t = base(); t.bc = 'b' + 2; return t; }(), "character codes out of range"},
        {[&] { auto t = base(); t.nw = 257; return t; }(), "too many widths"},
        {[&] { auto t = base(); t.nw = 2; return t; }(), "width index out of range"},
        {[&] { auto t = base(); t.info('a', {200, 1, 0, 0}); return t; }(), "width index out of range"},
        {[&] { auto t = base(); t.lh = 40000; t.cut_at = 1000; return t; }(), "unexpected eof"},
    };
    for (const auto& c : cases) {
        dir.write("bad.tfm", c.tfm.bytes());
        Outcome out = load(font("bad"));
        EXPECT_EQ(out.exit_code, 1) << c.reason;
        EXPECT_EQ(out.err, std::string("quill: ! Bad TFM file bad.tfm: ") + c.reason + "\n");
    }
    // An empty range (bc = ec + 1) is a font without characters.
    TfmWriter empty;
    dir.write("empty.tfm", empty.bytes());
    int count = -1;
    EXPECT_EQ(load(font("empty"), &count).exit_code, 0);
    EXPECT_EQ(count, 0);
}

// Cut anywhere before the end of the width table, the file is refused;
// what follows the widths is never read.
TEST_F(TfmTest, ShortFiles)
{
    TfmWriter tfm;
    tfm.character('a', fix_word(0.5)).character('z', fix_word(0.25));
    // The file holds 24 bytes of counts, the header's 2 words, 26 char_info words for a to z, and
    // 3 widths (the zero width and two more), so the widths end at 24 + 4 × 31 = 148.
    size_t widths_end = 24 + 4 * (2 + 26 + 3);
    size_t full = tfm.bytes().size();
    for (size_t cut = 0; cut <= full; ++cut) {
        tfm.cut_at = cut;
        dir.write("short.tfm", tfm.bytes());
        Outcome out = load(font("short"));
        if (cut < widths_end)
            EXPECT_EQ(out.err, "quill: ! Bad TFM file short.tfm: unexpected eof\n") << cut;
        else
            EXPECT_EQ(out.err, "") << cut;
    }
}

TEST_F(TfmTest, RealLatinModernFont)
{
    const std::filesystem::path lm = "/usr/share/texmf/fonts/tfm/public/lm";
    ASSERT_TRUE(std::filesystem::exists(lm / "ec-lmr10.tfm")) << "the lmodern package is needed";
    // The first entry of the ;-separated path doesn't exist, so the search must go on to the
    // lmodern directory.
    settings.tfm_path = new_string("/nowhere;" + lm.string());
    // At 300 dpi with TeX's units.
    test_run.dvi_input.conv = 30000.0 / 473628672.0;
    // 0xae811a07 must agree with the file, since no warning is expected, while 1 in its place
    // warns.
    FontDesc* f = font("ec-lmr10", static_cast<int32_t>(0xae811a07));
    int count = 0;
    Outcome out = load(f, &count);
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err, "");
    EXPECT_EQ(count, 256);
    // Digits are half an em wide in every Computer Modern style font.
    for (int c = '0'; c <= '9'; ++c) {
        EXPECT_EQ(f->chars[c].tfm_width, 5 * pt) << char(c);
        EXPECT_EQ(f->chars[c].pixel_width, 21) << char(c);   // 20.76 pixels
    }
    EXPECT_GT(f->chars['M'].tfm_width, 9.16 * pt);
    EXPECT_LT(f->chars['M'].tfm_width, 9.17 * pt);
    EXPECT_GT(f->chars['m'].tfm_width, f->chars['a'].tfm_width);

    EXPECT_EQ(load(font("ec-lmr10", 1)).err, "quill: Checksum mismatch in ec-lmr10.tfm\n");
}

TEST_F(TfmTest, CorruptedFilesNeverReadOutsideTheTables)
{
    TfmWriter tfm;
    for (int c = 'a'; c <= 'k'; ++c)
        tfm.character(c, fix_word(0.05 * (c - 'a')));
    const std::string good = tfm.bytes();
    // The fixed seed makes the 2000 trials the same on every run. Each trial overwrites two random
    // bytes among the first 80, which hold the counts and tables.
    std::mt19937 random(99);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string bytes = good;
        for (int i = 0; i < 2; ++i)
            bytes[random() % 80] = static_cast<char>(random() & 0xff);   // the counts and tables
        dir.write("corrupt.tfm", bytes);
        Outcome out = load(font("corrupt"));
        // A corruption the loader accepts passes. Any refusal must be exit code 1 with the TFM
        // error as the last line.
        if (out.exit_code == 0)
            continue;
        EXPECT_EQ(out.exit_code, 1) << trial;
        // Searching back from size − 2 skips the final newline and finds the one before the last
        // line. If there is none, the whole stream is that line.
        size_t last_line = out.err.rfind('\n', out.err.size() - 2);
        std::string message = out.err.substr(last_line == std::string::npos ? 0 : last_line + 1);
        EXPECT_EQ(message.rfind("quill: ! Bad TFM file corrupt.tfm: ", 0), 0u) << trial << ": " << out.err;
    }
}
