// The colour specials: "color push", "color pop", "color" with a colour
// that replaces the stack, and "background".
#include <cstring>

#include "specials/color.h"
#include "specials/special_actions.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"

namespace {

// An empty colour still takes its place on the stack, so that pushes and
// pops stay paired; it selects no colour.
const char* checked_color(const char* color, bool output)
{
    if (!*color && !output)
        special_error("color special without a color");
    return color;
}

void color_special(char* text, bool output)
{
    char* rest = skip_special_blanks(skip_characters(text, 6));
    if (std::strncmp(rest, "push", 4) == 0)
        push_color(checked_color(skip_special_blanks(rest + 4), output), output);
    else if (std::strncmp(rest, "pop", 3) == 0)
        pop_color(output);
    else
        reset_color_stack(checked_color(rest, output), output);
}

} // namespace

void background_special(char* text)
{
    specials.specials.color_header_needed = true;
    set_background(skip_special_blanks(skip_characters(text, 11)));
}

void color_scan_special(char* text)
{
    specials.specials.color_header_needed = true;
    color_special(text, false);
}

void color_output_special(char* text)
{
    color_special(text, true);
}
