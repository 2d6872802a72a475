#include "dvi/page_skip.h"

#include <cstdio>

#include "driver/diagnostics.h"
#include "driver/settings.h"
#include "dvi/dvi_input.h"
#include "dvi/dvi_opcodes.h"
#include "fonts/font_definition.h"

void skip_page()
{
    if (debugging(debug_pages))
        std::fprintf(stderr, "Skipping page %ld\n", static_cast<long>(dvi_input.cur_page_number));
    for (;;) {
        int c = dvi_byte();
        const ScanStep step = scan_steps[c];
        switch (step.action) {
        case ScanAction::skip:
            dvi_skip(step.bytes);
            break;
        case ScanAction::special:
            // Nothing of a skipped page is output: the text is read past.
            dvi_skip(dvi_length(step.bytes));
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
