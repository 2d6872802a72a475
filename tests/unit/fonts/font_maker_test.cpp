// The font maker (quill-mkpk) against an independent rasteriser: lmodern
// fonts made into PK files at 300 and 600 dpi, read back by quill's own PK
// loader, and every glyph compared with Ghostscript's rendering of the same
// glyph of the same Type 1 font at the same size and place (Ghostscript's
// own Type 1 rasteriser, not FreeType, and no anti-aliasing).
//
// Set QUILL_GLYPH_REPORT to any value to print the agreement of every glyph.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/settings.h"
#include "fonts/glyph_packet.h"
#include "fonts/glyph_unpack.h"
#include "fonts/pk_font.h"
#include "base/scaling.h"
#include "fonts/tfm.h"
#include "support/ghostscript.h"
#include "support/lmodern.h"
#include "support/pk_fonts.h"
#include "support/programs.h"
#include "support/tfm_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr double points_per_inch = 72.27;
constexpr double design_points = 10;   // every font here is a ten-point font

// Two rasterisers disagree about the pixels on a glyph's edges, and more so
// at lower resolutions, where a stroke is two or three pixels wide; they
// agree about where each glyph's ink is. Measured on the six fonts below:
// every glyph's box is within one pixel of Ghostscript's (most are equal),
// and at least 97.5 percent of each glyph's ink has ink of the other within
// one pixel; the pixels black in both over those black in either, over a
// whole font, are 0.79 to 0.88 at 300 dpi and 0.88 to 0.95 at 600 dpi.
// With every glyph moved by one pixel they fall to 0.66 at most at 300 dpi
// and 0.82 at most at 600 dpi, below the thresholds (the test checks this
// each time).
constexpr double min_near = 0.95;
constexpr double min_overlap_300 = 0.75;
constexpr double min_overlap_600 = 0.85;

// A rectangle of pixels: columns left..right-1, rows top..bottom-1.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left; }
    // The largest distance between corresponding edges.
    int distance(const Box& other) const
    {
        return std::max({std::abs(left - other.left), std::abs(top - other.top), std::abs(right - other.right),
                         std::abs(bottom - other.bottom)});
    }
};

// The black pixels of one glyph's cell, in page coordinates.
struct Cell {
    int x0, y0, size;
    std::vector<uint8_t> ink = std::vector<uint8_t>(static_cast<size_t>(size) * size);
    uint8_t& at(int x, int y) { return ink[static_cast<size_t>(y - y0) * size + (x - x0)]; }
    bool ink_at(int x, int y) const { return ink[static_cast<size_t>(y - y0) * size + (x - x0)]; }
    bool inside(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + size && y < y0 + size; }
    Box box() const
    {
        Box b{1 << 30, 1 << 30, -1, -1};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (ink[static_cast<size_t>(y) * size + x]) {
                    b.left = std::min(b.left, x0 + x);
                    b.right = std::max(b.right, x0 + x + 1);
                    b.top = std::min(b.top, y0 + y);
                    b.bottom = std::max(b.bottom, y0 + y + 1);
                }
        return b.right < 0 ? Box{} : b;
    }
};

// One glyph drawn both ways, in its cell of the page.
struct GlyphPair {
    int code = 0;
    Cell ours, theirs;
};

struct GlyphAgreement {
    int code = 0;
    long ours = 0, theirs = 0, both = 0;
    long ours_near = 0, theirs_near = 0;   // pixels with the other's ink within one pixel
    int box_distance = 0;
    // Pixels black in both over pixels black in either (1 for two empty
    // glyphs).
    double overlap() const { return ours + theirs == both ? 1.0 : double(both) / double(ours + theirs - both); }
    // The smaller of the two fractions of ink that the other has within one
    // pixel.
    double near() const
    {
        return std::min(ours ? double(ours_near) / ours : 1.0, theirs ? double(theirs_near) / theirs : 1.0);
    }
};

// Our glyph moved by dx pixels to the right against theirs.
GlyphAgreement agreement(const GlyphPair& p, int dx = 0)
{
    const Cell& o = p.ours;
    const Cell& t = p.theirs;
    auto ours = [&](int x, int y) { return o.inside(x - dx, y) && o.ink_at(x - dx, y); };
    auto theirs = [&](int x, int y) { return t.inside(x, y) && t.ink_at(x, y); };
    auto near = [](auto&& ink, int x, int y) {
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
                if (ink(nx, ny))
                    return true;
        return false;
    };
    GlyphAgreement a;
    a.code = p.code;
    Box our_box = o.box();
    our_box.left += dx;
    our_box.right += dx;
    const Box their_box = t.box();
    a.box_distance = our_box.empty() != their_box.empty() ? 1000 : our_box.distance(their_box);
    // Only the two boxes hold ink.
    Box region = our_box.empty() ? their_box : our_box;
    if (!their_box.empty())
        region = {std::min(region.left, their_box.left), std::min(region.top, their_box.top),
                  std::max(region.right, their_box.right), std::max(region.bottom, their_box.bottom)};
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x) {
            const bool ob = ours(x, y), tb = theirs(x, y);
            a.ours += ob;
            a.theirs += tb;
            a.both += ob && tb;
            a.ours_near += ob && near(theirs, x, y);
            a.theirs_near += tb && near(ours, x, y);
        }
    return a;
}

// Pixels black in both over pixels black in either, over all the glyphs.
double font_overlap(const std::vector<GlyphAgreement>& glyphs)
{
    long both = 0, either = 0;
    for (const GlyphAgreement& g : glyphs) {
        both += g.both;
        either += g.ours + g.theirs - g.both;
    }
    return either ? double(both) / double(either) : 1.0;
}

// One lmodern font as the map names it.
struct MapFont {
    std::string tfm_name;
    std::string line;                 // its map line, perhaps with instructions of a test's own
    std::string ps_name;
    std::string pfb, enc;             // file names
    std::string instructions_ps;      // PostScript for the map's SlantFont and ExtendFont
};

std::string read_text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

MapFont map_font(const std::string& tfm_name)
{
    const fs::path map = lmodern_directory("map") / "lm.map";
    std::istringstream lines(read_text(map));
    MapFont f;
    f.tfm_name = tfm_name;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(tfm_name + " ", 0) == 0)
            f.line = line;
    // The words of the line: the TeX name, the PostScript name, and files
    // after "<" (with or without a blank between).
    std::istringstream words(f.line);
    std::string word, previous;
    for (int n = 0; words >> word; ++n, previous = word) {
        if (n == 1)
            f.ps_name = word;
        std::string file = word == "<" ? "" : word[0] == '<' ? word.substr(1) : previous == "<" ? word : "";
        if (file.ends_with(".enc"))
            f.enc = file;
        else if (file.ends_with(".pfb"))
            f.pfb = file;
    }
    return f;
}

// The name that an encoding file defines its vector under.
std::string encoding_name(const fs::path& enc)
{
    // The first "/name" followed by "[" (blanks may stand between).
    const std::string text = read_text(enc);
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1)) {
        size_t end = text.find_first_of(" \t\r\n[/", slash + 1);
        if (end == std::string::npos || end == slash + 1)
            continue;
        size_t next = text.find_first_not_of(" \t\r\n", end);
        if (next != std::string::npos && text[next] == '[')
            return text.substr(slash + 1, end - slash - 1);
    }
    return "";
}

class FontMaker : public PkFontTest {
protected:
    TempDir cache;
    const fs::path tfm_dir = lmodern_directory("tfm");
    const fs::path type1_dir = lmodern_directory("type1");
    const fs::path enc_dir = lmodern_directory("enc");

    void SetUp() override
    {
        PkFontTest::SetUp();
        ASSERT_FALSE(tfm_dir.empty()) << "the lmodern fonts are installed";
    }

    ProgramResult run_maker(const MapFont& f, int dpi)
    {
        return run_program({.program = "quill-mkpk",
                            .args = {f.tfm_name, std::to_string(dpi), std::to_string(dpi), "1.000000000"},
                            .env = {{"XDG_CACHE_HOME", cache.path.string()},
                                    {"QUILL_TFM_PATH", tfm_dir.string()},
                                    {"QUILL_HEADER_PATH", enc_dir.string() + ";" + type1_dir.string()},
                                    {"QUILL_FONT_MAP_LINE", f.line}}});
    }

    fs::path made_file(const MapFont& f, int dpi) const
    {
        return cache.path / "quill" / "pk" / (f.tfm_name + "." + std::to_string(dpi) + "pk");
    }

    // The made font as quill loads it.
    FontDesc* load_made(const MapFont& f, int dpi)
    {
        fs::copy_file(made_file(f, dpi), dir.path / made_file(f, dpi).filename(),
                      fs::copy_options::overwrite_existing);
        FontDesc* font_desc = font(f.tfm_name.c_str(), dpi);
        Outcome o = load(font_desc);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "") << "no mismatch of design size or checksum";
        return font_desc;
    }

    std::vector<GlyphPair> draw_both_ways(const MapFont& f, int dpi, const FontDesc& made);
    void check_made_font(const MapFont& f, int dpi);
};

Glyph unpacked(const CharDesc& c)
{
    GlyphHeader g = glyph_header(c.packet);
    std::vector<unsigned char> raster(static_cast<size_t>(g.height) * 2 * ((g.width + 15) / 16));
    unpack_glyph(c.packet + g.size, static_cast<long>(c.packet_length) - g.size, raster.data(), g.width, g.height,
                 c.packet[0]);
    return glyph_of_raster(raster.data(), g.width, g.height);
}

// Every glyph of the made font in a grid of cells, each glyph's reference
// point at the same place in its cell, drawn by Ghostscript from the Type 1
// font and by our PK glyph, compared cell by cell.
std::vector<GlyphPair> FontMaker::draw_both_ways(const MapFont& f, int dpi, const FontDesc& made)
{
    std::vector<int> codes;
    for (int code = 0; code < 256; ++code)
        if (made.chars[code].packet)
            codes.push_back(code);
    const double em = design_points * dpi / points_per_inch;
    // Room for the widest and deepest glyphs of these fonts; a glyph that
    // reaches its cell's edge fails the test below.
    const int cell = static_cast<int>(std::ceil(3 * em));
    const int columns = 16;
    const int rows = (static_cast<int>(codes.size()) + columns - 1) / columns;
    // Whole big points on both sides (25 pixels are 6 or 3 big points).
    auto round_up = [](int pixels) { return (pixels + 24) / 25 * 25; };
    const int width_px = round_up(columns * cell), height_px = round_up(rows * cell);
    const double bp = 72.0 / dpi;

    std::ostringstream ps;
    ps << "%!PS\n";
    const std::string vector = encoding_name(enc_dir / f.enc);
    ps << "(" << (enc_dir / f.enc).string() << ") run\n";
    ps << "(" << (type1_dir / f.pfb).string() << ") (r) file .loadfont\n";
    ps << "/" << f.ps_name << " findfont " << design_points * 72 / points_per_inch << " scalefont "
       << f.instructions_ps << " setfont\n";
    std::vector<std::pair<int, int>> origins;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int ox = static_cast<int>(i % columns) * cell + cell / 4;
        const int oy = static_cast<int>(i / columns) * cell + 2 * cell / 3;
        origins.push_back({ox, oy});
        char line[128];
        std::snprintf(line, sizeof line, "%.6f %.6f moveto %s %d get glyphshow\n", ox * bp, (height_px - oy) * bp,
                      vector.c_str(), codes[i]);
        ps << line;
    }
    ps << "showpage\n";
    TempDir work;
    const fs::path file = work.write("glyphs.ps", ps.str());
    Rendering r = render_pbm(file, dpi, dpi, static_cast<int>(std::lround(width_px * bp)),
                             static_cast<int>(std::lround(height_px * bp)),
                             {"-dDisableFAPI=true", "--permit-file-read=" + enc_dir.string() + "/",
                              "--permit-file-read=" + type1_dir.string() + "/"});
    EXPECT_TRUE(r.ok()) << r.log;
    if (r.pages.size() != 1)
        return {};
    const Bitmap& page = r.pages[0];
    EXPECT_EQ(page.height, height_px);

    std::vector<GlyphPair> pairs;
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto [ox, oy] = origins[i];
        Cell theirs{static_cast<int>(i % columns) * cell, static_cast<int>(i / columns) * cell, cell};
        Cell ours = theirs;
        for (int y = theirs.y0; y < theirs.y0 + cell; ++y)
            for (int x = theirs.x0; x < theirs.x0 + cell; ++x)
                theirs.at(x, y) = page.black(x, y);
        const Box their_box = theirs.box();
        EXPECT_TRUE(their_box.empty() || (their_box.left > theirs.x0 && their_box.top > theirs.y0 &&
                                          their_box.right < theirs.x0 + cell && their_box.bottom < theirs.y0 + cell))
            << f.tfm_name << " code " << codes[i] << " reaches the edge of its cell";

        // The reference point lies at the bottom-left corner of the PK
        // glyph's pixel (hoff, voff).
        const CharDesc& c = made.chars[codes[i]];
        const GlyphHeader h = glyph_header(c.packet);
        const Glyph g = unpacked(c);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int px = ox - h.hoff + x, py = oy - 1 - h.voff + y;
                if (g.at(x, y)) {
                    EXPECT_TRUE(ours.inside(px, py)) << f.tfm_name << " code " << codes[i];
                    if (ours.inside(px, py))
                        ours.at(px, py) = 1;
                }
            }
        pairs.push_back({codes[i], ours, theirs});
    }
    return pairs;
}

void report(const std::string& what, const std::vector<GlyphAgreement>& glyphs)
{
    std::vector<double> overlaps, nears;
    int boxes_equal = 0;
    for (const GlyphAgreement& g : glyphs) {
        overlaps.push_back(g.overlap());
        nears.push_back(g.near());
        boxes_equal += g.box_distance == 0;
        if (std::getenv("QUILL_GLYPH_REPORT"))
            std::printf("%s code %3d: box within %d px, overlap %.3f, within one pixel %.3f (%ld ours, %ld theirs)\n",
                        what.c_str(), g.code, g.box_distance, g.overlap(), g.near(), g.ours, g.theirs);
    }
    std::sort(overlaps.begin(), overlaps.end());
    std::sort(nears.begin(), nears.end());
    if (!glyphs.empty())
        std::printf("%s: %zu glyphs, %d boxes equal and the others within one pixel; overlap %.3f for the font, "
                    "per glyph worst %.3f, median %.3f; within one pixel worst %.3f\n",
                    what.c_str(), glyphs.size(), boxes_equal, font_overlap(glyphs), overlaps.front(),
                    overlaps[overlaps.size() / 2], nears.front());
}

} // namespace

// Makes the font at dpi and checks it against its TFM file and against
// Ghostscript.
void FontMaker::check_made_font(const MapFont& f, int dpi)
{
    SetUp();
    const std::string what = f.tfm_name + " at " + std::to_string(dpi) + " dpi";
    TfmFile tfm_file{open_file((tfm_dir / (f.tfm_name + ".tfm")).string(), "rb"), f.tfm_name};
    ASSERT_TRUE(tfm_file.file);
    const TfmMetrics tfm = read_tfm_metrics(*tfm_file.file, tfm_file.name);
    ProgramResult r = run_maker(f, dpi);
    ASSERT_EQ(r.exit_code, 0) << what << r.err;
    EXPECT_EQ(r.err, "") << what << ": every character has its glyph";

    // The preamble: the TFM file's design size and checksum, and the
    // resolution in pixels per point (16.16).
    const std::string pk = read_text(made_file(f, dpi));
    ASSERT_GT(pk.size(), 3u);
    const size_t numbers = 3 + static_cast<unsigned char>(pk[2]);
    ASSERT_GE(pk.size(), numbers + 16);
    auto quad = [&](size_t at) {
        return uint32_t(uint8_t(pk[at])) << 24 | uint32_t(uint8_t(pk[at + 1])) << 16 |
               uint32_t(uint8_t(pk[at + 2])) << 8 | uint8_t(pk[at + 3]);
    };
    EXPECT_EQ(static_cast<int32_t>(quad(numbers)), tfm.design_size) << what;
    EXPECT_EQ(quad(numbers + 4), tfm.checksum) << what;
    EXPECT_EQ(quad(numbers + 8), std::lround(dpi / points_per_inch * 65536)) << what;
    EXPECT_EQ(quad(numbers + 12), quad(numbers + 8)) << what;

    // Every character of the TFM file, with the TFM width and an
    // escapement rounded from it.
    FontDesc* made = load_made(f, dpi);
    for (int code = 0; code < 256; ++code) {
        const bool in_tfm = code >= tfm.bc && code <= tfm.ec && tfm.width_index[code];
        const CharDesc& c = made->chars[code];
        EXPECT_EQ(c.packet != nullptr, in_tfm) << what << " code " << code;
        if (!in_tfm)
            continue;
        EXPECT_EQ(c.tfm_width, scale_fix_word(tfm.widths[code], made->scaled_size)) << what << " code " << code;
        EXPECT_EQ(c.pixel_width, std::lround(tfm.widths[code] / 1048576.0 * design_points * dpi / points_per_inch))
            << what << " code " << code;
    }

    const std::vector<GlyphPair> pairs = draw_both_ways(f, dpi, *made);
    ASSERT_FALSE(pairs.empty()) << what;
    std::vector<GlyphAgreement> glyphs, moved;
    for (const GlyphPair& p : pairs) {
        glyphs.push_back(agreement(p));
        moved.push_back(agreement(p, 1));
    }
    report(what, glyphs);
    for (const GlyphAgreement& g : glyphs) {
        EXPECT_LE(g.box_distance, 1) << what << " code " << g.code;
        EXPECT_GE(g.near(), min_near) << what << " code " << g.code;
    }
    const double min_overlap = dpi < 600 ? min_overlap_300 : min_overlap_600;
    EXPECT_GE(font_overlap(glyphs), min_overlap) << what;
    EXPECT_LT(font_overlap(moved), min_overlap) << what << ": every glyph one pixel to the right";
}

// Roman, italic, bold, typewriter, math italic and symbols: every
// character of each.
TEST_F(FontMaker, GlyphsAgreeWithGhostscript)
{
    for (const char* name : {"ec-lmr10", "ec-lmri10", "ec-lmbx10", "ec-lmtt10", "lmmi10", "lmsy10"}) {
        const MapFont f = map_font(name);
        ASSERT_FALSE(f.line.empty()) << name;
        for (int dpi : {300, 600})
            check_made_font(f, dpi);
    }
}

// The map line's SlantFont and ExtendFont shape the glyphs as they shape
// the PostScript font.
TEST_F(FontMaker, SlantFontAndExtendFont)
{
    MapFont f = map_font("ec-lmr10");
    f.line = "ec-lmr10 LMRoman10-Regular \" .167 SlantFont 1.1 ExtendFont enclmec ReEncodeFont \" <lm-ec.enc "
             "<lmr10.pfb";
    f.instructions_ps = "[1 0 .167 1 0 0] makefont [1.1 0 0 1 0 0] makefont";
    for (int dpi : {300, 600})
        check_made_font(f, dpi);
}

// Without a map line the outline is the file named after the font, here
// an OpenType font; codes go to glyphs through the font's own encoding.
// LM Mono 10 is the design of lmtt10: its letters come out as the Type 1
// font's do through its map line.
TEST_F(FontMaker, AnOutlineNamedAfterTheFont)
{
    const fs::path opentype = lmodern_directory("opentype");
    ASSERT_FALSE(opentype.empty());
    TfmWriter tfm;
    tfm.checksum = 0x12345678;
    const std::string letters = "AgxQ";
    for (char c : letters)
        tfm.character(c, fix_word(0.525));
    dir.write("lmmono10-regular.tfm", tfm.bytes());
    const int dpi = 600;
    ProgramResult r = run_program({.program = "quill-mkpk",
                                   .args = {"lmmono10-regular", std::to_string(dpi)},
                                   .env = {{"XDG_CACHE_HOME", cache.path.string()},
                                           {"QUILL_TFM_PATH", dir.path.string()},
                                           {"QUILL_HEADER_PATH", type1_dir.string() + ";" + opentype.string()},
                                           {"QUILL_FONT_MAP_LINE", ""}}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const MapFont mono{.tfm_name = "lmmono10-regular"};
    const std::string pk = read_text(made_file(mono, dpi));
    ASSERT_GT(pk.size(), 3u + static_cast<unsigned char>(pk[2]) + 8);
    EXPECT_EQ(pk.substr(3 + static_cast<unsigned char>(pk[2]) + 4, 4), std::string("\x12\x34\x56\x78"));
    FontDesc* from_otf = load_made(mono, dpi);

    ASSERT_EQ(run_maker(map_font("ec-lmtt10"), dpi).exit_code, 0);
    FontDesc* from_pfb = load_made(map_font("ec-lmtt10"), dpi);
    for (char c : letters) {
        const CharDesc& a = from_otf->chars[static_cast<unsigned char>(c)];
        const CharDesc& b = from_pfb->chars[static_cast<unsigned char>(c)];
        ASSERT_TRUE(a.packet && b.packet) << c;
        EXPECT_EQ(a.pixel_width, std::lround(0.525 * design_points * dpi / points_per_inch)) << c;
        const GlyphHeader ha = glyph_header(a.packet), hb = glyph_header(b.packet);
        GlyphPair pair{c, Cell{-100, -200, 300}, Cell{-100, -200, 300}};
        for (const auto& [glyph, header, cell] : {std::tuple{unpacked(a), ha, &pair.ours},
                                                  std::tuple{unpacked(b), hb, &pair.theirs}})
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    if (glyph.at(x, y))
                        cell->at(x - header.hoff, y - header.voff - 1) = 1;
        const GlyphAgreement g = agreement(pair);
        EXPECT_GT(g.ours, 100) << c;
        EXPECT_LE(g.box_distance, 1) << c;
        EXPECT_GE(g.near(), min_near) << c;
    }
}

// Bad input: a clear message, exit code 1, and no file in the cache, not
// even a part of one.
TEST_F(FontMaker, BadInputMakesNoFile)
{
    TempDir files;
    files.write("bad.pfb", "not a font at all");
    files.write("bad.enc", "% a comment and no vector\n");
    files.write("broken.tfm", std::string("\0\x10\0\x02", 4));
    const std::string file_dir = files.path.string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string map_line;
        std::string message;
    } cases[] = {
        {"an outline that FreeType refuses", {"ec-lmr10", "300"}, "ec-lmr10 X <bad.pfb",
         "! FreeType can't read " + file_dir + "/bad.pfb: "},
        {"a map line naming a missing file", {"ec-lmr10", "300"}, "ec-lmr10 X <lm-ec.enc <missing.pfb",
         "! Font file missing.pfb of font ec-lmr10 not found along the header path\n"},
        {"a missing encoding file", {"ec-lmr10", "300"}, "ec-lmr10 X <missing.enc <lmr10.pfb",
         "! Encoding file missing.enc not found along the header path\n"},
        {"an encoding file without a vector", {"ec-lmr10", "300"}, "ec-lmr10 X <bad.enc <lmr10.pfb",
         "! No encoding vector in " + file_dir + "/bad.enc\n"},
        {"a map line without an outline", {"ec-lmr10", "300"}, "ec-lmr10 X <lm-ec.enc",
         "! The map line of font ec-lmr10 names no outline file\n"},
        {"no map line and no file named after the font", {"ec-lmr10", "300"}, "",
         "! No outline for font ec-lmr10: no map line names one, and neither ec-lmr10.pfb nor ec-lmr10.otf is "
         "on the header path\n"},
        {"a missing TFM file", {"nosuch10", "300"}, "", "! TFM file nosuch10.tfm not found along the TFM path\n"},
        {"a broken TFM file", {"broken", "300"}, "", "! Bad TFM file " + file_dir + "/broken.tfm: unexpected eof\n"},
        {"a name with a directory", {"../cmr10", "300"}, "", "! Bad font name <../cmr10>\n"},
        {"a name with blanks", {"x;touch pwned", "300"}, "", "! Bad font name <x;touch pwned>\n"},
        {"a name with a drive", {"c:cmr10", "300"}, "", "! Bad font name <c:cmr10>\n"},
        {"an empty name", {"", "300"}, "", "! Bad font name <>\n"},
        {"no resolution", {"ec-lmr10"}, "", "! Usage: quill-mkpk font dpi [base-dpi [magnification [mode]]]\n"},
        {"a resolution of 0", {"ec-lmr10", "0"}, "", "! Usage: quill-mkpk font dpi [base-dpi [magnification [mode]]]\n"},
        {"a resolution that is no number", {"ec-lmr10", "3x"}, "",
         "! Usage: quill-mkpk font dpi [base-dpi [magnification [mode]]]\n"},
        {"a negative magnification", {"ec-lmr10", "300", "300", "-1"}, "",
         "! Usage: quill-mkpk font dpi [base-dpi [magnification [mode]]]\n"},
        {"a size too large", {"ec-lmr10", "65535", "65535"}, "",
         "! Font ec-lmr10 at 65535 dpi would be 9068 pixels per em; the maker makes at most 5000\n"},
    };
    for (const auto& c : cases) {
        TempDir cache_dir;
        ProgramResult r = run_program(
            {.program = "quill-mkpk",
             .args = c.args,
             .env = {{"XDG_CACHE_HOME", cache_dir.path.string()},
                     {"QUILL_TFM_PATH", file_dir + ";" + tfm_dir.string()},
                     {"QUILL_HEADER_PATH", file_dir + ";" + enc_dir.string() + ";" + type1_dir.string()},
                     {"QUILL_FONT_MAP_LINE", c.map_line}}});
        EXPECT_EQ(r.exit_code, 1) << c.what;
        EXPECT_EQ(r.err.rfind("quill-mkpk: " + c.message, 0), 0u) << c.what << ": " << r.err;
        std::vector<std::string> left;
        if (fs::exists(cache_dir.path / "quill" / "pk"))
            for (const auto& entry : fs::directory_iterator(cache_dir.path / "quill" / "pk"))
                left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << c.what << ": " << left.front();
    }
}

// Without a cache to write into the maker stops before doing any work.
TEST_F(FontMaker, NoCacheNoFont)
{
    const MapFont f = map_font("ec-lmr10");
    const struct {
        std::map<std::string, std::string> env;
        const char* message;
    } cases[] = {
        {{{"XDG_CACHE_HOME", "/dev/null/cache"}},
         "quill-mkpk: ! Can't make the font cache /dev/null/cache/quill/pk: Not a directory\n"},
        {{{"XDG_CACHE_HOME", ""}, {"HOME", ""}},
         "quill-mkpk: ! No directory for the font cache: neither XDG_CACHE_HOME nor HOME names one\n"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> env = c.env;
        env.insert({{"QUILL_TFM_PATH", tfm_dir.string()},
                    {"QUILL_HEADER_PATH", enc_dir.string() + ";" + type1_dir.string()},
                    {"QUILL_FONT_MAP_LINE", f.line}});
        ProgramResult r = run_program({.program = "quill-mkpk", .args = {"ec-lmr10", "300"}, .env = env});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.message);
    }
}

// The largest size the maker takes, 5000 pixels per em (a ten-point font
// at 1200 points and 300 dpi): it renders and packs one glyph at a time, so
// that 36 capitals and digits of about 10 to 15 MB of bitmap each stay
// within 256 MB (measured: about 80 MB for all 256 characters of ec-lmr10;
// holding every bitmap took 2.1 GB). The PK comment names the outline by
// the name it was found under, below a directory searched with "!".
TEST_F(FontMaker, TheLargestSizeStaysWithinItsMemory)
{
    TfmWriter tfm;
    const auto widths = lmodern_widths("ec-lmr10");
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : characters)
        tfm.character(c, widths.at(c));
    dir.write("bigr10.tfm", tfm.bytes());
    const MapFont roman = map_font("ec-lmr10");
    const std::string line = "bigr10" + roman.line.substr(roman.line.find(' '));
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    ProgramRun run{.program = "time", .system_program = true};
    run.args = {"-f", "peak %M kB", binary_path("quill-mkpk"), "bigr10", "36000", "300", "120"};
    run.env = {{"XDG_CACHE_HOME", cache.path.string()},
               {"QUILL_TFM_PATH", dir.path.string()},
               {"QUILL_HEADER_PATH", enc_dir.string() + ";" + type1_dir.parent_path().string() + "!"},
               {"QUILL_FONT_MAP_LINE", line},
               // Freed bitmaps would wait in the sanitizer's quarantine.
               {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=8"}};
    ProgramResult r = run_program(run);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    long peak = 0;
    ASSERT_EQ(std::sscanf(r.err.substr(r.err.rfind("peak ")).c_str(), "peak %ld kB", &peak), 1) << r.err;
    EXPECT_LT(peak, 256 * 1024) << r.err;

    const std::string pk = read_text(cache.path / "quill" / "pk" / "bigr10.36000pk");
    ASSERT_GT(pk.size(), 3u);
    const std::string comment = pk.substr(3, static_cast<unsigned char>(pk[2]));
    EXPECT_EQ(comment, "quill-mkpk bigr10 at 36000 dpi from " + (type1_dir / "lmr10.pfb").string());
    EXPECT_TRUE(fs::is_regular_file(comment.substr(comment.find(" from ") + 6))) << comment;

    // One more pixel per em is refused.
    run.args = {"-f", "peak %M kB", binary_path("quill-mkpk"), "bigr10", "36200", "300", "120.666666667"};
    r = run_program(run);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("the maker makes at most 5000"), std::string::npos) << r.err;
}
