#include "specials/page_hooks.h"

#include "specials/color.h"
#include "specials/ky_special.h"

namespace {

void forget_points(const SpecialContext& ctx, bool)
{
    reset_points(ctx);
}

// Colour: the page takes the colour stack and the background that the
// scans recorded for it, and paints them when it is written.
// Point-and-line: the numbered points belong to one page.
constexpr SpecialPageHooks page_hooks[] = {
    {"color", bop_color, nullptr},
    {"ky", forget_points, nullptr},
};

} // namespace

void specials_page_begin(const SpecialContext& ctx, bool output)
{
    for (const SpecialPageHooks& hooks : page_hooks)
        if (hooks.page_begin)
            hooks.page_begin(ctx, output);
}

void specials_page_end(const SpecialContext& ctx, bool output)
{
    for (const SpecialPageHooks& hooks : page_hooks)
        if (hooks.page_end)
            hooks.page_end(ctx, output);
}
