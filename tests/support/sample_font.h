// Drawing characters without loading a font: a descriptor made on the spot
// with the one character that is drawn.
#pragma once

#include <cstdint>

#include "base/memory.h"
#include "fonts/font_desc.h"
#include "output/primitives.h"
#include "output/output_part.h"
#include "support/test_run.h"

// draw_char for character code of width pixel_width in the font numbered
// font_number (1: Fa).
inline void draw_sample_char(int font_number, int pixel_width, unsigned char code)
{
    FontDesc* font = allocate_record<FontDesc>();
    font->ps_font_number = static_cast<uint16_t>(font_number);
    font->chars[code].pixel_width = static_cast<int16_t>(pixel_width);
    draw_char(test_run.output.output_state, test_run.output.positions, *font, font->chars[code], code);
}
