// The printer memory that a section's fonts take: what the section scan
// charges for a font on its first use in a section and for each character
// on its first use there, and the budget those charges come off.
#pragma once

#include "fonts/font_desc.h"

// The printer memory left for fonts. The header files lower it by what they
// declare before the section scan (so that a configuration's memory line can add
// that back); the section scan then refills it for every section and
// charges fonts and characters against it.
struct FontBudget {
    // Printer memory still free for fonts in the section being built. Before
    // the section scan it holds minus the memory that the header files declared.
    int font_memory_left = 0;
};


// Printer memory kept back from the fonts of every section.
constexpr int section_reserve = 30000;

// Bytes for one character of a loaded font: 20 for a resident font; 0
// without a glyph; else 15 plus its bitmap (h rows of (w + 7) / 8 bytes) or,
// once re-packed, its command stream, plus 43 for a big character.
long char_memory_cost(const FontDesc& font, const CharDesc& c);

// Bytes for a font: 1100 for a resident font, nothing for a virtual one,
// else max_chars + 298 and 48 more when it is scaled from another
// resolution.
long font_memory_cost(const FontDesc& font);
