// Output rows that are neither literal PostScript nor colour.
#include "driver/diagnostics.h"
#include "specials/special_actions.h"
#include "specials/specials.h"

void warning_special(char* text)
{
    if (specials.warnings_left > 0) {
        report_error(text);
        --specials.warnings_left;
    } else if (specials.warnings_left == 0) {
        report_error(". . . rest of warnings suppressed");
        --specials.warnings_left;
    }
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
