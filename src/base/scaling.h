// Fixed-point and pixel arithmetic shared by the font loaders, the page
// interpreter and the preamble.
#pragma once

#include <cstdint>

// a × b / 2^20, truncated toward zero: a is a TFM fix_word (20 fraction
// bits), b a scaled size in DVI units. The magnitudes are multiplied in
// 15-bit pieces, truncating first the low product and then the sum, which
// gives exactly the truncated product; the pieces are combined in 64 bits,
// so that neither -2^31 nor large operands overflow, and a result beyond
// 32 bits is clamped.
int32_t scale_fix_word(int32_t a, int32_t b);

// A double converted to a 32-bit integer by truncation, clamped to the
// range (NaN gives 0), so that absurd input values cannot overflow. Inline:
// the page interpreter takes every position to pixels through it.
inline int32_t clamp_to_int32(double value)
{
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value != value)   // NaN
        return 0;
    return static_cast<int32_t>(value);
}

// A width in DVI units in whole pixels at conv pixels per DVI unit, rounded
// half away from zero, kept to 16 bits.
int16_t pixels_of_width(int32_t width, double conv);
