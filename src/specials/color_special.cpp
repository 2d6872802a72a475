// The colour specials: "color push", "color pop", "color" with a colour
// that replaces the stack, and "background".
#include "specials/color.h"
#include "specials/special_actions.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"

namespace {

// An empty colour still takes its place on the stack, so that pushes and
// pops stay paired; it selects no colour.
const char* checked_color(const SpecialContext& ctx, const char* color, bool output)
{
    if (!*color && !output)
        special_error(ctx, "color special without a color");
    return color;
}

void color_special(const SpecialContext& ctx, char* text, bool output)
{
    char* rest = skip_special_blanks(skip_characters(text, 6));
    if (starts_with(rest, "push"))
        push_color(ctx, checked_color(ctx, skip_special_blanks(rest + 4), output), output);
    else if (starts_with(rest, "pop"))
        pop_color(ctx, output);
    else
        reset_color_stack(ctx, checked_color(ctx, rest, output), output);
}

} // namespace

void background_special(const SpecialContext& ctx, char* text)
{
    ctx.specials.specials.color_header_needed = true;
    set_background(ctx, skip_special_blanks(skip_characters(text, 11)));
}

void color_scan_special(const SpecialContext& ctx, char* text)
{
    ctx.specials.specials.color_header_needed = true;
    color_special(ctx, text, false);
}

void color_output_special(const SpecialContext& ctx, char* text)
{
    color_special(ctx, text, true);
}
