// Writes the benchmark document for tools/bench: a DVI file of many pages of
// text in several bitmap fonts at 600 dpi, with a heading, rules, colour and
// tpic specials on every page, and the TFM and PK files of its fonts.
//
//   quill_bench_generator directory pages
//
// The text is made up, but set the way a typesetter sets it: words of set
// commands, spaces as w and x movements, lines as push, down, pop. The same
// seed gives the same document.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/dvi_writer.h"
#include "support/pk_writer.h"
#include "support/tfm_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int dpi = 600;
constexpr int32_t pt = 65536;   // DVI units are scaled points

// A small deterministic generator, so that every run benchmarks the same
// document.
struct Random {
    uint32_t state = 20240611;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

struct BenchFont {
    const char* name;
    int design_pt;
    int stroke;        // pixels
    bool slanted;
    int32_t width[256] = {};   // DVI units at the design size
};

double pixels_per_point() { return dpi / 72.27; }

// A glyph of the given size: an outline of the stroke width, slanted for
// italic faces, with the code's bits as a row of dots inside so that no two
// glyphs are alike (and the PK packing has something to do).
Glyph draw_glyph(int code, int w, int h, int stroke, bool slanted)
{
    Glyph g(w, h);
    for (int y = 0; y < h; ++y) {
        int shift = slanted ? (h - 1 - y) * (w / 5) / h : 0;
        for (int x = 0; x + shift < w; ++x) {
            bool edge = x < stroke || y < stroke || y >= h - stroke || x >= w - (w / 5) - stroke;
            bool dot = y >= h / 2 - 2 && y < h / 2 + 2 && x >= stroke + 2 && (code >> ((x - stroke - 2) / 4 % 8) & 1);
            if (edge || dot)
                g.set(x + shift, y);
        }
    }
    return g;
}

// The font's TFM and PK files; the widths are remembered for setting text.
void write_font(BenchFont& font, const fs::path& directory)
{
    const double em = font.design_pt * pixels_per_point();
    TfmWriter tfm;
    tfm.design_size = font.design_pt << 20;
    PkWriter pk;
    pk.design_size = font.design_pt << 20;
    pk.hppp = pk.vppp = static_cast<int32_t>(std::lround(pixels_per_point() * 65536));
    pk.comment = "quill benchmark font";
    for (int code = 33; code < 127; ++code) {
        const bool capital = code >= 'A' && code <= 'Z';
        const bool letter = capital || (code >= 'a' && code <= 'z');
        const double width_em = letter ? 0.38 + 0.04 * (code % 7) + (capital ? 0.15 : 0) : 0.3;
        const int w = static_cast<int>(std::lround(width_em * em));
        const int h = static_cast<int>(std::lround((capital || !letter ? 0.68 : 0.45 + 0.05 * (code % 3)) * em));
        tfm.character(code, fix_word(width_em));
        font.width[code] = static_cast<int32_t>(std::lround(width_em * font.design_pt * pt));
        pk.character({.code = code,
                      .glyph = draw_glyph(code, w, h, font.stroke, font.slanted),
                      .hoff = 0,
                      .voff = h - 1,
                      .tfm_width = fix_word(width_em),
                      .dx = w});
    }
    std::ofstream(directory / (std::string(font.name) + ".tfm"), std::ios::binary) << tfm.bytes();
    std::ofstream(directory / (std::string(font.name) + "." + std::to_string(dpi) + "pk"), std::ios::binary)
        << pk.bytes();
}

std::string random_word(Random& random, bool capital)
{
    std::string word;
    const int length = 2 + random.below(8);
    for (int i = 0; i < length; ++i)
        word += static_cast<char>('a' + random.below(26));
    if (capital)
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

int32_t word_width(const BenchFont& font, const std::string& word)
{
    int32_t width = 0;
    for (unsigned char c : word)
        width += font.width[c];
    return width;
}

constexpr int32_t line_width = 468 * pt;    // 6.5 inches
constexpr int32_t baseline = 14 * pt;
constexpr int lines_per_page = 42;

// One line of words in the body fonts: an italic word now and then, a
// coloured one less often; spaces alternate between w and x so that both
// the movement and its reuse form occur.
void text_line(DviWriter& dvi, Random& random, const std::vector<BenchFont>& fonts)
{
    dvi.push();
    int32_t used = 0;
    bool first = true;
    int current = -1;
    for (;;) {
        const int face = random.below(10) == 0 ? 1 : 0;
        std::string word = random_word(random, first);
        const int32_t width = word_width(fonts[face], word);
        if (used + width > line_width)
            break;
        if (!first) {
            if (random.below(2))
                dvi.w0();
            else
                dvi.x(fonts[face].design_pt * pt / 3);
            used += fonts[face].design_pt * pt / 3;
        }
        if (face != current) {
            dvi.fnt(face);
            current = face;
        }
        const bool coloured = random.below(40) == 0;
        if (coloured)
            dvi.special("color push rgb 0.7 0 0");
        dvi.set(word);
        if (coloured)
            dvi.special("color pop");
        used += width;
        first = false;
    }
    dvi.pop();
}

void page(DviWriter& dvi, Random& random, const std::vector<BenchFont>& fonts, int number)
{
    dvi.bop(number);
    // The fonts are defined where a typesetter defines them: on the page
    // that uses them first.
    if (number == 1)
        for (size_t i = 0; i < fonts.size(); ++i)
            dvi.fnt_def(static_cast<int32_t>(i), fonts[i].name, fonts[i].design_pt * pt);
    dvi.push().down(36 * pt);
    // The heading in the large face, with a rule below it.
    dvi.push().fnt(2).set("Section " + std::to_string(number)).pop();
    dvi.down(6 * pt).push().set_rule(pt / 2, line_width).pop();
    dvi.down(20 * pt).w(10 * pt / 3);
    for (int line = 0; line < lines_per_page; ++line) {
        if (line == 20) {
            // A small tpic drawing in the middle of the page.
            dvi.push().right(line_width / 2);
            for (const char* s : {"pn 8", "pa 0 0", "pa 1000 0", "pa 1000 -400", "pa 0 -400", "pa 0 0", "fp"})
                dvi.special(s);
            dvi.pop();
        }
        text_line(dvi, random, fonts);
        dvi.down(baseline);
    }
    // The page number in the small face, centred under a short rule.
    dvi.down(12 * pt).push().right(line_width / 2 - 20 * pt).set_rule(pt / 4, 40 * pt).pop();
    dvi.down(12 * pt).push().right(line_width / 2).fnt(3).set(std::to_string(number)).pop();
    dvi.pop().eop();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: %s directory pages\n", argv[0]);
        return 2;
    }
    const fs::path directory = argv[1];
    const int pages = std::atoi(argv[2]);
    fs::create_directories(directory);

    // Body, italic, heading and page-number faces.
    std::vector<BenchFont> fonts = {
        {"qbenchr", 10, 6, false}, {"qbenchi", 10, 6, true}, {"qbenchb", 14, 11, false}, {"qbenchs", 8, 5, false}};
    for (BenchFont& font : fonts)
        write_font(font, directory);

    DviWriter dvi;
    dvi.preamble(tex_num, tex_den, 1000, " quill benchmark");
    Random random;
    for (int n = 1; n <= pages; ++n)
        page(dvi, random, fonts, n);
    dvi.postamble();
    std::ofstream(directory / "bench.dvi", std::ios::binary) << dvi.bytes();
    std::printf("%d pages, %ld bytes of DVI\n", pages, dvi.position());
    return 0;
}
