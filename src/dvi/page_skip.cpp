#include "dvi/page_skip.h"

#include <cstdio>

#include "driver/diagnostics.h"
#include "driver/settings.h"
#include "dvi/dvi_input.h"
#include "dvi/dvi_opcodes.h"
#include "fonts/font_definition.h"
#include "specials/color.h"
#include "specials/specials.h"

void skip_page()
{
    if (debugging(debug_pages))
        std::fprintf(stderr, "Skipping page %ld\n", static_cast<long>(dvi_input.cur_page_number));
    bop_color(false);
    for (;;) {
        int c = dvi_byte();
        const ScanStep step = scan_steps[c];
        switch (step.action) {
        case ScanAction::skip:
            dvi_skip(step.bytes);
            break;
        case ScanAction::special:
            // Paper size, headers and colours carry over from skipped pages.
            predospecial(dvi_length(step.bytes), 0);
            break;
        case ScanAction::font_def:
            define_font(step.bytes);
            break;
        case ScanAction::eop:
            return;
        case ScanAction::unexpected:
            report_error(format_text("! DVI file contains unexpected command (%d)", c));
        }
    }
}
