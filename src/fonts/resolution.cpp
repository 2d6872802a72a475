#include "fonts/resolution.h"

#include "base/settings.h"
#include "fonts/font_part.h"


namespace {

constexpr int table_size = sizeof KnownSizes::sizes / sizeof KnownSizes::sizes[0];

void add_size(FontPart& fonts, int64_t size)
{
    int32_t* s = fonts.known_sizes.sizes;
    int i = 0;
    while (s[i] < size)
        ++i;
    if (s[i] == size)
        return;
    // The sentinel 99999999 stays last and the table never fills up (two
    // sentinels and at most eleven steps), but a runaway resolution must not
    // push past the end either.
    if (size >= 99999999 || s[table_size - 1] != 0)
        return;
    for (int j = table_size - 1; j > i; --j)
        s[j] = s[j - 1];
    s[i] = static_cast<int32_t>(size);
}

// Magsteps 0, 1/2 and 1 to 9 of the horizontal resolution, each rounded to
// the nearest integer, halves upward. a + b/c is kept as the exact value of
// h_dpi × 1.2^k.
void fill_known_sizes(FontPart& fonts)
{
    int64_t dpi = settings.h_dpi;
    add_size(fonts, dpi);
    add_size(fonts, (dpi * 116161 + 53020) / 106040);
    int64_t a = dpi, b = 0, c = 1;
    for (int k = 0; k < 9; ++k) {
        b = 6 * b + (a % 5) * c;
        a = a + a / 5;
        c = 5 * c;
        if (b > c) {
            b = b - c;
            a = a + 1;
        }
        add_size(fonts, 2 * b >= c ? a + 1 : a);
    }
    fonts.known_sizes.filled = true;
}

} // namespace

uint16_t check_dpi(FontPart& fonts, uint16_t dpi)
{
    if (!fonts.known_sizes.filled)
        fill_known_sizes(fonts);
    const int32_t* s = fonts.known_sizes.sizes;
    int32_t margin = dpi / 500 + 1;
    int i = 0;
    while (s[i] < dpi)
        ++i;
    if (s[i] - dpi <= margin)
        return static_cast<uint16_t>(s[i]);
    // The 0 in front is no size: a resolution of 1 stays 1.
    if (i > 0 && s[i - 1] > 0 && dpi - s[i - 1] <= margin)
        return static_cast<uint16_t>(s[i - 1]);
    return dpi;
}
