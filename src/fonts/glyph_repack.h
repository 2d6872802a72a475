// Re-packing glyphs for compressed download (-Z): a character's PK packet
// is replaced by a command stream that describes each pixel row as a few
// changes to the row above it, which the prologue "texc.pro" decodes on
// the printer. Every byte of the stream is fixed: the decoder and the
// printer-memory estimate depend on it.
//
// Re-packed packet: the PK flag byte and the dimension fields as in the PK
// packet (5, 9 or 17 bytes in all), the stream length (4 bytes,
// big-endian), the stream, then 5 zero bytes for the small download form's
// metrics unless the character is big.
//
// The stream, over rows of (w + 7) / 8 bytes (leftmost pixel in the top
// bit, 1 black): the decoder starts each row as a copy of the previous one
// (zeros before the first) with its byte cursor at 0 and reads command bytes
// b, op = b / 18, p = b % 18:
//    0, 1  cursor += p; the next stream byte replaces the byte there; cursor += 1
//    2, 3  the next p + 1 stream bytes replace the bytes from the cursor; cursor += p + 1
//    4, 5  cursor += p; that byte becomes its left shift; cursor += 1
//    6, 7  cursor += p; that byte becomes its right shift; cursor += 1
//    8     cursor += p + 1
//    9     p + 1 further rows equal to the previous row
//    10    p + 1 bytes of 255 from the cursor on; cursor += p + 1
//    11    p + 1 bytes of 0 from the cursor on; cursor += p + 1
//    12,13 cursor += p; the next two stream bytes replace two bytes there; cursor += 2
//    14    (252 only) the row ends
// The odd ops of 1 to 7 and op 13 end the row after their action. Left shift
// of x: 1 for 0, 254 for 255, else (2x mod 256) + (x mod 2); right shift: 128
// for 0, 127 for 255, else x / 2 + (x & 128). The stream has no end mark: the
// decoder stops after h rows.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/font_desc.h"

struct FontPart;

struct RepackState {
    unsigned char* out = nullptr;   // the stream being built (from allocate)
    long out_capacity = 0;          // 2020 at first, doubled when full
    long out_length = 0;
    std::vector<unsigned char> marks;   // one change mark per byte of a row, and the end mark
};


// Replaces the character's PK packet by its re-packed form and sets
// char_repacked; packet_length becomes the re-packed size. The new form
// stays in the old storage when it is no longer than the PK data it
// replaces (as far as unpacking read them); otherwise it gets new storage
// (from the raster pool up to 240 bytes) and the old packet, when it had
// storage of its own (-Z gives every packet over 240 bytes its own), is
// given back. A character without packet is fatal ("! no raster?"); a
// stream longer than 64640 bytes ends the run with the allocator's
// message. Debug bit 32 prints the PK, unpacked and compressed sizes.
void repack_glyph(FontPart& fonts, CharDesc& c);

// The command stream of a raster of h rows, row k starting at
// raster + k * stride, each holding the (w + 7) / 8 bytes of a row.
// Appended to repack_state.out.
void repack_rows(FontPart& fonts, const unsigned char* raster, int w, int h, long stride);
