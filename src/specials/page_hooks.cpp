#include "specials/page_hooks.h"

#include "specials/color.h"

namespace {

// Colour: the page takes the colour stack and the background that the
// pre-scan recorded for it, and paints them when it is written. (The
// points of the point-and-line specials, once those are drawn, belong to
// one page too: a page_begin hook here forgets them.)
constexpr SpecialPageHooks page_hooks[] = {
    {"color", bop_color, nullptr},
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
