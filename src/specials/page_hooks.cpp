#include "specials/page_hooks.h"

#include "specials/color.h"
#include "specials/ky_special.h"

namespace {

void forget_points(bool)
{
    reset_points();
}

// Colour: the page takes the colour stack and the background that the
// scans recorded for it, and paints them when it is written.
// Point-and-line: the numbered points belong to one page.
constexpr SpecialPageHooks page_hooks[] = {
    {"color", bop_color, nullptr},
    {"ky", forget_points, nullptr},
};

} // namespace

void specials_page_begin(bool output)
{
    for (const SpecialPageHooks& hooks : page_hooks)
        if (hooks.page_begin)
            hooks.page_begin(output);
}

void specials_page_end(bool output)
{
    for (const SpecialPageHooks& hooks : page_hooks)
        if (hooks.page_end)
            hooks.page_end(output);
}
