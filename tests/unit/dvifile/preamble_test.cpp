/*
 * Checks read_dvi_preamble, which reads the preamble into dvi_input's num, den, mag and comment
 * fields. From these and from settings it derives conv, v_conv, alpha and font_size_tolerance. The
 * tests cover TeX and groff units, how settings.mag and mag_override combine with the file's
 * magnification, skipping the comment while marking glyphs, and the fatal messages for malformed
 * preambles. Unless settings.quiet is set, the comment and the output name are reported on stderr.
 */
#include <string>

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "dvifile/preamble.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/test_run.h"

using PreambleTest = QuillTest;

TEST_F(PreambleTest, TexValuesAt300Dpi)
{
    test_run.facts.output_name = new_string("paper.ps");
    attach_dvi_bytes(DviWriter().preamble(tex_num, tex_den, 1000, " TeX output").bytes());
    Outcome out = capture([] { read_dvi_preamble(test_run.dvi_input, test_run.facts); });
    EXPECT_EQ(out.exit_code, 0);
    // With quiet off, the comment is echoed in quotes and followed by the output name.
    EXPECT_EQ(out.err, "' TeX output' -> paper.ps\n");
    EXPECT_EQ(test_run.dvi_input.preamble_comment, " TeX output");
    EXPECT_EQ(test_run.dvi_input.num, tex_num);
    EXPECT_EQ(test_run.dvi_input.den, tex_den);
    EXPECT_EQ(test_run.dvi_input.mag, 1000);
    // conv is num × 300 × mag / (den × 254000000), the same formula MagnificationOptions checks,
    // giving pixels per DVI unit at the default 300 dpi.
    EXPECT_DOUBLE_EQ(test_run.dvi_input.conv, 30000.0 / 473628672.0);
    EXPECT_NEAR(test_run.dvi_input.conv, 6.334e-5, 1e-8);
    // With equal horizontal and vertical resolution, v_conv equals conv.
    EXPECT_DOUBLE_EQ(test_run.dvi_input.v_conv, test_run.dvi_input.conv);
    EXPECT_DOUBLE_EQ(test_run.dvi_input.alpha, 0.0625);
    // The tolerance is int(h_dpi / (72270 × conv)) + 1, as GroffValues computes it. Here 72270 ×
    // 6.334e-5 ≈ 4.58, 300 / 4.58 ≈ 65.5, and 65 + 1 gives 66.
    EXPECT_EQ(test_run.dvi_input.font_size_tolerance, 66);
    // The 15 fixed bytes (opcode, id, num, den, mag and comment length) are followed by the 11
    // comment bytes.
    EXPECT_EQ(dvi_tell(test_run.dvi_input), 15 + 11);
}

// groff -Tdvi writes its own num and den.
TEST_F(PreambleTest, GroffValues)
{
    settings.h_dpi = 600;
    // A vertical resolution half the horizontal one makes v_conv half of conv.
    settings.v_dpi = 300;
    settings.quiet = true;
    attach_dvi_bytes(DviWriter().preamble(254000, 57816, 1000, "").bytes());
    Outcome out = capture([] { read_dvi_preamble(test_run.dvi_input, test_run.facts); });
    EXPECT_EQ(out.err, "");
    // conv uses the horizontal 600 dpi.
    double conv = 254000.0 * 600 * 1000 / (57816.0 * 254000000.0);
    EXPECT_DOUBLE_EQ(test_run.dvi_input.conv, conv);
    EXPECT_DOUBLE_EQ(test_run.dvi_input.v_conv, conv / 2);
    EXPECT_DOUBLE_EQ(test_run.dvi_input.alpha, (57816.0 / 7227 / 1048576) * (25400000.0 / 254000));
    EXPECT_EQ(test_run.dvi_input.font_size_tolerance, static_cast<int>(600 / (72270 * conv)) + 1);
    // conv ≈ 600 / 57816 ≈ 0.0104, so 72270 × conv ≈ 750 and 600 / 750 = 0.8 truncates to 0,
    // leaving only the added 1.
    EXPECT_EQ(test_run.dvi_input.font_size_tolerance, 1);
}

TEST_F(PreambleTest, MagnificationOptions)
{
    const struct {
        int option_mag;
        int override;    // +1 for -x, -1 for -y
        int file_mag;
        int mag;
    } cases[] = {
        {0, 0, 1000, 1000},
        {0, 0, 1200, 1200},
        {2000, 1, 1000, 2000},
        {2000, 1, 1200, 2000},
        {2000, -1, 1000, 2000},
        {2000, -1, 1200, 2400},
        {1000, -1, 1095, 1095},
        {1500, -1, 1001, 1502},   // (1501500 + 500) / 1000 truncates
        {1500, -1, 1, 2},
    };
    // With an override of 0 the file's mag stands, and with +1 the option replaces it. With -1 the
    // two combine as (option × file + 500) / 1000, so 2000 and 1200 give 2400, and 1500 and 1 give
    // 2000 / 1000 = 2.
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.quiet = true;
        settings.mag = c.option_mag;
        settings.mag_override = c.override;
        attach_dvi_bytes(DviWriter().preamble(tex_num, tex_den, c.file_mag).bytes());
        // The glyph-marking pass reads the preamble before the section scan does.
        for (bool marking : {true, false}) {
            // Both passes must give the same mag, so re-reading the preamble does not compound the
            // -y product.
            test_run.dvi_input.marking_glyphs = marking;
            // Each pass seeks back to 0 so that it reads the preamble from its start.
            dvi_seek(test_run.dvi_input, 0);
            read_dvi_preamble(test_run.dvi_input, test_run.facts);
            EXPECT_EQ(test_run.dvi_input.mag, c.mag) << c.option_mag << " " << c.override << " " << c.file_mag;
            EXPECT_DOUBLE_EQ(test_run.dvi_input.conv, tex_num * 300.0 * c.mag / (tex_den * 254000000.0));
        }
    }
}

TEST_F(PreambleTest, CommentSkippedWhileMarkingGlyphs)
{
    test_run.dvi_input.marking_glyphs = true;
    // The byte 42 after the preamble shows that the comment bytes were consumed, not left unread.
    attach_dvi_bytes(DviWriter().preamble(tex_num, tex_den, 1000, "hidden").raw({42}).bytes());
    Outcome out = capture([] { read_dvi_preamble(test_run.dvi_input, test_run.facts); });
    EXPECT_EQ(out.err, "");
    // While marking glyphs, the comment is neither stored nor reported.
    EXPECT_EQ(test_run.dvi_input.preamble_comment, "");
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 42);
}

TEST_F(PreambleTest, BadPreambles)
{
    // The cases are: a wrong id, a first byte other than 247, an empty file, the opcode alone, a
    // preamble cut at 17 bytes (the 15 fixed ones plus two of the three comment bytes), and a zero
    // or negative num, den or mag.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {DviWriter().preamble(tex_num, tex_den, 1000, "", 3).bytes(), "! Bad DVI file: id byte not 2"},
        {DviWriter().raw({248, 2}).bytes(), "! Bad DVI file: first byte not preamble"},
        {"", "! unexpected eof on DVI file"},
        {DviWriter().raw({247}).bytes(), "! unexpected eof on DVI file"},
        {DviWriter().preamble(tex_num, tex_den, 1000, "abc").bytes().substr(0, 17),
         "! unexpected eof on DVI file"},
        {DviWriter().preamble(0, tex_den, 1000).bytes(), "! Bad DVI file: num, den and magnification must be positive"},
        {DviWriter().preamble(tex_num, -1, 1000).bytes(), "! Bad DVI file: num, den and magnification must be positive"},
        {DviWriter().preamble(tex_num, tex_den, 0).bytes(), "! Bad DVI file: num, den and magnification must be positive"},
    };
    // Each case ends the run, so each one starts from a fresh run.
    for (const auto& c : cases) {
        fresh_test_run("quill");
        attach_dvi_bytes(c.bytes);
        Outcome out = capture([] { read_dvi_preamble(test_run.dvi_input, test_run.facts); });
        EXPECT_EQ(out.exit_code, 1) << c.message;
        EXPECT_EQ(out.err, std::string("quill: ") + c.message + "\n");
    }
    // An id byte of 3 is refused before anything behind it is read.
    fresh_test_run("quill");
    // Only the opcode and id are present, so the id check must come before num is read, or the
    // message would be the eof one.
    attach_dvi_bytes(DviWriter().raw({247, 3}).bytes());
    EXPECT_EQ(capture([] { read_dvi_preamble(test_run.dvi_input, test_run.facts); }).err, "quill: ! Bad DVI file: id byte not 2\n");
}

TEST_F(PreambleTest, MultiplyingMagnificationsCannotOverflow)
{
    settings.quiet = true;
    settings.mag = 100000;
    settings.mag_override = -1;
    // The -y product 100000 × 2000000000 lies far outside 32 bits. The expected result is the same
    // fatal message as for a non-positive magnification.
    attach_dvi_bytes(DviWriter().preamble(tex_num, tex_den, 2000000000).bytes());
    Outcome out = capture([] { read_dvi_preamble(test_run.dvi_input, test_run.facts); });
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.err, "quill: ! Bad DVI file: num, den and magnification must be positive\n");
}
