// Resident fonts under Ghostscript: an lmodern font, made resident through
// its map line and downloaded as headers (encoding vector and Type 1
// program), is set up by rf as the section's font download calls it, with
// the map instructions applied, and prints its glyphs at the size and place
// the document asks for, advancing by the TFM widths.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "config/resident_fonts.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_definition.h"
#include "fonts/font_loading.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/lmodern.h"
#include "support/page_writer.h"
#include "support/programs.h"
#include "support/sample_font.h"
#include "config/config_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t pt = 65536;

// The bounding box of the glyph Gamma in LMRoman10-Regular, in thousandths
// of the em (its metric file says so).
constexpr double gamma_left = 33, gamma_right = 582, gamma_top = 680;

struct PixelBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;   // right, bottom exclusive
};

// The black pixels' bounding box inside a window of the raster.
PixelBox black_box(const Bitmap& b, int x0, int y0, int x1, int y1)
{
    PixelBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (b.black(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

class ResidentRender : public QuillTest {
protected:
    TempDir dir;
    fs::path tfm_dir = lmodern_directory("tfm");

    void SetUp() override
    {
        QuillTest::SetUp();
        ASSERT_FALSE(tfm_dir.empty()) << "the lmodern fonts are installed";
        prepare_page_output(dir.path);
        settings.header_path = new_string(lmodern_directory("enc").string() + ";" +
                                          lmodern_directory("type1").string() + ";c:\\tarvo\\data\\quill");
        settings.tfm_path = new_string(dir.path.string() + ";" + tfm_dir.string());
        settings.config_path = new_string(dir.path.string() + ";" + lmodern_directory("map").string());
    }

    // The conversion values of a DVI file in TeX's units (scaled points).
    void set_resolution(int h_dpi, int v_dpi)
    {
        settings.h_dpi = h_dpi;
        settings.v_dpi = v_dpi;
        test_run.dvi_input.mag = 1000;
        const double num = 25400000, den = 473628672;
        test_run.dvi_input.conv = num * h_dpi * test_run.dvi_input.mag / (den * 254000000.0);
        test_run.dvi_input.v_conv = num * v_dpi * test_run.dvi_input.mag / (den * 254000000.0);
        test_run.dvi_input.alpha = (den / 7227.0 / 1048576.0) * (25400000.0 / num);
    }

    // A font of the document at 40 points, decided on first use.
    FontDesc* resident(const char* name)
    {
        FontDesc* f = new_font_desc(test_run.fonts, 0, 40 * pt, 10 * pt, new_string(name), storage.string_pool.empty_string);
        bool became_resident = false;
        Outcome o = capture([&] { became_resident = resident_font(run_parts(test_run), *f); });
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_TRUE(became_resident) << name;
        int count = 0;
        for (const CharDesc& c : f->chars)
            count += (c.flags & char_exists) != 0;
        EXPECT_GT(count, 100) << name;
        return f;
    }

    Bitmap render(const std::function<void()>& downloads, const std::function<void()>& page)
    {
        Outcome o = capture([&] { write_one_page(downloads, page); });
        EXPECT_EQ(o.exit_code, 0) << o.err;
        Rendering r = render_pbm(dir.path / "page.ps", settings.h_dpi, settings.v_dpi, 612, 792);
        EXPECT_TRUE(r.ok()) << r.log;
        return r.pages.empty() ? Bitmap{} : r.pages[0];
    }
};

// Defines font number n from a resident font for the given codes, the way
// the section's font download does: the widths from code 255 down, "k ["
// for k unused codes, the instructions, the count, the size in pixels and
// the PostScript name.
void rf_call(const FontDesc& f, int n, const std::set<int>& used)
{
    char name[4] = "/";
    make_ps_font_name(name + 1, n);
    cmd_out(test_run.output.output_state, name);
    int skipped = 0;
    for (int c = 255; c >= 0; --c) {
        if (!used.count(c)) {
            ++skipped;
            continue;
        }
        if (skipped > 0) {
            num_out(test_run.output.output_state, skipped);
            raw_char_out(test_run.output.output_state, '[');
            skipped = 0;
        }
        num_out(test_run.output.output_state, f.chars[c].pixel_width);
    }
    if (skipped > 0) {
        num_out(test_run.output.output_state, skipped);
        raw_char_out(test_run.output.output_state, '[');
    }
    raw_char_out(test_run.output.output_state, '{');
    if (f.resident->instructions)
        cmd_out(test_run.output.output_state, f.resident->instructions);
    raw_char_out(test_run.output.output_state, '}');
    num_out(test_run.output.output_state, static_cast<long>(used.size()));
    float size = static_cast<float>(static_cast<float>(f.scaled_size / 655360.0) *
                                    static_cast<float>(test_run.dvi_input.mag / 7200.0)) *
                 static_cast<float>(settings.h_dpi);
    char text[32];
    std::snprintf(text, sizeof text, "%f", size);
    cmd_out(test_run.output.output_state, text);
    cmd_out(test_run.output.output_state, (std::string("/") + f.resident->ps_name).c_str());
    cmd_out(test_run.output.output_state, "rf");
}

// Gammas (code 0 of the map's encoding) of font n from (h, v), each
// where the TFM width of the one before puts it.
void gammas(const FontDesc& f, int n, int h, int v, int count)
{
    font_cmd_out(test_run.output.output_state, n);
    test_run.output.positions.cur_h = h;
    test_run.output.positions.cur_v = v;
    for (int i = 0; i < count; ++i) {
        draw_sample_char(n, f.chars[0].pixel_width, 0);
        test_run.output.positions.cur_h += f.chars[0].pixel_width;
    }
}

// The columns where black runs start along raster row y, from x0 to x1.
std::vector<int> run_starts(const Bitmap& b, int y, int x0, int x1)
{
    std::vector<int> starts;
    for (int x = x0; x < x1; ++x)
        if (b.black(x, y) && !b.black(x - 1, y))
            starts.push_back(x);
    return starts;
}

} // namespace

// The real map line, and the same font slanted, extended and both through
// map lines of our own: the glyph's shape follows the instructions, its
// size follows the document, and each glyph advances by its TFM width.
TEST_F(ResidentRender, MapInstructionsShapeTheGlyphs)
{
    set_resolution(300, 300);
    const fs::path real_tfm = tfm_dir / "rm-lmr10.tfm";
    for (const char* name : {"slanted", "wide", "both"})
        fs::copy_file(real_tfm, dir.path / (std::string(name) + ".tfm"));
    dir.write("own.map", "slanted LMRoman10-Regular \"enclmrm ReEncodeFont .5 SlantFont\" <lm-rm.enc <lmr10.pfb\n"
                         "wide LMRoman10-Regular \"enclmrm ReEncodeFont 2 ExtendFont\" <lm-rm.enc <lmr10.pfb\n"
                         "both LMRoman10-Regular \"enclmrm ReEncodeFont .5 SlantFont 2 ExtendFont\" "
                         "<lm-rm.enc <lmr10.pfb\n");
    // Our map as an additional one, then the main map.
    read_font_map(test_run.config, "own.map");
    settings.font_map_name = "lm-rm.map";
    read_font_maps(test_run.config);
    add_header(run_parts(test_run), "tex.pro");
    const char* names[] = {"rm-lmr10", "slanted", "wide", "both"};
    std::vector<FontDesc*> fonts;
    for (const char* name : names)
        fonts.push_back(resident(name));
    ASSERT_TRUE(test_run.config.resident_fonts.resident_fonts_used);
    add_header(run_parts(test_run), "texps.pro");

    // Font i: one Gamma on baseline 300 (i + 1) at 100, two from 500.
    Bitmap page = render(
        [&] {
            for (size_t i = 0; i < fonts.size(); ++i)
                rf_call(*fonts[i], static_cast<int>(i + 1), {0, 'H', 'I'});
            // Unused codes on both sides of the only one used.
            rf_call(*fonts[2], 5, {'I'});
        },
        [&] {
            for (size_t i = 0; i < fonts.size(); ++i) {
                gammas(*fonts[i], static_cast<int>(i + 1), 100, 300 * static_cast<int>(i + 1), 1);
                gammas(*fonts[i], static_cast<int>(i + 1), 500, 300 * static_cast<int>(i + 1), 2);
            }
            font_cmd_out(test_run.output.output_state, 5);
            test_run.output.positions.cur_h = 100;
            test_run.output.positions.cur_v = 1500;
            for (int i = 0; i < 2; ++i) {
                draw_sample_char(5, fonts[2]->chars['I'].pixel_width, 'I');
                test_run.output.positions.cur_h += fonts[2]->chars['I'].pixel_width;
            }
        });
    const std::string ps = read_file(dir.path / "page.ps");
    const size_t font_start = ps.find("%%BeginFont: LMRoman10-Regular\n");
    ASSERT_NE(font_start, std::string::npos) << "the first font file carries the font's name";
    EXPECT_LT(ps.find("/enclmrm[", font_start), ps.find("%%EndFont", font_start)) << "and it is the encoding";
    EXPECT_NE(ps.find("%%DocumentFonts: LMRoman10-Regular\n"), std::string::npos);

    // 40 points at 300 dpi (counted in PostScript points) is an em of
    // 166.67 pixels; the TFM width of Gamma, 0.625 em, 104 pixels.
    const double em = 40.0 / 72 * 300;
    const int width = fonts[0]->chars[0].pixel_width;
    EXPECT_EQ(width, 104);
    struct Shape {
        PixelBox box;     // relative to the reference point
        int top_left;     // the leftmost pixel of the glyph's top rows, relative
    };
    std::vector<Shape> shapes;
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i]->chars[0].pixel_width, width) << names[i];
        const int x = 300 + 100, y = 300 + 300 * static_cast<int>(i + 1);
        PixelBox b = black_box(page, x - 50, y - 250, x + 350, y + 40);
        Shape s{{b.left - x, b.top - y, b.right - x, b.bottom - y},
                black_box(page, x - 50, b.top, x + 350, b.top + 4).left - x};
        shapes.push_back(s);
        // Two glyphs: their stems, halfway up, lie one TFM width apart,
        // whatever the font's own advance.
        auto stems = run_starts(page, y - 40, x + 400 - 20, x + 400 + 250);
        ASSERT_EQ(stems.size(), 2u) << names[i];
        EXPECT_EQ(stems[1] - stems[0], width) << names[i];
    }
    // The wide I advances by its own TFM width, half of what the font says.
    auto stems = run_starts(page, 300 + 1500 - 40, 300 + 80, 300 + 400);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[1] - stems[0], fonts[2]->chars['I'].pixel_width);

    const Shape& plain = shapes[0];
    EXPECT_NEAR(plain.box.left, gamma_left * em / 1000, 2);
    EXPECT_NEAR(plain.box.right, gamma_right * em / 1000, 2);
    EXPECT_NEAR(plain.box.top, -gamma_top * em / 1000, 2);
    EXPECT_NEAR(plain.box.bottom, 0, 1);
    const double lean = 0.5 * -plain.box.top;   // how far a slant of .5 moves the top
    const struct {
        double left, top_left, right_at_least;
    } expected[] = {
        {0, 0, 0},
        {double(plain.box.left), plain.top_left + lean, plain.box.right + 0.8 * lean},
        {2.0 * plain.box.left, 2.0 * plain.top_left, 2.0 * plain.box.right},
        {2.0 * plain.box.left, 2 * (plain.top_left + lean), 2 * (plain.box.right + 0.8 * lean)},
    };
    for (size_t i = 1; i < shapes.size(); ++i) {
        EXPECT_NEAR(shapes[i].box.left, expected[i].left, 2) << names[i];
        EXPECT_NEAR(shapes[i].top_left, expected[i].top_left, 3) << names[i];
        EXPECT_GE(shapes[i].box.right, expected[i].right_at_least - 2) << names[i];
        EXPECT_NEAR(shapes[i].box.top, plain.box.top, 1) << names[i];
        EXPECT_NEAR(shapes[i].box.bottom, 0, 1) << names[i];
    }
}
// At 300 x 600 dpi the glyphs are as tall in vertical pixels as the
// resolutions make them.
TEST_F(ResidentRender, UnequalResolutions)
{
    set_resolution(300, 600);
    settings.font_map_name = "lm-rm.map";
    read_font_maps(test_run.config);
    add_header(run_parts(test_run), "tex.pro");
    FontDesc* f = resident("rm-lmr10");
    add_header(run_parts(test_run), "texps.pro");
    Bitmap page = render([&] { rf_call(*f, 1, {0}); }, [&] { gammas(*f, 1, 100, 600, 2); });
    const double em = 40.0 / 72 * 300;
    const int x = 300 + 100, y = 600 + 600;
    PixelBox box = black_box(page, x - 50, y - 500, x + 400, y + 40);
    EXPECT_NEAR(box.left, x + gamma_left * em / 1000, 2);
    EXPECT_NEAR(box.right, x + f->chars[0].pixel_width + gamma_right * em / 1000, 2);
    EXPECT_NEAR(box.top, y - 2 * gamma_top * em / 1000, 3);
    EXPECT_NEAR(box.bottom, y, 2);
}
