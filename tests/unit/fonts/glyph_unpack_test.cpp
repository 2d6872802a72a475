// Unpacking PK rasters: bitmaps packed by the test writer in every encoding
// come back pixel for pixel; hand-made packed numbers and repeat counts
// decode as the format says; malformed rasters end the run without a byte
// written outside the raster or read past the data.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fonts/glyph_unpack.h"
#include "support/in_process.h"
#include "support/pk_writer.h"

namespace {

class Unpack : public QuillTest {};

struct Unpacked {
    std::vector<unsigned char> raster;
    // Stays -1 unless unpack_glyph returns; otherwise it holds the returned position, which the
    // tests compare with the index of the last data byte used.
    long passed = -1;
    Outcome outcome;
};

// Unpacks into a raster of exactly the documented size, from a copy of the
// data of exactly its length, so that the sanitizer sees any step outside.
Unpacked unpack(const std::string& data, int w, int h, int flag)
{
    Unpacked u;
    // Each row is padded to whole 16-bit words, so it takes 2 × ceil(w / 16) bytes. For example, w
    // = 17 gives 4 bytes a row, w = 208 gives 26 and w = 209 gives 28, which are the raster
    // lengths the hand-made cases expect.
    u.raster.assign(static_cast<size_t>(h) * 2 * ((w + 15) / 16), 0);
    std::vector<unsigned char> packed(data.begin(), data.end());
    // The flag byte is passed through as given; its high nybble is dyn_f and 0x08 marks a raster
    // that starts with black. The capture lets a failing unpack report its exit code and message
    // instead of ending the test binary.
    u.outcome = capture([&] { u.passed = unpack_glyph(packed.data(), static_cast<long>(packed.size()),
                                                      u.raster.data(), w, h, flag); });
    return u;
}

// Pixels are black where (x / 3 + y / 2) is odd: 3-pixel bands that flip every 2 rows. For
// example, (3, 0) is black and (0, 0) is white. Each pair of equal rows gives the writer something
// to repeat.
Glyph stripes(int w, int h)
{
    Glyph g(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.set(x, y, (x / 3 + y / 2) % 2);
    return g;
}

// Sets one pixel per row at column (y × 7) mod w. With w = 40, row 6 lands on column 2. The modulo
// needs w above 0.
Glyph diagonal(int w, int h)
{
    Glyph g(w, h);
    for (int y = 0; y < h; ++y)
        g.set((y * 7) % w, y);
    return g;
}

// The order matters: TheWriterUsesRepeatCounts takes the entry at index 3.
std::vector<std::pair<std::string, Glyph>> shapes()
{
    // Rows 0 to 2 are alike, and so are rows 4 to 7, so two rows carry repeat counts (2 and 3).
    Glyph repeated({"..####..", "..####..", "..####..", "########", "#......#", "#......#", "#......#",
                    "#......#", "..####.."});
    Glyph one_dot(500, 2);
    one_dot.set(499, 1);   // a white run of 999 pixels needs the long packed form
    return {
        {"1x1 black", Glyph(1, 1, true)},
        {"1x1 white", Glyph(1, 1)},
        {"17-pixel rows", Glyph({"#################", "#...............#", "................#"})},
        {"repeated rows", repeated},
        {"all white", Glyph(20, 5)},
        {"all black", Glyph(33, 7, true)},
        {"wide", stripes(300, 4)},
        {"tall", stripes(3, 300)},
        {"diagonal", diagonal(40, 60)},
        {"checkerboard", [] {
             // Since i = 9y + x with an odd width, i mod 2 equals (x + y) mod 2, so the colours
             // alternate down each column as well as along each row.
             Glyph g(9, 9);
             for (int i = 0; i < 81; ++i)
                 g.set(i % 9, i / 9, i % 2);
             return g;
         }()},
        {"long runs", one_dot},
    };
}

} // namespace

TEST_F(Unpack, EveryEncodingRoundTrips)
{
    struct Encoding {
        std::string name;
        PkRaster raster;
        int dyn_f;
        bool repeats;
    };
    std::vector<Encoding> encodings{{"bitmap", PkRaster::bitmap, -1, true},
                                    {"best runs", PkRaster::run_length, -1, true},
                                    {"runs without repeats", PkRaster::run_length, -1, false}};
    // A dyn_f of 14 in the flag marks a bitmap, so 0 to 13 covers every run-length packing. An
    // entry of -1 leaves the choice to the writer.
    for (int f = 0; f < 14; ++f)
        encodings.push_back({"dyn_f " + std::to_string(f), PkRaster::run_length, f, true});
    for (const auto& [name, glyph] : shapes())
        for (const Encoding& e : encodings) {
            PackedRaster p = pack_raster(glyph, e.raster, e.dyn_f, e.repeats);
            Unpacked u = unpack(p.bytes, glyph.width, glyph.height, p.flag());
            ASSERT_EQ(u.outcome.exit_code, 0) << name << ", " << e.name << ": " << u.outcome.err;
            EXPECT_EQ(glyph_of_raster(u.raster.data(), glyph.width, glyph.height).picture(), glyph.picture())
                << name << ", " << e.name;
            // The bits after each row's last pixel stay clear.
            int stride = 2 * ((glyph.width + 15) / 16);
            for (int y = 0; y < glyph.height; ++y)
                for (int x = glyph.width; x < 8 * stride; ++x)
                    EXPECT_FALSE((u.raster[y * stride + x / 8] >> (7 - x % 8)) & 1) << name << ", " << e.name;
            // The cursor rests inside the data, on the last byte used.
            EXPECT_LE(u.passed, static_cast<long>(p.bytes.size())) << name << ", " << e.name;
            // Together with the check above, the returned position must be the data's length or
            // one less.
            EXPECT_GE(u.passed, static_cast<long>(p.bytes.size()) - 1) << name << ", " << e.name;
        }
}

TEST_F(Unpack, TheWriterUsesRepeatCounts)
{
    Glyph g = shapes()[3].second;
    // Splits each byte into its high and low nybble, in that order. In run-length data, 14 starts
    // a repeat count and 15 means repeat once.
    auto nybbles = [](const std::string& bytes) {
        std::vector<int> n;
        for (unsigned char b : bytes)
            n.insert(n.end(), {b >> 4, b & 15});
        return n;
    };
    PackedRaster with = pack_raster(g, PkRaster::run_length, 3, true);
    PackedRaster without = pack_raster(g, PkRaster::run_length, 3, false);
    std::vector<int> n = nybbles(with.bytes);
    EXPECT_EQ(std::count(n.begin(), n.end(), 14), 2) << "rows 0 and 4 repeated";
    EXPECT_LT(with.bytes.size(), without.bytes.size());
    n = nybbles(without.bytes);
    // With repeats off, neither repeat nybble may appear anywhere, so every row is spelled out in
    // runs and the data grows.
    EXPECT_EQ(std::count(n.begin(), n.end(), 14) + std::count(n.begin(), n.end(), 15), 0);
}

TEST_F(Unpack, RandomGlyphsRoundTrip)
{
    std::mt19937 random(6);
    for (int i = 0; i < 300; ++i) {
        Glyph g(1 + random() % 40, 1 + random() % 40);
        int density = random() % 100;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.set(x, y, static_cast<int>(random() % 100) < density);
        // Copy some rows onto the next ones, so that repeat counts occur.
        for (int y = 1; y < g.height; ++y)
            if (random() % 3 == 0)
                for (int x = 0; x < g.width; ++x)
                    g.set(x, y, g.at(x, y - 1));
        // No dyn_f is given, so the writer's default packing is used. The copied rows give repeat
        // counts a chance to occur.
        PackedRaster p = pack_raster(g, PkRaster::run_length);
        Unpacked u = unpack(p.bytes, g.width, g.height, p.flag());
        ASSERT_EQ(u.outcome.exit_code, 0) << u.outcome.err << g.picture();
        ASSERT_EQ(glyph_of_raster(u.raster.data(), g.width, g.height).picture(), g.picture());
    }
}

TEST_F(Unpack, HandMadeRasters)
{
    const struct {
        const char* what;
        std::string data;
        int w, h, flag;
        std::vector<unsigned char> raster;
        // Expected value of the returned position: the index of the last data byte read. For
        // example, a two-byte bitmap gives 1.
        long passed;
    } cases[] = {
        {"a 1x1 bitmap", "\x80", 1, 1, 0xe0, {0x80, 0x00}, 0},
        {"a bitmap of two bytes counts one", "\xff\x01", 8, 2, 0xe0, {0xff, 0x00, 0x01, 0x00}, 1},
        {"17 pixels take two words", "\xff\xff\x80", 17, 1, 0xe0, {0xff, 0xff, 0x80, 0x00}, 2},
        // dyn_f 1, black first: repeat count 2 (14, then 2 as the packed
        // number 2 0), then the runs 1 1 1: one row made three.
        {"repeat count 2", "\xe2\x01\x11", 3, 3, 0x18, {0xa0, 0, 0xa0, 0, 0xa0, 0}, 3},
        {"repeat count 1", "\xf1\x11", 3, 2, 0x18, {0xa0, 0, 0xa0, 0}, 2},
        // dyn_f 0: 208 is the largest two-nybble count, 209 the smallest
        // zero-prefixed one.
        {"208 in two nybbles", "\xdf", 208, 1, 0x00, std::vector<unsigned char>(26, 0), 1},
        {"209 zero-prefixed", std::string("\x01\x00", 2), 209, 1, 0x00, std::vector<unsigned char>(28, 0), 1},
        {"black run of 16, then 4 white", "\x1f\x13", 20, 1, 0x08, {0xff, 0xff, 0x00, 0x00}, 2},
    };
    // Worked trace of the last case: flag 0x08 is dyn_f 0, black first. Nybbles 1 and 15 give (1 −
    // 0 − 1) × 16 + 15 + 1 = 16 black pixels, then 1 and 3 give 3 + 1 = 4 white pixels, filling 20
    // pixels in one row.
    for (const auto& c : cases) {
        Unpacked u = unpack(c.data, c.w, c.h, c.flag);
        ASSERT_EQ(u.outcome.exit_code, 0) << c.what << ": " << u.outcome.err;
        EXPECT_EQ(u.raster, c.raster) << c.what;
        EXPECT_EQ(u.passed, c.passed) << c.what;
    }
}

TEST_F(Unpack, MalformedRastersEndTheRun)
{
    const std::string recursive = "quill: ! recursive repeat count in pk file\n";
    const std::string overshoot = "quill: ! error while unpacking; more bits than required\n";
    const std::string early = "quill: ! error while unpacking; raster data ends early\n";
    // The twelve zero bytes are a long run of zero nybbles. The zero-prefixed count that follows
    // therefore has as many more hex digits, far above the 256 pixels of a 16 × 16 glyph.
    std::string many_zeros(12, '\0');
    many_zeros += "\x1f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff";
    const struct {
        const char* what;
        std::string data;
        int w, h, flag;
        // This is a reference to one of the local message strings above, which outlive the cases
        // array.
        const std::string& message;
    } cases[] = {
        {"repeat 1 inside repeat 1", "\xff\x11", 4, 4, 0xd0, recursive},
        {"repeat inside a repeat count", "\xee\x21", 4, 4, 0xd0, recursive},
        {"a run past the last row", "\x30", 2, 1, 0xd0, overshoot},
        {"a run past the last of several rows", "\x70", 2, 3, 0xd0, overshoot},
        {"a repeat count past the last row", "\xe5\x10", 1, 2, 0xd0, overshoot},
        {"a huge zero-prefixed count", many_zeros, 16, 16, 0x00, overshoot},
        {"runs that end early", "\x11", 8, 8, 0xd0, early},
        {"no data at all", "", 3, 3, 0x10, early},
        {"a zero-prefixed count that ends early", std::string("\x00\x00", 2), 3, 3, 0x10, early},
        {"a bitmap that ends early", "\xff", 8, 2, 0xe0, early},
    };
    for (const auto& c : cases) {
        Unpacked u = unpack(c.data, c.w, c.h, c.flag);
        // Each malformed input must end the run with status 1 and exactly one message, whatever
        // part of the raster it breaks.
        EXPECT_EQ(u.outcome.exit_code, 1) << c.what;
        EXPECT_EQ(u.outcome.err, c.message) << c.what;
    }
}

TEST_F(Unpack, GlyphsWithoutPixelsReadAndWriteNothing)
{
    // With zero width or height there are no pixels to fill. So for a bitmap flag, a run-length
    // flag with black first, and dyn_f 0, the empty data must not count as ending early, and the
    // returned position must be 0.
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}})
        for (int flag : {0x00, 0x18, 0xe0}) {
            Unpacked u = unpack("", w, h, flag);
            EXPECT_EQ(u.outcome.exit_code, 0) << w << "x" << h;
            EXPECT_EQ(u.passed, 0) << w << "x" << h;
        }
}
