// Pictures made by real programs (ImageMagick's convert and netpbm) and by
// our own writers, printed with ky:graph and rendered by Ghostscript: each
// shows pixel for pixel as the black-and-white version of its source (white
// exactly where the source is pure white), at its own size and scaled.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/string_pool.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/page_writer.h"
#include "support/picture_check.h"
#include "support/picture_writers.h"
#include "support/programs.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

constexpr int dpi = 300;
constexpr int picture_width = 37;    // not a multiple of 8: rows end in padding
constexpr int picture_height = 23;

// Two colours, ten (with light grays and off-whites), and forty.
const RgbPicture& two_colours()
{
    static const RgbPicture p = patterned_picture(picture_width, picture_height, {pure_white, {0, 0, 0}});
    return p;
}

const RgbPicture& ten_colours()
{
    static const RgbPicture p = patterned_picture(picture_width, picture_height, test_colours());
    return p;
}

const RgbPicture& forty_colours()
{
    static const RgbPicture p = [] {
        std::vector<Rgb> colours = test_colours();
        for (int i = 0; colours.size() < 40; ++i)
            colours.push_back({static_cast<uint8_t>(i * 6), static_cast<uint8_t>(250 - i * 5), static_cast<uint8_t>(i * 3)});
        return patterned_picture(picture_width, picture_height, colours);
    }();
    return p;
}

// Colours that survive 5 bits per channel: black, white, full colours.
const RgbPicture& sixteen_bit_colours()
{
    static const RgbPicture p =
        patterned_picture(picture_width, picture_height,
                          {pure_white, {0, 0, 0}, {255, 0, 0}, {0, 255, 255}, {255, 255, 0}, {128, 128, 128}});
    return p;
}

struct PictureCase {
    const char* file;                  // made in the test directory
    const RgbPicture& (*source)();
    // A shell command run in the directory on the source saved as "in.ppm",
    // or none: our own writer makes the file.
    const char* command;
    std::string (*writer)(const RgbPicture&);
    // What the file must be, so that the case covers what it names: the
    // byte at each offset.
    std::vector<std::pair<int, int>> header;
};

// Offsets of the header bytes that tell depth and compression.
constexpr int pcx_bits = 3, pcx_planes = 65;
constexpr int bmp_info_size = 14, bmp_bits = 28, bmp_compression = 30;

const std::vector<PictureCase> cases = {
    // netpbm.
    {"n1.bmp", two_colours, "ppmtobmp -bpp 1 in.ppm > n1.bmp", nullptr, {{bmp_bits, 1}}},
    {"n4.bmp", ten_colours, "ppmtobmp -bpp 4 in.ppm > n4.bmp", nullptr, {{bmp_bits, 4}}},
    {"n8.bmp", forty_colours, "ppmtobmp -bpp 8 in.ppm > n8.bmp", nullptr, {{bmp_bits, 8}}},
    {"n24.bmp", ten_colours, "ppmtobmp -bpp 24 in.ppm > n24.bmp", nullptr, {{bmp_bits, 24}}},
    {"n8os2.bmp", forty_colours, "ppmtobmp -os2 -bpp 8 in.ppm > n8os2.bmp", nullptr, {{bmp_info_size, 12}}},
    {"n1.pcx", two_colours, "ppmtopcx in.ppm > n1.pcx", nullptr, {{pcx_bits, 1}, {pcx_planes, 1}}},
    {"n1x4.pcx", ten_colours, "ppmtopcx in.ppm > n1x4.pcx", nullptr, {{pcx_bits, 1}, {pcx_planes, 4}}},
    {"n4.pcx", ten_colours, "ppmtopcx -packed in.ppm > n4.pcx", nullptr, {{pcx_bits, 4}, {pcx_planes, 1}}},
    {"n8.pcx", forty_colours, "ppmtopcx -8bit in.ppm > n8.pcx", nullptr, {{pcx_bits, 8}, {pcx_planes, 1}}},
    {"n24.pcx", ten_colours, "ppmtopcx -24bit in.ppm > n24.pcx", nullptr, {{pcx_bits, 8}, {pcx_planes, 3}}},
    // ImageMagick.
    {"i1.bmp", two_colours, "/usr/bin/convert in.ppm -type bilevel BMP3:i1.bmp", nullptr, {{bmp_bits, 1}}},
    {"i4.bmp", ten_colours, "/usr/bin/convert in.ppm +dither -type palette BMP3:i4.bmp", nullptr, {{bmp_bits, 4}}},
    {"i8.bmp", forty_colours, "/usr/bin/convert in.ppm +dither -type palette BMP3:i8.bmp", nullptr, {{bmp_bits, 8}}},
    {"i8rle.bmp", forty_colours, "/usr/bin/convert in.ppm +dither -type palette -compress RLE BMP3:i8rle.bmp", nullptr,
     {{bmp_bits, 8}, {bmp_compression, 1}}},
    {"i24.bmp", ten_colours, "/usr/bin/convert in.ppm BMP3:i24.bmp", nullptr, {{bmp_bits, 24}}},
    // Its default BMP has a 124-byte information header.
    {"i24v5.bmp", ten_colours, "/usr/bin/convert in.ppm i24v5.bmp", nullptr, {{bmp_info_size, 124}, {bmp_bits, 24}}},
    {"i4os2.bmp", ten_colours, "/usr/bin/convert in.ppm +dither -type palette BMP2:i4os2.bmp", nullptr, {{bmp_info_size, 12}}},
    {"i8.pcx", forty_colours, "/usr/bin/convert in.ppm +dither -type palette i8.pcx", nullptr, {{pcx_bits, 8}, {pcx_planes, 1}}},
    {"i24.pcx", ten_colours, "/usr/bin/convert in.ppm i24.pcx", nullptr, {{pcx_bits, 8}, {pcx_planes, 3}}},
    // Our own writers.
    {"v1.msp", ten_colours, nullptr, [](const RgbPicture& p) { return msp_file(p, 1); }, {}},
    {"v2.msp", ten_colours, nullptr, [](const RgbPicture& p) { return msp_file(p, 2); }, {}},
    {"o1.pcx", ten_colours, nullptr, pcx_file, {}},
    {"top1.bmp", two_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 1, .top_down = true}); }, {}},
    {"top8.bmp", forty_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 8, .top_down = true}); },
     {}},
    {"top24.bmp", ten_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 24, .top_down = true}); },
     {}},
    {"rle4.bmp", ten_colours, nullptr,
     [](const RgbPicture& p) { return bmp_file(p, {.bits = 4, .compression = BmpCompression::rle4}); }, {}},
    {"rle8.bmp", forty_colours, nullptr,
     [](const RgbPicture& p) { return bmp_file(p, {.bits = 8, .compression = BmpCompression::rle8}); }, {}},
    {"short24.bmp", ten_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 24, .short_header = true}); },
     {}},
    {"short32.bmp", ten_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 32, .short_header = true}); },
     {}},
    {"p16.bmp", sixteen_bit_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 16}); }, {}},
    {"f16.bmp", sixteen_bit_colours, nullptr,
     [](const RgbPicture& p) { return bmp_file(p, {.bits = 16, .compression = BmpCompression::bit_fields}); }, {}},
    {"p32.bmp", ten_colours, nullptr, [](const RgbPicture& p) { return bmp_file(p, {.bits = 32}); }, {}},
    {"f32.bmp", ten_colours, nullptr,
     [](const RgbPicture& p) { return bmp_file(p, {.bits = 32, .compression = BmpCompression::bit_fields}); }, {}},
};

// How a case is placed: its own size, twice as large, and three times as
// wide only. The wanted sizes are given in big points (at 300 dpi 0.24 bp
// to the pixel).
struct Placing {
    int scale_x, scale_y;
    int h;   // page column of the top-left corner; rows are given per case
};

constexpr Placing placings[] = {{1, 1, 0}, {2, 2, 60}, {3, 1, 160}};
constexpr int row_pitch = 2 * picture_height + 6;

std::string wanted_size(const Placing& p)
{
    if (p.scale_x == 1 && p.scale_y == 1)
        return "";
    auto bp = [](int pixels) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%02dbp", pixels * 24 / 100, pixels * 24 % 100);
        return std::string(text);
    };
    return " " + bp(picture_width * p.scale_x) + "," + bp(picture_height * p.scale_y);
}

class PictureRender : public QuillTest {
protected:
    TempDir dir;

    void SetUp() override
    {
        QuillTest::SetUp();
        prepare_page_output(dir.path);
        settings.h_dpi = settings.v_dpi = dpi;
        settings.figure_path = new_string(dir.path.string());
        add_header(run_parts(test_run), "tex.pro");
        add_header(run_parts(test_run), "special.pro");
    }

    void make(const PictureCase& c)
    {
        const RgbPicture& source = c.source();
        if (c.writer) {
            dir.write(c.file, c.writer(source));
            return;
        }
        dir.write("in.ppm", ppm_file(source));
        ProgramResult r = run_program(
            {.program = "sh", .system_program = true, .args = {"-c", c.command}, .directory = dir.path});
        ASSERT_EQ(r.exit_code, 0) << c.command << "\n" << r.err;
    }
};

TEST_F(PictureRender, EveryProducerAndDepthPrintsAsItsBlackAndWhiteVersion)
{
    for (const PictureCase& c : cases) {
        make(c);
        std::string bytes = read_file(dir.path / c.file);
        for (auto [offset, value] : c.header)
            ASSERT_EQ(static_cast<unsigned char>(bytes.at(offset)), value) << c.file << " at " << offset;
    }
    Outcome o = capture([&] {
        write_one_page({}, [&] {
            for (size_t i = 0; i < cases.size(); ++i)
                for (const Placing& p : placings) {
                    test_run.output.positions.cur_h = p.h;
                    test_run.output.positions.cur_v = static_cast<int>(i) * row_pitch;
                    output_special("ky:graph " + std::string(cases[i].file) + wanted_size(p));
                }
        });
    });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    Rendering r = render_pbm(dir.path / "page.ps", dpi, dpi, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    for (size_t i = 0; i < cases.size(); ++i)
        for (const Placing& p : placings) {
            std::string where;
            EXPECT_EQ(picture_mismatches(r.pages[0], cases[i].source(), dpi + p.h, dpi + static_cast<int>(i) * row_pitch,
                                         p.scale_x, p.scale_y, &where),
                      0)
                << cases[i].file << " scaled " << p.scale_x << "x" << p.scale_y << " " << where;
        }
}

} // namespace
