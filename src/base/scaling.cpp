/*
 * Fixed-point products and pixel rounding; scale_fix_word leans on scale_magnitudes for the
 * unsigned product and applies the sign itself.
 */
#include "base/scaling.h"

#include <cstdlib>

namespace {

int64_t scale_magnitudes(int64_t a, int64_t b)
{
    // Example: a = 2^20 (1.0) and b = 65536 give al = 0, ah = 32, bl = 0, bh = 2, so only
    // (ah·bh)·1024 = 65536 remains.
    int64_t al = a % 32768, ah = a / 32768;
    int64_t bl = b % 32768, bh = b / 32768;
    return ((al * bl) / 32768 + ah * bl + al * bh) / 32 + (ah * bh) * 1024;
}

} // namespace

int32_t scale_fix_word(int32_t a, int32_t b)
{
    int64_t magnitude = scale_magnitudes(std::llabs(a), std::llabs(b));
    int64_t result = (a < 0) != (b < 0) ? -magnitude : magnitude;
    if (result > INT32_MAX)
        return INT32_MAX;
    if (result < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(result);
}

int16_t pixels_of_width(int32_t width, double conv)
{
    int32_t pixels = width >= 0 ? clamp_to_int32(width * conv + 0.5)
                                : -clamp_to_int32(-static_cast<double>(width) * conv + 0.5);
    return static_cast<int16_t>(pixels);
}
