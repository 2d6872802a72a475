/*
 * Prices printer memory for the section scan: a font's fixed charge, and each character's charge
 * from its bitmap size or its re-packed stream length.
 */
#include "fonts/font_costs.h"

#include "fonts/glyph_packet.h"


long char_memory_cost(const FontDesc& font, const CharDesc& c)
{
    if (font.resident)
        return 20;
    if (!c.packet)
        return 0;
    long big = (c.flags & char_big) ? 43 : 0;
    if (c.flags & char_repacked)
        return 15 + static_cast<long>(repacked_length(c.packet)) + big;
    GlyphHeader g = glyph_header(c.packet);
    // A glyph 10 pixels wide and 9 high costs 15 + 9 × 2 = 33.
    return 15 + long{g.height} * ((g.width + 7) / 8) + big;
}

long font_memory_cost(const FontDesc& font)
{
    if (font.load_state == load_virtual)
        return 0;
    if (font.resident)
        return 1100;
    return font.max_chars + 298 + (font.dpi != font.loaded_dpi ? 48 : 0);
}
