// Reading re-packed glyphs back, as the prologue "texc.pro" does on the
// printer: the command stream rebuilds each row from the row above. The
// decoder refuses what the printer would stop on (a command reading past
// the stream, a cursor past the end of a row) instead of guessing.
//
//   DecodedGlyph d = decode_repacked_packet(c.packet, c.packet_length, big);
//   EXPECT_EQ(d.error, "");
//   EXPECT_EQ(d.glyph, expected);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/pk_writer.h"

struct DecodedGlyph {
    Glyph glyph;
    std::string error;        // empty when the stream decoded cleanly
    long stream_used = 0;     // stream bytes the h rows took
};

// Decodes h rows of w pixels from a command stream of `length` bytes.
DecodedGlyph decode_repacked(const unsigned char* stream, long length, int w, int h);

// Decodes a whole re-packed packet of packet_length bytes: the flag and
// dimension fields, the 4-byte stream length, the stream and, unless the
// character is big, 5 bytes of room for the metrics. error also reports a
// length field that disagrees with the packet, or stream bytes left over.
DecodedGlyph decode_repacked_packet(const unsigned char* packet, long packet_length, bool big);

// The rows of a glyph as the re-packer reads them: (w + 7) / 8 bytes each,
// padded to an even stride, leftmost pixel in the top bit.
std::vector<unsigned char> raster_of_glyph(const Glyph& g, long& stride);
