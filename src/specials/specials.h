// The \special texts of a DVI file: every special is seen twice, at
// scan time (special_at_scan, while the pages are scanned or skipped before any
// output) and at its place on the page being output (special_at_output).
#pragma once

#include <cstdint>

#include "specials/special_kit.h"

// The longest special text read; longer ones are skipped with a message.
constexpr int32_t max_special_length = 32767;

// length is the byte count of the xxx command; the text is read with the DVI
// byte readers, so the input stands after the special on return. page_is_output
// is set for pages that are output (and for the glyph-marking pass), clear
// for pages being skipped.
void special_at_scan(const SpecialContext& ctx, int32_t length, bool page_is_output);

// At output time, with the wanted position cur_h, cur_v at the special's
// reference point.
void special_at_output(const SpecialContext& ctx, int32_t length);

// The same for a text of length bytes (at most max_special_length) that the
// caller has read, with a zero byte after it; the dispatcher trims it and
// its handlers end words in it, in place.
void special_text_at_output(const SpecialContext& ctx, char* text, int32_t length);
