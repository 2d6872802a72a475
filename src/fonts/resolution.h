// Rounding a wanted font resolution to the magnification steps of the
// printer's resolution.
#pragma once

#include <cstdint>

struct FontPart;

struct KnownSizes {
    // Ascending; 0 in front and 99999999 behind every real size are
    // sentinels for the search. Filled at the first check_dpi.
    int32_t sizes[30] = {0, 99999999};
    bool filled = false;
};


// The known size nearest to dpi within dpi / 500 + 1 (the upper one when
// both neighbours are that close), else dpi itself.
uint16_t check_dpi(FontPart& fonts, uint16_t dpi);
