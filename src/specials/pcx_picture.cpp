// PCX pictures: a 128-byte header, then the rows run-length encoded, each
// row holding the planes one after the other; 1 bit per pixel in up to
// four planes, 4 or 8 bits per pixel in the first plane, or 8 bits in
// three or four planes of red, green and blue.
#include <algorithm>
#include <cstring>
#include <vector>

#include "specials/picture_input.h"
#include "specials/picture_output.h"
#include "specials/special_kit.h"

namespace {

constexpr long header_size = 128;
constexpr int max_planes = 4;
// A run of at most 63 bytes takes two bytes of the file.
constexpr long longest_run = 63;

struct Rgb {
    unsigned char r, g, b;
};

// The palette of version 3 files with more than one plane.
constexpr Rgb standard_palette[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

struct PcxHeader {
    int version;
    int bits;
    long width;
    long height;
    int planes;
    long bytes_per_line;
    const unsigned char* palette;   // 16 red, green, blue triples
};

bool white(const unsigned char* rgb)
{
    return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
}

// Which palette indexes print white, by the file's version.
void find_whites(PictureInput& in, const PcxHeader& h, bool whites[256])
{
    std::fill(whites, whites + 256, false);
    auto header_palette = [&] {
        for (int i = 0; i < 16; ++i)
            whites[i] = white(h.palette + 3 * i);
    };
    switch (h.version) {
    case 0:
        header_palette();
        break;
    case 2:
    case 3:
        if (h.planes == 1)
            whites[1] = true;   // black and white
        else if (h.version == 2)
            header_palette();
        else
            for (int i = 0; i < 16; ++i)
                whites[i] = white(&standard_palette[i].r);
        break;
    default: {
        // A 256-colour palette, when there is one, fills the last 769
        // bytes: the byte 12 and 256 triples. Only pictures of 8 bits per
        // pixel have one; in others those bytes are picture data.
        unsigned char tail[769];
        if (h.bits == 8 && in.size >= header_size + 769 && picture_seek(in, in.size - 769) && picture_read(in, tail, 769) &&
            tail[0] == 12) {
            for (int i = 0; i < 256; ++i)
                whites[i] = white(tail + 1 + 3 * i);
        } else {
            header_palette();
        }
        in.ended = false;
        break;
    }
    }
}

// One row of all planes; a run is cut at the end of the row. False when
// the file ends first.
bool decode_line(PictureInput& in, std::vector<unsigned char>& line)
{
    std::fill(line.begin(), line.end(), 0);
    size_t at = 0;
    while (at < line.size()) {
        int c = picture_byte(in);
        if (c < 0)
            return false;
        if ((c & 0xC0) != 0xC0) {
            line[at++] = static_cast<unsigned char>(c);
            continue;
        }
        int value = picture_byte(in);
        if (value < 0)
            return false;
        size_t n = std::min(static_cast<size_t>(c & 63), line.size() - at);
        std::memset(line.data() + at, value, n);
        at += n;
    }
    return true;
}

// Whether pixel x of the decoded row prints white.
bool pixel_white(const PcxHeader& h, const unsigned char* line, long x, const bool whites[256])
{
    const long bpl = h.bytes_per_line;
    switch (h.bits) {
    case 1: {
        int index = 0;
        for (int p = 0; p < h.planes; ++p)
            index |= ((line[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
        return whites[index];
    }
    case 4:
        return whites[x % 2 ? line[x / 2] & 15 : line[x / 2] >> 4];
    default:
        if (h.planes >= 3)
            return line[x] == 255 && line[bpl + x] == 255 && line[2 * bpl + x] == 255;
        return whites[line[x]];
    }
}

// The bytes of one plane's row that the width needs.
long bytes_for_width(const PcxHeader& h)
{
    return h.bits == 1 ? (h.width + 7) / 8 : h.bits == 4 ? (h.width + 1) / 2 : h.width;
}

bool header_valid(const PcxHeader& h)
{
    return h.width > 0 && h.height > 0 && h.planes >= 1 && h.planes <= max_planes &&
           h.bytes_per_line >= bytes_for_width(h);
}

} // namespace

void decode_pcx(const SpecialContext& ctx, PictureInput& in, const PictureRequest& request)
{
    unsigned char head[header_size];
    bool complete = picture_read(in, head, sizeof head);
    if (!complete || head[0] != 10 || head[2] != 1) {
        special_error(ctx, "ky:graph: Unable to Read Valid PCX Header");
        return;
    }
    PcxHeader h{head[1],
                head[3],
                static_cast<long>(le16(head + 8)) - le16(head + 4) + 1,
                static_cast<long>(le16(head + 10)) - le16(head + 6) + 1,
                head[65],
                static_cast<long>(le16(head + 66)),
                head + 16};
    if (h.bits != 1 && h.bits != 4 && h.bits != 8) {
        // Found before anything is written, so that no image waits for
        // data that never comes.
        note_line("ky:graph: Unable to Decode this PCX file\n");
        return;
    }
    if (!header_valid(h)) {
        special_error(ctx, "ky:graph: Unable to Read Valid PCX Header");
        return;
    }
    const long line_bytes = h.bytes_per_line * h.planes;
    if (!picture_size_allowed(ctx, request.name, h.width, h.height) ||
        !picture_data_fits(ctx, in, request.name, h.width, h.height,
                           header_size + 2 * ((h.height * line_bytes + longest_run - 1) / longest_run)))
        return;
    bool whites[256];
    find_whites(in, h, whites);
    OutputPicture picture = start_picture(ctx, request, PictureShape::pcx, h.width, h.height);
    std::vector<unsigned char> line(static_cast<size_t>(line_bytes));
    bool cut_short = !picture_seek(in, header_size);
    for (long y = 0; y < h.height && !cut_short; ++y) {
        if (!decode_line(in, line)) {
            cut_short = true;
            break;
        }
        clear_row(picture);
        for (long x = 0; x < h.width; ++x)
            if (!pixel_white(h, line.data(), x, whites))
                set_black(picture, x);
        put_row(picture);
    }
    finish_picture(ctx, picture, cut_short);
}
