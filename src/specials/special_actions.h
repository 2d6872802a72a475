// What the rows of the special tables do.
#pragma once

#include "specials/special_kit.h"

// At scan time.
void header_text_special(const SpecialContext& ctx, char* text);      // "!": literal header text
void background_special(const SpecialContext& ctx, char* text);
void color_scan_special(const SpecialContext& ctx, char* text);
void header_file_special(const SpecialContext& ctx, char* text);
void landscape_special(const SpecialContext& ctx, char* text);
void papersize_special(const SpecialContext& ctx, char* text);
void ignore_special(const SpecialContext& ctx, char* text);

// Output time.
void quoted_literal_special(const SpecialContext& ctx, char* text);   // a text that begins with a double quote
void color_output_special(const SpecialContext& ctx, char* text);
void ps_special(const SpecialContext& ctx, char* text);               // "ps:" and its forms
void warning_special(const SpecialContext& ctx, char* text);
// A tpic command gets the whole special text and reads its own arguments.
template <void (*Draw)(const SpecialContext&, const char*)>
void tpic_row(const SpecialContext& ctx, char* text)
{
    Draw(ctx, text);
}
