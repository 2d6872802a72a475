#include "dvi/page_skip.h"

#include <cstdio>

#include "dvi/run_state.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "fonts/font_definition.h"
#include "specials/page_hooks.h"
#include "specials/specials.h"

bool pass_command(Run& run, int c, bool page_is_output)
{
    const DviCommand& command = dvi_commands[c];
    switch (command.kind) {
    case DviKind::xxx:
        special_at_scan(special_context(run), dvi_parameter(run.dvi_input, command), page_is_output);
        break;
    case DviKind::fnt_def:
        define_font(run.fonts, run.dvi_input, command.bytes);
        break;
    case DviKind::eop:
        return false;
    case DviKind::not_in_page:
        fatal_error(format_text("! DVI file contains unexpected command (%d)", c));
        break;
    default:
        // Characters, rules, movements and font selections: no font is
        // selected and no position kept, so their parameters are dropped.
        dvi_skip(run.dvi_input, command.bytes);
        break;
    }
    return true;
}

void skip_page(Run& run)
{
    if (debugging(debug_pages))
        std::fprintf(stderr, "Skipping page %ld\n", static_cast<long>(run.dvi_input.cur_page_number));
    // Paper size, headers and colours carry over from skipped pages.
    specials_page_begin(special_context(run), false);
    while (pass_command(run, dvi_byte(run.dvi_input), false)) {
    }
    specials_page_end(special_context(run), false);
}
