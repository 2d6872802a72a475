// Output rows that are neither literal PostScript nor colour.
#include "specials/special_actions.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"

void warning_special(char* text)
{
    limited_report(specials.specials.warnings_left, text, ". . . rest of warnings suppressed");
}
