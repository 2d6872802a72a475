// Pictures for tests: colour pictures made in memory, written as PPM files
// (for the real converters to turn into BMP and PCX files), and our own
// writers of MSP, BMP and PCX files for what no common program writes
// (MSP at all, top-down and run-length 4-bit BMP, damaged files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb pure_white{255, 255, 255};

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;   // rows from the top

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // What the picture prints as: white exactly when pure white.
    bool prints_white(int x, int y) const { return at(x, y) == pure_white; }
    // The distinct colours, in the order of their first pixel.
    std::vector<Rgb> colours() const;
};

// A picture whose pixels take the colours in an irregular pattern (so that
// a mirrored, shifted or squeezed print shows), every colour used.
RgbPicture patterned_picture(int width, int height, const std::vector<Rgb>& colours);

// Black, pure white, light gray (254, 254, 254), off-whites that differ
// from white in one channel only, and full colours.
std::vector<Rgb> test_colours();

// Binary PPM ("P6").
std::string ppm_file(const RgbPicture& picture);

// MSP: version 1 keeps the rows as they are, version 2 encodes them with
// runs and literal stretches, with a table of the rows' lengths. Bit 1 is
// a white pixel.
std::string msp_file(const RgbPicture& picture, int version);

enum class BmpCompression : uint32_t { none = 0, rle8 = 1, rle4 = 2, bit_fields = 3 };

struct BmpOptions {
    int bits = 8;                 // 1, 4, 8 (palette), 16, 24 or 32
    BmpCompression compression = BmpCompression::none;
    bool top_down = false;        // rows top first, with a negative height
    bool short_header = false;    // the 12-byte information header, 3-byte palette entries
};

// A BMP file; the palette holds the picture's colours (at most 2^bits of
// them). Run-length data mixes encoded runs and absolute stretches, and in
// 4 bits lets stretches start in the middle of a byte.
std::string bmp_file(const RgbPicture& picture, const BmpOptions& options);

// A version 5 PCX file of 1 bit per pixel in one plane, with the header
// palette black (0) and white (1).
std::string pcx_file(const RgbPicture& picture);

// Little-endian numbers into a file's bytes at a position.
void put_le16(std::string& bytes, size_t at, uint32_t value);
void put_le32(std::string& bytes, size_t at, uint32_t value);
