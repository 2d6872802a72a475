// Re-packing glyphs for -Z: the exact bytes of the command stream for
// shapes that take each kind of command, the stream decoding back to the
// glyph (a table of shapes and several hundred random glyphs, through the
// test support's decoder that mirrors "texc.pro"), where the re-packed
// packet is stored, and the memory the section scan charges for it.
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/sectioning.h"
#include "fonts/font_costs.h"
#include "fonts/font_download.h"
#include "fonts/glyph_packet.h"
#include "fonts/glyph_repack.h"
#include "fonts/raster_pool.h"
#include "output/primitives.h"
#include "support/document_pages.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/output_capture.h"
#include "support/pk_fonts.h"
#include "support/repacked_glyphs.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A glyph of w pixels and the given rows of bytes (leftmost pixel in the
// top bit).
Glyph glyph_of_bytes(int w, const std::vector<Bytes>& rows)
{
    Glyph g(w, static_cast<int>(rows.size()));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < w; ++x)
            g.set(x, y, (rows[static_cast<size_t>(y)][static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
    return g;
}

Bytes stream_of(const Glyph& g)
{
    long stride = 0;
    std::vector<unsigned char> raster = raster_of_glyph(g, stride);
    test_run.fonts.repack_state.out_length = 0;
    repack_rows(test_run.fonts, raster.data(), g.width, g.height, stride);
    return Bytes(test_run.fonts.repack_state.out, test_run.fonts.repack_state.out + test_run.fonts.repack_state.out_length);
}

std::string text_of(const Bytes& bytes)
{
    std::string text;
    for (unsigned char b : bytes)
        text += std::to_string(b) + " ";
    return text;
}

void expect_round_trip(const Glyph& g, const std::string& what)
{
    Bytes stream = stream_of(g);
    DecodedGlyph d = decode_repacked(stream.data(), static_cast<long>(stream.size()), g.width, g.height);
    EXPECT_EQ(d.error, "") << what;
    EXPECT_EQ(d.stream_used, static_cast<long>(stream.size())) << what << ": every byte is used";
    EXPECT_TRUE(d.glyph == g) << what << "\nwanted:\n" << g.picture() << "decoded:\n" << d.glyph.picture()
                              << "stream: " << text_of(stream);
}

Bytes zeros(size_t n)
{
    return Bytes(n, 0);
}

Bytes with(Bytes row, size_t at, unsigned char value)
{
    row[at] = value;
    return row;
}

class Repack : public PkFontTest {
protected:
    void SetUp() override
    {
        PkFontTest::SetUp();
        settings.compress_fonts = true;
    }

    // Loads a font of these characters with -Z.
    FontDesc* loaded(const std::vector<PkChar>& chars, const char* name = "cmr")
    {
        PkWriter pk;
        for (const PkChar& c : chars)
            pk.character(c);
        write_pk(name, 300, pk);
        FontDesc* f = font(name);
        Outcome o = load(f);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return f;
    }
};

} // namespace

TEST(RepackStream, ExactBytes)
{
    const Bytes row20 = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                         0xbb, 0xcc, 0xdd, 0xee, 0xf0, 0x0f, 0x12, 0x34, 0x56, 0x78};
    // 18 bytes, then the last 2 ending the row.
    Bytes long_literal(row20.begin(), row20.begin() + 18);
    long_literal.insert(long_literal.begin(), 53);
    for (unsigned char b : {55, 0x56, 0x78})
        long_literal.push_back(b);
    const struct {
        const char* what;
        Glyph glyph;
        Bytes stream;
    } cases[] = {
        {"three white rows repeat the zero row", Glyph(8, 3), {164}},
        {"40 white rows: 18 to a command", Glyph(8, 40), {179, 179, 165}},
        {"a byte of 255 before the row's end is sent as it is", glyph_of_bytes(8, {{255}}), {18, 255}},
        {"a right shift of the row above", glyph_of_bytes(16, {{15, 0}, {7, 0}}), {18, 15, 126}},
        {"a left shift of the row above", glyph_of_bytes(16, {{0x0f, 0}, {0x1f, 0}}), {18, 15, 90}},
        {"a shift just before the row's end is sent as it is", glyph_of_bytes(8, {{0x0f}, {0x1f}}),
         {18, 15, 18, 31}},
        {"a byte 40 positions in: two skips of 18, then 4", glyph_of_bytes(400, {zeros(50), with(zeros(50), 40, 0x5a)}),
         {162, 161, 161, 22, 0x5a}},
        {"three changed bytes", glyph_of_bytes(24, {{0x12, 0x34, 0x56}}), {56, 0x12, 0x34, 0x56}},
        {"two changed bytes after an unchanged one", glyph_of_bytes(32, {{0, 0x12, 0x34, 0}}), {235, 0x12, 0x34}},
        {"20 changed bytes: 18, then 2", glyph_of_bytes(160, {row20}), long_literal},
        {"40 bytes of 255: runs of 18, 18 and 4", glyph_of_bytes(320, {Bytes(40, 255)}), {197, 197, 183, 252}},
        {"a run of zeros after a skip, then a literal byte",
         glyph_of_bytes(32, {Bytes(4, 255), {255, 0, 0, 0x77}}),
         {183, 252, 144, 199, 18, 0x77}},
        {"a shift between unchanged bytes; a byte before a run of ones",
         glyph_of_bytes(32, {{0, 0x0f, 255, 255}, {0, 0x07, 255, 255}}),
         {1, 15, 181, 252, 127}},
        {"a shift at the row's end is sent as it is",
         glyph_of_bytes(16, {{0x80, 0x0f}, {0x80, 0x07}}),
         {234, 0x80, 0x0f, 19, 0x07}},
        {"changes 18 bytes in take a skip of 18 first",
         glyph_of_bytes(160, {with(zeros(20), 18, 0x0f), with(zeros(20), 18, 0x07)}),
         {161, 18, 15, 161, 126}},
        {"a glyph without rows", Glyph(8, 0), {}},
        {"rows without bytes", Glyph(0, 2), {163}},
    };
    for (const auto& c : cases) {
        Bytes stream = stream_of(c.glyph);
        EXPECT_EQ(text_of(stream), text_of(c.stream)) << c.what;
        expect_round_trip(c.glyph, c.what);
    }
}

TEST(RepackStream, ShapesDecodeToTheGlyph)
{
    Glyph ring(40, 40), frame(300, 20), diagonal(70, 70), checker(33, 9), stripes(64, 30), ones(17, 5, true);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            int d = (x - 20) * (x - 20) + (y - 20) * (y - 20);
            ring.set(x, y, d < 400 && d > 200);
        }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            frame.set(x, y, y < 2 || y > 17 || x < 3 || x > 296 || x == y * 15);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x)
            diagonal.set(x, y, x >= y && x < y + 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 33; ++x)
            checker.set(x, y, (x + y) % 2);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.set(x, y, (y / 3) % 2 ? x % 16 < 8 : x % 16 >= 8);
    const struct {
        const char* what;
        Glyph glyph;
    } cases[] = {
        {"ring", ring}, {"frame wider than 255 pixels", frame}, {"diagonal band", diagonal},
        {"checkerboard", checker}, {"stripes", stripes}, {"black, 17 wide", ones},
        {"one pixel", Glyph(1, 1, true)}, {"one white pixel", Glyph(1, 1)}, {"empty", Glyph(0, 0)},
        {"a long black column", Glyph(1, 200, true)},
        {"700 rows alike under a changed one", glyph_of_bytes(8, [] {
             std::vector<Bytes> rows(702, Bytes{0x3c});
             rows[0] = {0x18};
             return rows;
         }())},
    };
    for (const auto& c : cases)
        expect_round_trip(c.glyph, c.what);
}

// Random glyphs whose rows are made to call for every kind of command:
// copies of the row above, shifted bytes, runs of 0 and 255, single and
// scattered changes, and noise.
TEST(RepackStream, RandomGlyphsDecodeToTheGlyph)
{
    std::mt19937 random(20240917);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int n = 0; n < 600; ++n) {
        const int w = n % 10 == 0 ? 200 + below(200) : 1 + below(90);
        const int h = 1 + below(n % 7 == 0 ? 150 : 40);
        const size_t nb = static_cast<size_t>((w + 7) / 8);
        std::vector<Bytes> rows;
        Bytes row(nb, 0);
        for (int y = 0; y < h; ++y) {
            switch (below(7)) {
            case 0:   // the row above
                break;
            case 1:   // some bytes shifted
                for (unsigned char& b : row)
                    if (below(2))
                        b = below(2) ? static_cast<unsigned char>(b >> 1 | (b & 0x80))
                                     : static_cast<unsigned char>(b << 1 | (b & 1));
                break;
            case 2: { // a run of 0 or 255
                size_t from = static_cast<size_t>(below(static_cast<int>(nb)));
                size_t length = static_cast<size_t>(1 + below(40));
                unsigned char value = below(2) ? 255 : 0;
                for (size_t k = from; k < nb && k < from + length; ++k)
                    row[k] = value;
                break;
            }
            case 3:   // one byte
                row[static_cast<size_t>(below(static_cast<int>(nb)))] = static_cast<unsigned char>(below(256));
                break;
            case 4:   // bytes here and there
                for (unsigned char& b : row)
                    if (below(5) == 0)
                        b = static_cast<unsigned char>(below(256));
                break;
            case 5:   // noise
                for (unsigned char& b : row)
                    b = static_cast<unsigned char>(below(256));
                break;
            default:  // black or white
                std::fill(row.begin(), row.end(), below(2) ? 255 : 0);
            }
            rows.push_back(row);
        }
        // The bits past the w-th pixel are always 0.
        for (Bytes& r : rows)
            if (w % 8)
                r.back() = static_cast<unsigned char>(r.back() & (0xff00 >> (w % 8)));
        expect_round_trip(glyph_of_bytes(w, rows), "random glyph " + std::to_string(n));
        if (HasFailure())
            break;
    }
}

// The whole packet: PK characters of each packet form, loaded with -Z,
// re-packed and read back.
TEST_F(Repack, PacketsDecodeToTheirGlyphs)
{
    std::mt19937 random(7);
    std::vector<PkChar> chars;
    for (int code = 0; code < 200; ++code) {
        Glyph g(1 + static_cast<int>(random() % 60), 1 + static_cast<int>(random() % 60));
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.set(x, y, (x / 3 + y / 4 + static_cast<int>(random() % 3)) % 4 == 0);
        PkForm form = code % 3 == 0 ? PkForm::extended : code % 3 == 1 ? PkForm::long_form : PkForm::automatic;
        chars.push_back({.code = code, .glyph = g, .dx = 5, .form = form});
    }
    chars.push_back({.code = 200, .glyph = Glyph(0, 0), .dx = 3});
    chars.push_back({.code = 201, .glyph = Glyph(300, 2, true), .dx = 300});
    FontDesc* f = loaded(chars);
    for (const PkChar& pc : chars) {
        CharDesc& c = f->chars[pc.code];
        repack_glyph(test_run.fonts, c);
        ASSERT_TRUE(c.flags & char_repacked);
        EXPECT_EQ(glyph_header(c.packet).width, pc.glyph.width);
        DecodedGlyph d = decode_repacked_packet(c.packet, c.packet_length, c.flags & char_big);
        EXPECT_EQ(d.error, "") << pc.code;
        EXPECT_TRUE(d.glyph == pc.glyph) << pc.code << "\n" << pc.glyph.picture() << "decoded:\n" << d.glyph.picture();
    }
}

TEST_F(Repack, ShorterPacketsStayLongerOnesMove)
{
    Glyph noise(64, 40);
    std::mt19937 random(3);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            noise.set(x, y, random() % 2);
    FontDesc* f = loaded({
        {.code = 'a', .glyph = Glyph(64, 64, true), .dx = 64, .encoding = PkRaster::bitmap},   // 512 raster bytes
        {.code = 'b', .glyph = Glyph(1, 1, true), .dx = 2},
        {.code = 'c', .glyph = noise, .dx = 64, .encoding = PkRaster::bitmap},
    });
    // A black square: far shorter than its bitmap, re-packed in place.
    CharDesc& a = f->chars['a'];
    unsigned char* before = a.packet;
    repack_glyph(test_run.fonts, a);
    EXPECT_EQ(a.packet, before);
    EXPECT_EQ(a.packet_length, 5u + 4 + 6 + 5);
    EXPECT_EQ(repacked_length(a.packet), 6u);

    // One pixel: longer than the PK data it replaces, so it moves (into
    // the raster pool).
    CharDesc& b = f->chars['b'];
    before = b.packet;
    unsigned char* pool_next = test_run.fonts.raster_pool.next;
    repack_glyph(test_run.fonts, b);
    EXPECT_NE(b.packet, before);
    EXPECT_EQ(b.packet, pool_next);
    EXPECT_EQ(repacked_length(b.packet), 2u);

    // Noise: the stream outgrows the bitmap; the new packet has storage of
    // its own and the old one is given back.
    CharDesc& c = f->chars['c'];
    before = c.packet;
    size_t blocks = storage.memory_state.blocks.size();
    repack_glyph(test_run.fonts, c);
    EXPECT_NE(c.packet, before);
    EXPECT_GT(c.packet_length, 240u);
    EXPECT_EQ(storage.memory_state.blocks.size(), blocks) << "one block taken, one given back";
    DecodedGlyph d = decode_repacked_packet(c.packet, c.packet_length, false);
    EXPECT_TRUE(d.glyph == noise) << d.error;
}

TEST_F(Repack, TracesAndFaults)
{
    FontDesc* f = loaded({{.code = 'a', .glyph = Glyph(10, 7, true), .dx = 10, .encoding = PkRaster::bitmap}});
    settings.debug_flags = debug_compression;
    Outcome o = capture([&] { repack_glyph(test_run.fonts, f->chars['a']); });
    settings.debug_flags = 0;
    // The bitmap of 70 pixels takes 9 bytes, of which unpacking passes 8;
    // the stream 234 255 192 167 is counted with the 5 bytes of room.
    EXPECT_EQ(o.err, "PK 8 bytes, unpacked 14, compressed 9\n");

    o = capture([&] { repack_glyph(test_run.fonts, f->chars['b']); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! no raster?\n");

    // Noise 1000 pixels wide outgrows the largest stream buffer.
    Glyph noise(1000, 600);
    std::mt19937 random(5);
    for (auto& p : noise.pixels)
        p = random() % 2;
    o = capture([&] { stream_of(noise); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! can't allocate more than 64K!\n");
}

// The section scan re-packs each character before charging it: a small
// letter of 8 × 10 black pixels is the stream 18 255 170 (15 + 3 bytes), a
// capital of 80 × 100 the stream 189 252 179 179 179 179 179 170 (15 + 8).
TEST_F(Repack, TheSectionScanChargesTheStream)
{
    std::vector<PkChar> chars = {
        {.code = 'a', .glyph = Glyph(8, 10, true), .voff = 10, .dx = 9},
        {.code = 'B', .glyph = Glyph(80, 100, true), .voff = 100, .dx = 81},
        {.code = 'C', .glyph = Glyph(80, 100, true), .voff = 100, .dx = 81, .form = PkForm::extended},
    };
    PkWriter pk;
    for (const PkChar& c : chars)
        pk.character(c);
    write_pk("f", 300, pk);
    settings.quiet = true;
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, "f", 10 << 16).fnt(0).set("aBCa").eop().postamble();
    attach_dvi_bytes(dvi.bytes());
    Outcome o = capture([] { scan_sections(test_run); });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const long font = 'a' + 1 + 298;
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 150000 - font - (15 + 3) - (15 + 8) - (15 + 8 + 43));
    for (FontDesc* f = test_run.fonts.font_tables.font_list; f; f = f->next)
        if (std::string(f->name) == "f") {
            for (int code : {'a', 'B', 'C'})
                EXPECT_TRUE(f->chars[code].flags & char_repacked) << code;
        }
}

// A character that reaches the download without the section scan (none
// does in a run) is re-packed there, since "texc.pro" reads nothing else.
TEST_F(Repack, TheDownloadRepacksWhatIsNotYet)
{
    FontDesc* f = loaded({{.code = 'x', .glyph = glyph_of_bytes(8, {{255}}), .dx = 7}});
    CharSet codes;
    codes.add('x');
    OutputCapture out;
    download_font(test_run.fonts, test_run.output, *f, codes, 1);
    new_line(test_run.output.output_state);
    EXPECT_EQ(out.text(), "/Fa 1 121 df<12FF0801808007>120 D E\n");
    EXPECT_TRUE(f->chars['x'].flags & char_repacked);
}
