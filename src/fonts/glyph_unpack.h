// Unpacking the raster of a PK glyph (a plain bitmap or the run-length
// encoding with packed numbers and row repeat counts) into the program's
// raster: h rows of (w + 15) / 16 sixteen-bit words each, stored high byte
// first, so that the bytes of a row hold its pixels from left to right, the
// leftmost in the top bit; a set bit is black and the bits after the w-th
// pixel of a row are 0.
#pragma once

// Unpacks the packed raster (packed_length bytes; the bytes after a stored
// packet's dimension fields) of a w x h glyph whose PK flag byte is flag into
// raster, which the caller has cleared and which holds h × 2 × ((w + 15) / 16)
// bytes. Returns how many bytes the decoding passed: its byte cursor's
// distance from the start, which rests on the byte that held the last bit
// or high nybble taken (so a glyph ending inside a byte counts one byte
// less than it occupies).
//
// Malformed rasters end the run: a repeat count inside a repeat count ("!
// recursive repeat count in pk file"); runs or repeated rows past the last
// row, or rows left unfinished ("! error while unpacking; more bits than
// required"); data that end before the glyph is complete ("! error while
// unpacking; raster data ends early"). No byte outside the raster is
// written and none past packed_length read. A glyph with w or h of 0 has no
// pixels: nothing is read or written and the result is 0.
long unpack_glyph(const unsigned char* packed, long packed_length, unsigned char* raster, int w, int h,
                  int flag);
