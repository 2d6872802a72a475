// The front of a stored glyph packet: the PK flag byte, whose low three bits
// select the size of the dimension fields, and the glyph's width, height and
// offsets (1, 2 or 4 bytes each, big-endian).
#pragma once

#include <cstdint>

struct GlyphHeader {
    int width;    // pixels, taken as a 16-bit unsigned value
    int height;
    int hoff;     // columns from the glyph's left edge to the reference point, 16-bit signed
    int voff;     // rows from its top row to the row of the reference point, 16-bit signed
    int size;     // bytes of the flag and the dimension fields
};

// 5, 9 or 17: the flag byte and four fields of 1, 2 or 4 bytes.
constexpr int glyph_header_size(int flag)
{
    return (flag & 7) == 7 ? 17 : (flag & 4) ? 9 : 5;
}

// Reads the header of a packet that holds at least glyph_header_size bytes.
GlyphHeader glyph_header(const unsigned char* packet);

// The command-stream length of a re-packed packet: four big-endian bytes
// after the dimension fields.
inline uint32_t repacked_length(const unsigned char* packet)
{
    const unsigned char* p = packet + glyph_header_size(packet[0]);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
