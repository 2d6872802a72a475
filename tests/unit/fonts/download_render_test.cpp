// Downloaded bitmap fonts under Ghostscript: fonts written by the PK writer
// are loaded, downloaded and shown through the output primitives, and every
// glyph lands pixel for pixel where its reference point and offsets put it:
// small and big characters, a font loaded with -U, and a font scaled from
// another resolution.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/char_set.h"
#include "fonts/font_download.h"
#include "output/document.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/page_writer.h"
#include "support/pk_fonts.h"
#include "support/section_head.h"
#include "output/output_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

struct TestFont {
    const char* name;
    int dpi;                      // wanted; the file is always made for 300
    bool disable_string_trick;    // loaded with -U
    std::vector<PkChar> chars;
    FontDesc* desc = nullptr;
};

// A character drawn at a reference point.
struct Placed {
    const TestFont* font;
    const PkChar* c;
    int h, v;
};

Glyph ring()
{
    return Glyph({"..####..", ".#....#.", "#......#", "#......#", "#......#", ".#....#.", "..####.."});
}

Glyph descender()
{
    return Glyph({"#....#", "#....#", "#....#", ".####.", ".....#", ".....#", "#....#", ".####.", "......"});
}

Glyph pattern(int w, int h)
{
    Glyph g(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.set(x, y, (x * 3 + y * 5) % 7 < 3);
    return g;
}

std::vector<PkChar> bitmap_characters()
{
    return {
        {.code = 'o', .glyph = ring(), .hoff = 0, .voff = 6, .dx = 9},
        {.code = 'g', .glyph = descender(), .hoff = -1, .voff = 4, .dx = 8},
        {.code = '^', .glyph = Glyph({"#################", "#...............#", "#################"}), .hoff = 2,
         .voff = 12, .dx = 16},
        {.code = '.', .glyph = Glyph(1, 1, true), .dx = 3},
        {.code = ' ', .glyph = Glyph(0, 0), .dx = 5},
        {.code = '(', .glyph = pattern(4, 10), .hoff = 0, .voff = 8, .dx = 5},   // escaped in strings
        {.code = 200, .glyph = pattern(6, 6), .hoff = 3, .voff = 3, .dx = 7},    // an octal escape
        {.code = 'B', .glyph = pattern(30, 20), .hoff = 5, .voff = 25, .dx = 31, .form = PkForm::extended},
        {.code = 'L', .glyph = pattern(9, 9), .hoff = -4, .voff = -3, .dx = 12, .form = PkForm::long_form},
        {.code = 'W', .glyph = pattern(300, 3), .hoff = 0, .voff = 2, .dx = 300},   // wider than a byte
    };
}

class DownloadRender : public PkFontTest {
protected:
    std::vector<TestFont> fonts;
    std::vector<Placed> placed;

    void SetUp() override
    {
        PkFontTest::SetUp();
        settings.quiet = true;
        settings.input_name = new_string("page.dvi");
        test_run.facts.output_name = new_string((dir.path / "page.ps").string());
        settings.header_path = "c:\\tarvo\\data\\quill";
        int sizes[] = {300, 32000};
        std::copy(std::begin(sizes), std::end(sizes), settings.last_resort_sizes);
        add_header(run_parts(test_run), "tex.pro");
    }

    void load_fonts()
    {
        for (TestFont& t : fonts) {
            PkWriter pk;
            for (const PkChar& c : t.chars)
                pk.character(c);
            write_pk(t.name, 300, pk);
            settings.disable_string_trick = t.disable_string_trick;
            t.desc = font(t.name, t.dpi);
            Outcome o = load(t.desc);
            ASSERT_EQ(o.exit_code, 0) << o.err;
            settings.disable_string_trick = false;
        }
    }

    // Sets the characters of a font as a word from (h, v): each follows the
    // previous one by its escapement, and a gap moves the next one on.
    void word(const TestFont& t, int h, int v, int gap = 0)
    {
        test_run.output.positions.cur_v = v;
        for (const PkChar& c : t.chars) {
            test_run.output.positions.cur_h = h;
            const CharDesc& cd = t.desc->chars[c.code];
            draw_char(test_run.output.output_state, test_run.output.positions, *t.desc, cd, static_cast<unsigned char>(c.code));
            placed.push_back({&t, &c, h, v});
            h += cd.pixel_width + gap;
        }
    }

    // One section of one page, as the section output writes it.
    Rendering render(const std::function<void()>& content)
    {
        auto downloads = [&] {
            int n = 1;
            for (TestFont& t : fonts) {
                CharSet all;
                for (const PkChar& c : t.chars)
                    all.add(c.code);
                download_font(test_run.fonts, test_run.output, *t.desc, all, n++);
            }
            new_line(test_run.output.output_state);
            out_line(test_run.output.output_state, "count 0 ne { (operand stack not empty) = } if");
        };
        Outcome o = capture([&] { write_one_page(downloads, content); });
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return render_pbm(dir.path / "page.ps", 300, 300, 612, 792);
    }

    // The device pixels the placed glyphs cover: the glyph's pixel (c, r)
    // of a font scaled by s lies s × (c - hoff) right of and
    // s × (r - voff - 1) below the reference point (one inch in).
    std::set<std::pair<int, int>> expected_pixels() const
    {
        std::set<std::pair<int, int>> black;
        for (const Placed& p : placed) {
            int s = p.font->desc->dpi / p.font->desc->loaded_dpi;
            const Glyph& g = p.c->glyph;
            for (int r = 0; r < g.height; ++r)
                for (int c = 0; c < g.width; ++c)
                    if (g.at(c, r))
                        for (int dy = 0; dy < s; ++dy)
                            for (int dx = 0; dx < s; ++dx)
                                black.insert({300 + p.h + s * (c - p.c->hoff) + dx,
                                              300 + p.v + s * (r - p.c->voff - 1) + dy});
        }
        return black;
    }

    void expect_glyphs(const Rendering& r)
    {
        ASSERT_TRUE(r.ok()) << r.log;
        EXPECT_EQ(r.log, "");
        ASSERT_EQ(r.pages.size(), 1u);
        const Bitmap& page = r.pages[0];
        std::set<std::pair<int, int>> black = expected_pixels();
        long missing = 0;
        for (auto [x, y] : black)
            missing += !page.black(x, y);
        EXPECT_EQ(missing, 0) << "glyph pixels left white";
        EXPECT_EQ(page.count_black(), static_cast<long>(black.size())) << "black pixels outside the glyphs";
    }
};

} // namespace

TEST_F(DownloadRender, GlyphsLandOnTheirPixels)
{
    fonts = {{"small", 300, false, bitmap_characters()},
             {"plain", 300, true, bitmap_characters()},
             {"scaled", 600, false, bitmap_characters()}};
    load_fonts();
    ASSERT_EQ(fonts[2].desc->loaded_dpi, 300);
    EXPECT_EQ(fonts[0].desc->chars['o'].flags & char_big, 0);
    EXPECT_NE(fonts[1].desc->chars['o'].flags & char_big, 0);
    Rendering r = render([&] {
        word(fonts[0], 40, 100);
        word(fonts[0], 40, 200, 3);   // with moves between the characters
        word(fonts[1], 40, 300);
        word(fonts[2], 40, 500);
    });
    expect_glyphs(r);
}

TEST_F(DownloadRender, AHugeGlyphInSeveralStrings)
{
    Glyph frame(800, 700);
    for (int x = 0; x < 800; ++x)
        for (int y : {0, 1, 699})
            frame.set(x, y);
    for (int y = 0; y < 700; ++y) {
        frame.set(0, y);
        frame.set(799, y);
        frame.set(y * 8 / 7, y);
    }
    fonts = {{"huge", 300, false, {{.code = 'H', .glyph = frame, .hoff = 10, .voff = 690, .dx = 790}}}};
    load_fonts();
    Rendering r = render([&] { word(fonts[0], 200, 1000); });
    expect_glyphs(r);
}
