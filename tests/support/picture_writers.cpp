/*
 * Builds picture files byte by byte in memory for the image tests. PPM is written directly. MSP,
 * BMP and PCX share helpers: white_bits_row makes one-bit rows, and split_runs cuts a sequence
 * into repeated runs and literal stretches, which each run-length encoder then writes in its own
 * format. append_le and put_le16 write the little-endian fields. bmp_file builds the pixel data
 * before the headers, so that their size and offset fields can be filled in.
 */
#include "support/picture_writers.h"

#include <algorithm>
#include <stdexcept>

namespace {

void append_le(std::string& to, uint32_t value, int bytes)
{
    // Lowest byte first: 0x1234 in 2 bytes appends 0x34 then 0x12; bits above 8 * bytes are
    // dropped.
    for (int i = 0; i < bytes; ++i)
        to += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The bytes of a row of a one-bit picture, bit 1 white, padding bits white.
std::string white_bits_row(const RgbPicture& p, int y, size_t row_bytes)
{
    // Starting from all ones makes every pixel and padding bit white; a non-white pixel at x
    // clears bit 7 - x % 8 of byte x / 8, so x = 9 clears 0x40 in byte 1.
    std::string row(row_bytes, '\xff');
    for (int x = 0; x < p.width; ++x)
        if (!p.prints_white(x, y))
            row[x / 8] = static_cast<char>(row[x / 8] & ~(0x80 >> (x % 8)));
    return row;
}

// Stretches of one byte value repeated (at least min_run times, at most
// max_run) and stretches of other bytes (at most max_run): the shape every
// run-length encoder here shares.
template <class Run, class Stretch>
void split_runs(const std::vector<int>& values, int min_run, int max_run, Run run, Stretch stretch)
{
    size_t i = 0;
    while (i < values.size()) {
        // same counts the copies of values[i] and stops at max_run, so a longer repeat becomes
        // several runs.
        size_t same = 1;
        while (i + same < values.size() && values[i + same] == values[i] && same < static_cast<size_t>(max_run))
            ++same;
        if (same >= static_cast<size_t>(min_run)) {
            run(values[i], static_cast<int>(same));
            i += same;
            continue;
        }
        // A literal stretch grows until the input ends, max_run is reached, or the next two values
        // are equal; with min_run 3 the values 1 2 2 3 become the stretch [1] and then the stretch
        // [2 2 3], since the pair is too short for a run.
        size_t end = i + 1;
        while (end < values.size() && end - i < static_cast<size_t>(max_run) &&
               !(end + 1 < values.size() && values[end] == values[end + 1]))
            ++end;
        stretch(std::vector<int>(values.begin() + static_cast<long>(i), values.begin() + static_cast<long>(end)));
        i = end;
    }
}

std::vector<int> byte_values(const std::string& bytes)
{
    std::vector<int> values;
    for (char c : bytes)
        values.push_back(static_cast<unsigned char>(c));
    return values;
}

int palette_index(const std::vector<Rgb>& palette, Rgb colour)
{
    // Returns palette.size() when the colour is absent; bmp_file builds its palette from the same
    // picture, so every pixel is found.
    return static_cast<int>(std::find(palette.begin(), palette.end(), colour) - palette.begin());
}

std::string rle_row(const std::vector<int>& indexes, bool four_bits)
{
    std::string out;
    // BMP runs are a count byte and the index, doubled into both nibbles in 4 bits; min_run 2
    // makes every repeated pair a run.
    split_runs(
        indexes, 2, 255,
        [&](int index, int count) {
            out += static_cast<char>(count);
            out += static_cast<char>(four_bits ? index << 4 | index : index);
        },
        [&](const std::vector<int>& stretch) {
            // Stretches of one or two pixels are written as runs of one, because a zero byte
            // followed by 0, 1 or 2 is an escape, not an absolute stretch; in 4 bits a single
            // index sits in the high nibble.
            if (stretch.size() < 3) {
                for (int index : stretch) {
                    out += '\x01';
                    out += static_cast<char>(four_bits ? index << 4 : index);
                }
                return;
            }
            // Absolute mode: zero, the pixel count, then the indexes, two per byte in 4 bits,
            // padded to an even byte count; five 4-bit indexes take 3 bytes plus 1 pad byte.
            out += '\0';
            out += static_cast<char>(stretch.size());
            std::string data;
            if (four_bits) {
                for (size_t i = 0; i < stretch.size(); i += 2)
                    data += static_cast<char>(stretch[i] << 4 | (i + 1 < stretch.size() ? stretch[i + 1] : 0));
            } else {
                for (int index : stretch)
                    data += static_cast<char>(index);
            }
            if (data.size() % 2)
                data += '\0';
            out += data;
        });
    return out;
}

uint32_t masked(Rgb c, uint32_t red, uint32_t green, uint32_t blue)
{
    // Scales an 8-bit channel to the width of the mask's field and shifts it into place: for
    // 0x07E0 the shift is 5 and top is 63, so 255 gives 63 << 5 and 128 gives 31 << 5.
    auto scale = [](uint8_t v, uint32_t mask) {
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        uint32_t top = mask >> shift;
        return (v * top / 255) << shift;
    };
    return scale(c.r, red) | scale(c.g, green) | scale(c.b, blue);
}

} // namespace

std::vector<Rgb> RgbPicture::colours() const
{
    std::vector<Rgb> found;
    // First-appearance order fixes the palette indexes: the first pixel's colour gets index 0.
    for (Rgb c : pixels)
        if (std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
    return found;
}

RgbPicture patterned_picture(int width, int height, const std::vector<Rgb>& colours)
{
    RgbPicture p{width, height, {}};
    const size_t n = colours.size();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            // Every colour once at the start, then runs of different
            // lengths, so that the encoders make both kinds of stretch.
            size_t k = i < n ? i : (static_cast<size_t>(x / (1 + y % 4)) * 7 + static_cast<size_t>(y) * 3 + x % 3) % n;
            p.pixels.push_back(colours[k]);
        }
    return p;
}

std::vector<Rgb> test_colours()
{
    return {
        {255, 255, 255}, {0, 0, 0},     {254, 254, 254}, {255, 255, 254}, {255, 254, 255},
        {254, 255, 255}, {255, 0, 0},   {0, 128, 255},   {128, 128, 128}, {255, 255, 0},
    };
}

std::string ppm_file(const RgbPicture& p)
{
    // After the header come raw red, green and blue bytes, row by row from the top.
    std::string out = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    for (Rgb c : p.pixels) {
        out += static_cast<char>(c.r);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.b);
    }
    return out;
}

std::string msp_file(const RgbPicture& p, int version)
{
    const size_t row_bytes = (p.width + 7) / 8;
    // The magic tells the two versions apart.
    std::string out = version == 1 ? "DanM" : "LinS";
    append_le(out, p.width, 2);
    append_le(out, p.height, 2);
    for (int field : {1, 1, 1, 1, p.width, p.height})   // aspect ratios and printer size
        append_le(out, field, 2);
    append_le(out, 0, 4);
    append_le(out, 0, 2);
    // The fields written take 26 bytes; resize pads the header with zeros to 32.
    out.resize(32, '\0');
    // Version 1 is the plain one-bit rows back to back, with no row table.
    if (version == 1) {
        for (int y = 0; y < p.height; ++y)
            out += white_bits_row(p, y, row_bytes);
        return out;
    }
    // Rows are gathered apart because the table of encoded row lengths goes straight after the
    // header, before any row data.
    std::string rows;
    for (int y = 0; y < p.height; ++y) {
        std::string row;
        // Runs of at least three are zero, count, value; a literal stretch is its count and its
        // bytes, and that count is never zero because split_runs never makes an empty stretch.
        split_runs(
            byte_values(white_bits_row(p, y, row_bytes)), 3, 255,
            [&](int value, int count) {
                row += '\0';
                row += static_cast<char>(count);
                row += static_cast<char>(value);
            },
            [&](const std::vector<int>& stretch) {
                row += static_cast<char>(stretch.size());
                for (int value : stretch)
                    row += static_cast<char>(value);
            });
        append_le(out, static_cast<uint32_t>(row.size()), 2);
        rows += row;
    }
    return out + rows;
}

std::string bmp_file(const RgbPicture& p, const BmpOptions& o)
{
    // Depths up to 8 store palette indexes; the palette is the picture's distinct colours, so a
    // 1-bit file of a three-colour picture throws.
    const bool indexed = o.bits <= 8;
    const std::vector<Rgb> palette = indexed ? p.colours() : std::vector<Rgb>{};
    if (indexed && palette.size() > (1u << o.bits))
        throw std::invalid_argument("too many colours for the depth");
    // 16 bits: 5-5-5 unless the masks are given, then 5-6-5; 32 bits: the
    // usual byte order unless the masks are given, then shifted by a byte.
    const bool fields = o.compression == BmpCompression::bit_fields;
    // Only 16- and 32-bit pixels use these masks, through the default branch below; with
    // bit_fields they are also written after the header.
    const uint32_t masks[3] = {
        o.bits == 16 ? (fields ? 0xF800u : 0x7C00u) : (fields ? 0xFF000000u : 0xFF0000u),
        o.bits == 16 ? (fields ? 0x07E0u : 0x03E0u) : (fields ? 0x00FF0000u : 0xFF00u),
        o.bits == 16 ? 0x001Fu : (fields ? 0x0000FF00u : 0xFFu),
    };

    std::string data;
    for (int row = 0; row < p.height; ++row) {
        // Bottom-up files store the picture's last row first; top_down keeps picture order and
        // marks it with a negative height.
        int y = o.top_down ? row : p.height - 1 - row;
        std::vector<int> indexes;
        for (int x = 0; x < p.width; ++x)
            indexes.push_back(indexed ? palette_index(palette, p.at(x, y)) : 0);
        if (o.compression == BmpCompression::rle8 || o.compression == BmpCompression::rle4) {
            data += rle_row(indexes, o.compression == BmpCompression::rle4);
            // Every run-length row ends with the end-of-line escape and the last with
            // end-of-bitmap instead; these rows get no 4-byte padding.
            data += row + 1 == p.height ? std::string("\0\1", 2) : std::string("\0\0", 2);
            continue;
        }
        std::string bytes;
        int bit = 0;
        for (int x = 0; x < p.width; ++x) {
            Rgb c = p.at(x, y);
            switch (o.bits) {
            case 1:
            case 4:
                if (bit == 0)
                    bytes += '\0';
                // Bits fill from the top of the byte: in 4 bits the first pixel shifts by 4 and
                // the second by 0, then bit wraps to 0 and the next pixel starts a new byte.
                bytes.back() = static_cast<char>(bytes.back() | indexes[x] << (8 - o.bits - bit));
                bit = (bit + o.bits) % 8;
                break;
            case 8:
                bytes += static_cast<char>(indexes[x]);
                break;
            case 24:
                // 24-bit pixels are stored blue, green, red.
                bytes += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
                break;
            default:
                append_le(bytes, masked(c, masks[0], masks[1], masks[2]), o.bits / 8);
            }
        }
        // Rows are padded to whole 4-byte units: 5 pixels at 24 bits take 15 bytes, padded to 16.
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        data += bytes;
    }

    std::string info;
    // The 12-byte core header has 16-bit width and height and no compression, size or colour-count
    // fields.
    if (o.short_header) {
        append_le(info, 12, 4);
        append_le(info, p.width, 2);
        append_le(info, p.height, 2);
        append_le(info, 1, 2);
        append_le(info, o.bits, 2);
    } else {
        append_le(info, 40, 4);
        append_le(info, p.width, 4);
        // A top-down height is stored as a negative number in two's complement.
        append_le(info, static_cast<uint32_t>(o.top_down ? -p.height : p.height), 4);
        append_le(info, 1, 2);
        append_le(info, o.bits, 2);
        append_le(info, static_cast<uint32_t>(o.compression), 4);
        append_le(info, static_cast<uint32_t>(data.size()), 4);
        // 2835 pixels per metre is about 72 dpi.
        append_le(info, 2835, 4);
        append_le(info, 2835, 4);
        // The number of palette colours, 0 for direct colour.
        append_le(info, static_cast<uint32_t>(palette.size()), 4);
        append_le(info, 0, 4);
        if (fields)
            for (uint32_t m : masks)
                append_le(info, m, 4);
    }
    for (Rgb c : palette) {
        info += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
        // Core-header palettes have 3-byte entries; the longer header uses 4-byte entries with a
        // zero fourth byte.
        if (!o.short_header)
            info += '\0';
    }
    std::string out = "BM";
    // The 14-byte file header: the total size, four zero reserved bytes, and the offset of the
    // pixel data, which starts right after the headers and palette.
    append_le(out, static_cast<uint32_t>(14 + info.size() + data.size()), 4);
    append_le(out, 0, 4);
    append_le(out, static_cast<uint32_t>(14 + info.size()), 4);
    return out + info + data;
}

std::string pcx_file(const RgbPicture& p)
{
    size_t row_bytes = (p.width + 7) / 8;
    // PCX lines hold an even number of bytes, so an odd row gets one more white byte.
    size_t bytes_per_line = row_bytes + row_bytes % 2;
    std::string out(128, '\0');
    // Manufacturer 10, version 5, run-length encoding, 1 bit per pixel.
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    // Window bounds are inclusive, so the maximums are width - 1 and height - 1.
    put_le16(out, 8, p.width - 1);
    put_le16(out, 10, p.height - 1);
    put_le16(out, 12, 300);
    put_le16(out, 14, 300);
    out[19] = out[20] = out[21] = '\xff';   // palette: 0 black, 1 white
    // One plane, then the bytes per line and the palette kind.
    out[65] = 1;
    put_le16(out, 66, static_cast<uint32_t>(bytes_per_line));
    put_le16(out, 68, 1);
    for (int y = 0; y < p.height; ++y) {
        std::string row = white_bits_row(p, y, row_bytes);
        row.resize(bytes_per_line, '\xff');
        // With min_run 1 every byte falls into a run, so the stretch callback is never called;
        // runs are at most 63 long because the count uses the low six bits, and a single byte of
        // 0xC0 or more needs a count so it is not read as one.
        split_runs(
            byte_values(row), 1, 63,
            [&](int value, int count) {
                if (count > 1 || value >= 0xC0)
                    out += static_cast<char>(0xC0 | count);
                out += static_cast<char>(value);
            },
            [](const std::vector<int>&) {});
    }
    return out;
}

void put_le16(std::string& bytes, size_t at, uint32_t value)
{
    // bytes must already reach at + 1; nothing is appended.
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

void put_le32(std::string& bytes, size_t at, uint32_t value)
{
    // Low half first, so the four bytes run from least to most significant.
    put_le16(bytes, at, value & 0xffff);
    put_le16(bytes, at + 2, value >> 16);
}
