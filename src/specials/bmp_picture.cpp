// BMP pictures: a 14-byte file header, an information header (the short
// form of 12 bytes, or the long form, usually of 40 bytes or more), the palette and
// the rows, bottom row first unless the height is negative. Rows of 1, 4,
// 8, 16, 24 or 32 bits per pixel, uncompressed and padded to a multiple of
// 4 bytes, or run-length encoded in 8 or 4 bits per pixel.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "specials/picture_input.h"
#include "specials/picture_output.h"
#include "specials/special_kit.h"

namespace {

constexpr long file_header_size = 14;
constexpr long short_info_size = 12;
constexpr long long_info_size = 40;
constexpr long least_info_size = 16;   // up to the bits per pixel
constexpr int max_palette = 256;

enum Compression : uint32_t { uncompressed = 0, rle8 = 1, rle4 = 2, bit_fields = 3 };

struct BmpInfo {
    long info_size;
    long width;
    long height;          // negative: top row first
    int bits;
    uint32_t compression;
    uint32_t colours_used;
    uint32_t masks[3];    // red, green and blue of 16 and 32 bits per pixel
    long palette_start;
};

// A pixel of 16 or 32 bits is white when every colour is at its largest.
bool masked_white(uint32_t value, const uint32_t masks[3])
{
    return (value & masks[0]) == masks[0] && (value & masks[1]) == masks[1] && (value & masks[2]) == masks[2];
}

// 16 bits: 5 for each colour; 32 bits: a byte for each.
void default_masks(BmpInfo& b)
{
    static constexpr uint32_t masks_16[3] = {0x7C00, 0x03E0, 0x001F};
    static constexpr uint32_t masks_32[3] = {0xFF0000, 0xFF00, 0xFF};
    std::copy_n(b.bits == 16 ? masks_16 : masks_32, 3, b.masks);
}

bool read_info(PictureInput& in, BmpInfo& b)
{
    unsigned char head[long_info_size];
    if (!picture_read(in, head, 4))
        return false;
    b.info_size = le32(head);
    b.compression = uncompressed;
    b.colours_used = 0;
    if (b.info_size == short_info_size) {
        if (!picture_read(in, head + 4, short_info_size - 4))
            return false;
        b.width = le16(head + 4);
        b.height = le16(head + 6);
        b.bits = static_cast<int>(le16(head + 10));
        b.palette_start = file_header_size + short_info_size;
        default_masks(b);
        return true;
    }
    // Headers shorter than 40 bytes (from 16 on) hold the fields that fit;
    // the others are 0. Longer ones hold more than is used here.
    if (b.info_size < least_info_size)
        return false;
    std::fill(head + 4, head + long_info_size, 0);
    if (!picture_read(in, head + 4, static_cast<size_t>(std::min(b.info_size, long_info_size) - 4)))
        return false;
    b.width = static_cast<int32_t>(le32(head + 4));
    b.height = static_cast<int32_t>(le32(head + 8));
    b.bits = static_cast<int>(le16(head + 14));
    b.compression = le32(head + 16);
    b.colours_used = le32(head + 32);
    b.palette_start = file_header_size + b.info_size;
    default_masks(b);
    if (b.compression == bit_fields) {
        // The three masks follow the first 40 bytes: inside the longer
        // headers, after the others.
        unsigned char masks[12];
        if (!picture_read(in, masks, sizeof masks))
            return false;
        for (int i = 0; i < 3; ++i)
            b.masks[i] = le32(masks + 4 * i);
        if (b.info_size <= long_info_size)
            b.palette_start += sizeof masks;
    }
    return true;
}

// The reason the picture cannot be decoded, or none.
std::string refusal(const BmpInfo& b)
{
    if (b.compression == rle4 && b.bits != 4)
        return format_text("ky:graph: Can't do BMP RLE4 with %d bits per pixel", b.bits);
    if (b.compression == rle8 && b.bits != 8)
        return format_text("ky:graph: Can't do BMP RLE8 with %d bits per pixel\n", b.bits);
    if (b.compression > bit_fields || (b.compression == bit_fields && b.bits != 16 && b.bits != 32))
        return "ky:graph: Unknown BMP compression\n";
    switch (b.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        return "";
    default:
        return format_text("ky:graph: Can't do BMP with %d bits per pixel", b.bits);
    }
}

// Which palette indexes print white. An index beyond the palette prints
// black. Returns where the rows start: at the data offset of the file
// header when it lies after the information header and inside the file,
// else right after the palette.
long read_palette(PictureInput& in, const BmpInfo& b, long data_offset, bool whites[max_palette])
{
    std::fill(whites, whites + max_palette, false);
    const long entry_size = b.info_size == short_info_size ? 3 : 4;
    long long entries = b.colours_used ? b.colours_used : b.bits <= 8 ? 1L << b.bits : 0;
    long long palette_end = b.palette_start + entries * entry_size;
    bool offset_usable = data_offset >= b.palette_start && data_offset < in.size;
    long data_start = offset_usable ? data_offset : static_cast<long>(std::min<long long>(palette_end, LONG_MAX / 2));
    long readable = std::min<long long>({entries, max_palette, (data_start - b.palette_start) / entry_size});
    if (readable > 0 && picture_seek(in, b.palette_start)) {
        for (long i = 0; i < readable; ++i) {
            unsigned char entry[4];
            if (!picture_read(in, entry, static_cast<size_t>(entry_size)))
                break;
            whites[i] = entry[0] == 255 && entry[1] == 255 && entry[2] == 255;
        }
    }
    in.ended = false;
    return data_start;
}

long row_data_bytes(const BmpInfo& b)
{
    return (b.width * b.bits + 7) / 8;
}

bool pixel_white(const BmpInfo& b, const unsigned char* data, long x, const bool whites[max_palette])
{
    switch (b.bits) {
    case 1:
        return whites[(data[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
        return whites[x & 1 ? data[x >> 1] & 15 : data[x >> 1] >> 4];
    case 8:
        return whites[data[x]];
    case 16:
        return masked_white(le16(data + 2 * x), b.masks);
    case 24:
        return data[3 * x] == 255 && data[3 * x + 1] == 255 && data[3 * x + 2] == 255;
    default:
        return masked_white(le32(data + 4 * x), b.masks);
    }
}

// Uncompressed rows. False when the file ends first.
bool plain_rows(PictureInput& in, const BmpInfo& b, const bool whites[max_palette], OutputPicture& picture)
{
    const long data_bytes = row_data_bytes(b);
    const long stride = (data_bytes + 3) / 4 * 4;
    std::vector<unsigned char> data(static_cast<size_t>(stride));
    while (picture.rows_written < picture.height) {
        // The padding of the last row may be missing.
        if (file_read(data.data(), data.size(), *in.file) < static_cast<size_t>(data_bytes))
            return false;
        clear_row(picture);
        for (long x = 0; x < b.width; ++x)
            if (!pixel_white(b, data.data(), x, whites))
                set_black(picture, x);
        put_row(picture);
    }
    return true;
}

// Where the run-length data stands between rows.
struct RleState {
    long rows_to_skip = 0;     // rows a delta passed over, left as they are
    long start_x = 0;          // where the row after them starts
    bool picture_ended = false;
    bool cut_short = false;
};

// One row of palette indexes. Pixels that the data does not set keep the
// last index (255 for 8 bits, 15 for 4); pixels beyond the width are
// dropped. False when the data set no pixel of the row, which is then all
// of the last index.
bool rle_row(PictureInput& in, bool four_bits, std::vector<unsigned char>& indexes, RleState& s)
{
    std::memset(indexes.data(), four_bits ? 15 : 255, indexes.size());
    if (s.picture_ended)
        return false;
    if (s.rows_to_skip > 0) {
        --s.rows_to_skip;
        return false;
    }
    const long width = static_cast<long>(indexes.size());
    long x = s.start_x;
    s.start_x = 0;
    bool set_any = false;
    auto put = [&](int index) {
        if (x < width) {
            indexes[static_cast<size_t>(x)] = static_cast<unsigned char>(index);
            set_any = true;
        }
        ++x;
    };
    auto ended = [&] {
        s.picture_ended = s.cut_short = true;
        return set_any;
    };
    for (;;) {
        int count = picture_byte(in);
        int value = picture_byte(in);
        if (value < 0)
            return ended();
        if (count > 0) {
            // An encoded run; in 4 bits the two halves of the value take turns.
            for (int i = 0; i < count; ++i)
                put(four_bits ? (i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0:   // end of the row
            return set_any;
        case 1:   // end of the picture
            s.picture_ended = true;
            return set_any;
        case 2: { // delta: right and down
            int right = picture_byte(in);
            int down = picture_byte(in);
            if (down < 0)
                return ended();
            x += right;
            if (down > 0) {
                s.rows_to_skip = down - 1;
                s.start_x = x;
                return set_any;
            }
            break;
        }
        default: { // value indexes as they are, padded to an even number of bytes
            int bytes = four_bits ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes; ++i) {
                int c = picture_byte(in);
                if (c < 0)
                    return ended();
                if (!four_bits) {
                    put(c);
                    continue;
                }
                put(c >> 4);
                if (2 * i + 1 < value)
                    put(c & 15);
            }
            if (bytes & 1)
                picture_byte(in);
            break;
        }
        }
    }
}

// The row of the picture from one palette index per pixel: eight pixels
// at a time while a whole byte of the row is theirs, then pixel by pixel.
void row_from_indexes(OutputPicture& picture, const std::vector<unsigned char>& indexes,
                      const bool whites[max_palette])
{
    clear_row(picture);
    const long width = static_cast<long>(indexes.size());
    long x = 0;
    for (; x + 8 <= width; x += 8) {
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k)
            bits = bits << 1 | whites[indexes[static_cast<size_t>(x + k)]];
        picture.row[static_cast<size_t>(x >> 3)] = static_cast<unsigned char>(bits);
    }
    for (; x < width; ++x)
        if (!whites[indexes[static_cast<size_t>(x)]])
            set_black(picture, x);
}

// Run-length encoded rows. False when the file ends before the picture.
bool rle_rows(PictureInput& in, const BmpInfo& b, const bool whites[max_palette], OutputPicture& picture)
{
    std::vector<unsigned char> indexes(static_cast<size_t>(b.width));
    RleState state;
    bool last_row_fill = false;   // the row made last is all of the last index
    while (picture.rows_written < picture.height) {
        // Past the end of the data every row is the same fill, made once
        // and written as many times as rows are left: a file of a few
        // bytes may declare millions of rows.
        const bool fill = state.picture_ended;
        const bool row_fill = !rle_row(in, b.compression == rle4, indexes, state);
        // Rows that the data leaves alone (skipped by a delta, or ended at
        // once) are all the same: the row made for the first is kept.
        if (!(row_fill && last_row_fill))
            row_from_indexes(picture, indexes, whites);
        last_row_fill = row_fill;
        if (fill) {
            put_rows(picture, picture.height - picture.rows_written);
            break;
        }
        put_row(picture);
    }
    return !state.cut_short;
}

} // namespace

void decode_bmp(const SpecialContext& ctx, PictureInput& in, const PictureRequest& request)
{
    unsigned char head[file_header_size];
    if (!picture_read(in, head, sizeof head)) {
        special_error(ctx, "ky:graph: Unable to Read Valid BMP Header\n");
        return;
    }
    long data_offset = le32(head + 10);
    BmpInfo b{};
    if (!read_info(in, b) || b.width <= 0 || b.height == 0) {
        special_error(ctx, "ky:graph: Unable to Read Valid BMP Info");
        return;
    }
    if (std::string why = refusal(b); !why.empty()) {
        special_error(ctx, why.c_str());
        return;
    }
    const bool top_down = b.height < 0;
    const long height = top_down ? -b.height : b.height;
    if (!picture_size_allowed(ctx, request.name, b.width, height))
        return;
    bool whites[max_palette];
    long data_start = read_palette(in, b, data_offset, whites);
    const bool compressed = b.compression == rle8 || b.compression == rle4;
    const long stride = (row_data_bytes(b) + 3) / 4 * 4;
    long needed = compressed ? data_start : data_start + (height - 1) * stride + row_data_bytes(b);
    if (!picture_data_fits(ctx, in, request.name, b.width, height, needed))
        return;
    OutputPicture picture = start_picture(ctx, request, top_down ? PictureShape::bmp_top_down : PictureShape::bmp_bottom_up,
                                          b.width, height);
    bool whole = picture_seek(in, data_start) &&
                 (compressed ? rle_rows(in, b, whites, picture) : plain_rows(in, b, whites, picture));
    finish_picture(ctx, picture, !whole);
}
