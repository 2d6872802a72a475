// Output rows that are neither literal PostScript nor colour.
#include "specials/special_actions.h"
#include "specials/special_kit.h"

void warning_special(char* text)
{
    limited_report(specials.warnings_left, text, ". . . rest of warnings suppressed");
}

// Point-and-line graphics are not drawn yet: say so once, rather than draw
// something wrong.
void ky_special(char*)
{
    if (!specials.ky_reported) {
        specials.ky_reported = true;
        special_error("ky: specials are not supported yet; ignored");
    }
}
