// Packing a glyph's raster the way a PK file holds it: a plain bitmap, or
// the runs of white and black pixels as packed numbers with a dyn_f and
// row repeat counts (the encoding that glyph_unpack.h reads back).
#pragma once

#include <cstdint>
#include <string>

enum class PkRaster { automatic, bitmap, run_length };

struct PackedRaster {
    int dyn_f = 14;              // 14: a plain bitmap
    bool black_first = false;    // the first run is black
    std::string bytes;
    // The high bits of the packet's flag byte: dyn_f and the first run's colour.
    int flag() const { return dyn_f << 4 | (black_first ? 8 : 0); }
};

// Packs width × height pixels (one byte each, row by row from the top,
// non-zero = black). Run-length packing takes the dyn_f of 0..13 that gives
// the fewest bytes (or the one given) and, unless told otherwise, counts a
// row that repeats the one before instead of packing it again; automatic
// takes the shorter of that and the bitmap, the bitmap on a tie. A glyph
// without pixels is an empty bitmap.
PackedRaster pack_pk_raster(const uint8_t* pixels, int width, int height, PkRaster encoding = PkRaster::automatic,
                            int dyn_f = -1, bool repeats = true);
