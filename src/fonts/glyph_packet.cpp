/*
 * Decodes a PK packet's flag and dimension fields into a GlyphHeader, sign-extending the offsets.
 */
#include "fonts/glyph_packet.h"

GlyphHeader glyph_header(const unsigned char* p)
{
    GlyphHeader g;
    g.size = glyph_header_size(p[0]);
    // field is 1, 2 or 4; of a 4-byte field only its last two bytes are read.
    int field = (g.size - 1) / 4;
    auto value = [&](int i) {
        // The low two bytes of each field; one-byte fields stand alone.
        const unsigned char* at = p + 1 + i * field;
        return field == 1 ? at[0] : (at[field - 2] << 8 | at[field - 1]);
    };
    g.width = value(0);
    g.height = value(1);
    g.hoff = field == 1 ? static_cast<int8_t>(value(2)) : static_cast<int16_t>(value(2));
    g.voff = field == 1 ? static_cast<int8_t>(value(3)) : static_cast<int16_t>(value(3));
    return g;
}
