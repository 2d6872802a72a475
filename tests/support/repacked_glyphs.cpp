/*
 * Decodes re-packed glyph packets back into Glyph bitmaps. decode_repacked_packet first checks the
 * packet's length field and trailing room, then decode_repacked runs Decoder over the command
 * stream one row at a time. Decoder keeps a single row buffer across rows, so each row starts as
 * the row above and commands only change some of its bytes. A read past the stream or a write past
 * the row stops decoding with a message. raster_of_glyph goes the other way, laying out a Glyph as
 * the rows the re-packer reads.
 */
#include "support/repacked_glyphs.h"

#include "fonts/glyph_packet.h"

namespace {

// Shifts left while copying the lowest bit back in: 0x81 gives 0x03. The values 0 and 255 map to 1
// and 254 instead of what the formula gives.
unsigned char left_shift(unsigned char x)
{
    return x == 0 ? 1 : x == 255 ? 254 : static_cast<unsigned char>((2 * x) % 256 + x % 2);
}

unsigned char right_shift(unsigned char x)
{
    // Shifts right while keeping the top bit: 0x81 gives 0xC0. The values 0 and 255 map to 128 and
    // 127.
    return x == 0 ? 128 : x == 255 ? 127 : static_cast<unsigned char>(x / 2 + (x & 128));
}

struct Decoder {
    const unsigned char* stream;
    long length;
    long pos = 0;
    std::vector<unsigned char> row;
    long cursor = 0;
    std::string error;

    bool next(unsigned char& byte)
    {
        if (pos >= length) {
            error = "the stream ends at byte " + std::to_string(pos);
            return false;
        }
        byte = stream[pos++];
        return true;
    }

    // Cursor positions from the cursor on that a command touches.
    bool room(long n)
    {
        if (cursor + n > static_cast<long>(row.size())) {
            error = "cursor " + std::to_string(cursor + n) + " past a row of " + std::to_string(row.size()) +
                    " bytes at stream byte " + std::to_string(pos);
            return false;
        }
        return true;
    }

    // Runs commands up to the end of a row; repeat receives the rows of an
    // op 9 (the row is then the previous one, unchanged).
    bool decode_row(long& repeat)
    {
        cursor = 0;
        for (;;) {
            unsigned char b;
            if (!next(b))
                return false;
            // Each byte splits into an op and a count p from 0 to 17; byte 40 gives op 2, p 4,
            // which copies five literal bytes. For ops 0 to 7, the odd member of each pair ends
            // the row after acting; among the higher ops only 13 and 14 end it.
            const int op = b / 18, p = b % 18;
            const bool ends = op < 8 ? op % 2 == 1 : op == 13 || op == 14;
            switch (op) {
            case 0:
            case 1:
                // p skips unchanged bytes before the single byte this command replaces.
                cursor += p;
                if (!room(1) || !next(row[cursor]))
                    return false;
                ++cursor;
                break;
            case 2:
            case 3:
                if (!room(p + 1))
                    return false;
                for (int i = 0; i <= p; ++i)
                    if (!next(row[cursor++]))
                        return false;
                break;
            case 4:
            case 5:
            case 6:
            case 7:
                cursor += p;
                if (!room(1))
                    return false;
                row[cursor] = op < 6 ? left_shift(row[cursor]) : right_shift(row[cursor]);
                ++cursor;
                break;
            case 8:
                // Op 8 only moves the cursor by p + 1, with no room check, and does not end the
                // row.
                cursor += p + 1;
                break;
            case 9:
                repeat = p;
                return true;
            case 10:
            case 11:
                if (!room(p + 1))
                    return false;
                for (int i = 0; i <= p; ++i)
                    row[cursor++] = op == 10 ? 255 : 0;
                break;
            case 12:
            case 13:
                cursor += p;
                if (!room(2) || !next(row[cursor]) || !next(row[cursor + 1]))
                    return false;
                cursor += 2;
                break;
            default:
                break;
            }
            if (ends)
                return true;
        }
    }
};

uint32_t big_endian(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

} // namespace

DecodedGlyph decode_repacked(const unsigned char* stream, long length, int w, int h)
{
    DecodedGlyph out;
    out.glyph = Glyph(w, h);
    Decoder d{stream, length};
    // Rows are (w + 7) / 8 bytes with no padding and begin all zero, so the first row is built on
    // a blank row.
    d.row.assign(static_cast<size_t>((w + 7) / 8), 0);
    long repeat = 0;
    for (int y = 0; y < h; ++y) {
        // An op 9 with p 3 yields four identical rows: the row where it was read, then three more
        // while repeat counts down.
        if (repeat > 0) {
            --repeat;
        } else if (!d.decode_row(repeat)) {
            out.error = d.error + " (row " + std::to_string(y) + ")";
            return out;
        }
        for (int x = 0; x < w; ++x)
            out.glyph.set(x, y, (d.row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
    }
    // A nonzero repeat here means an op 9 asked for rows beyond h.
    if (repeat > 0)
        out.error = std::to_string(repeat) + " repeated rows past the last";
    out.stream_used = d.pos;
    return out;
}

DecodedGlyph decode_repacked_packet(const unsigned char* packet, long packet_length, bool big)
{
    const GlyphHeader g = glyph_header(packet);
    // For example, a header glyph_header sizes at 10 bytes, a 20-byte stream and a character that
    // is not big need exactly 10 + 4 + 20 + 5 = 39 bytes.
    const long room = big ? 0 : 5;
    const long length = big_endian(packet + g.size);
    if (g.size + 4 + length + room != packet_length) {
        DecodedGlyph out;
        out.error = "a stream of " + std::to_string(length) + " bytes in a packet of " +
                    std::to_string(packet_length);
        return out;
    }
    for (long i = 0; i < room; ++i)
        if (packet[g.size + 4 + length + i] != 0) {
            DecodedGlyph out;
            out.error = "the metrics' room is not zero";
            return out;
        }
    DecodedGlyph out = decode_repacked(packet + g.size + 4, length, g.width, g.height);
    if (out.error.empty() && out.stream_used != length)
        out.error = std::to_string(length - out.stream_used) + " stream bytes left over";
    return out;
}

std::vector<unsigned char> raster_of_glyph(const Glyph& g, long& stride)
{
    // Rows hold nb bytes rounded up to even: 10 pixels give nb 2 and stride 2, 20 pixels give nb 3
    // and stride 4. One extra zero byte follows the last row.
    const long nb = (g.width + 7) / 8;
    stride = nb + nb % 2;
    std::vector<unsigned char> raster(static_cast<size_t>(stride * g.height + 1), 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y))
                raster[static_cast<size_t>(y * stride + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return raster;
}
