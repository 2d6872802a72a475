// Writing a PK file: the preamble with the font's checksum and design size,
// one character packet per glyph in the smallest of the three packet forms
// that holds it, its raster packed as compactly as PK allows
// (fonts/pk_packing.h), and the postamble.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One character: its metrics and its bitmap.
struct PkGlyph {
    int code = 0;                  // 0..255
    int32_t tfm_width = 0;         // fix_word, relative to the design size
    int32_t dx = 0;                // escapement in whole pixels
    int width = 0;                 // bitmap columns
    int height = 0;                // bitmap rows
    int hoff = 0;                  // the reference point lies at the bottom-left corner
    int voff = 0;                  //   of pixel (hoff, voff), counted from the top left
    std::vector<uint8_t> pixels;   // width × height, rows from the top, 1 = black
};

struct PkFontHead {
    std::string comment;           // at most 255 bytes are kept
    int32_t design_size = 0;       // fix_word, points
    uint32_t checksum = 0;
    double pixels_per_point = 0;   // horizontal and vertical
};

// The character packet of one glyph.
std::string pk_char_packet(const PkGlyph& glyph);

// The bytes of the PK file around character packets already made, in the
// order given, so that a glyph's bitmap can be dropped once it is packed.
std::string pk_file_bytes(const PkFontHead& head, const std::string& packets);

// The bytes of the PK file, the glyphs in the order given.
std::string pk_file_bytes(const PkFontHead& head, const std::vector<PkGlyph>& glyphs);
