// Output rows that are neither literal PostScript nor colour.
#include "specials/special_actions.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"

void warning_special(const SpecialContext& ctx, char* text)
{
    limited_report(ctx.specials.specials.warnings_left, text, ". . . rest of warnings suppressed");
}
