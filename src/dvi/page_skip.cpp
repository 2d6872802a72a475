#include "dvi/page_skip.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "fonts/font_definition.h"
#include "specials/color.h"
#include "specials/ky_special.h"
#include "specials/specials.h"

bool pass_command(int c, int full_scan)
{
    const ScanStep step = scan_steps[c];
    switch (step.action) {
    case ScanAction::skip:
        dvi_skip(step.bytes);
        break;
    case ScanAction::special:
        predospecial(dvi_length(step.bytes), full_scan);
        break;
    case ScanAction::font_def:
        define_font(step.bytes);
        break;
    case ScanAction::eop:
        return false;
    case ScanAction::unexpected:
        report_error(format_text("! DVI file contains unexpected command (%d)", c));
    }
    return true;
}

void skip_page()
{
    if (debugging(debug_pages))
        std::fprintf(stderr, "Skipping page %ld\n", static_cast<long>(dvi_input.cur_page_number));
    reset_points();
    bop_color(false);
    // Paper size, headers and colours carry over from skipped pages.
    while (pass_command(dvi_byte(), 0)) {
    }
}
