// Literal PostScript from specials: the "ps:" forms, texts in double quotes
// and the literal header texts collected at scan time.
#pragma once

#include "specials/special_kit.h"

// Writes text as literal PostScript on lines of its own, breaking lines at
// blanks after column 65 outside parenthesised strings.
void emit_literal_ps(const SpecialContext& ctx, const char* text);

// The literal header texts, oldest first, in a block run by the special
// prologue; nothing when there are none. Called after every open_output.
void emit_header_specials(const SpecialContext& ctx);
