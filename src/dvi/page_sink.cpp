/*
 * Builds the output sink. Each callback turns its context back into the Run, sets the output's
 * wanted position from the pixel point it receives and then draws. The page's begin and end
 * bracket it with page_begin and page_end and the special families' page hooks, in mirrored order.
 */
#include "dvi/page_sink.h"

#include "dvi/run_state.h"
#include "output/document.h"
#include "output/output_part.h"
#include "output/primitives.h"
#include "specials/page_hooks.h"
#include "specials/specials.h"

namespace {

void begin_output_page(void* context)
{
    Run& run = *static_cast<Run*>(context);
    page_begin(run_parts(run));
    specials_page_begin(special_context(run), true);
}

void output_rule(void* context, const SinkRule& rule)
{
    Run& run = *static_cast<Run*>(context);
    // draw_rule draws at positions.cur_h and cur_v, so these are set first.
    run.output.positions.cur_h = rule.pixel.h;
    run.output.positions.cur_v = rule.pixel.v;
    draw_rule(run.output.output_state, run.output.positions, rule.pixel_width, rule.pixel_height);
}

// The specials draw at the wanted position.
void output_special(void* context, const SpecialAt& special)
{
    Run& run = *static_cast<Run*>(context);
    run.output.positions.cur_h = special.pixel.h;
    run.output.positions.cur_v = special.pixel.v;
    special_text_at_output(special_context(run), special.text, special.length);
}

void end_output_page(void* context)
{
    Run& run = *static_cast<Run*>(context);
    specials_page_end(special_context(run), true);
    page_end(run_parts(run));
}

} // namespace

void output_character(void* context, const FontDesc& font, const CharDesc& c, int code, DviPoint, PixelPoint pixel)
{
    draw_output_character(static_cast<Run*>(context)->output, font, c, code, pixel);
}

PageSink output_sink(Run& run)
{
    // The initializers follow PageSink's field order; the null virtual_character means only the
    // pieces of a packet are reported.
    return {&run, begin_output_page, output_character, output_rule, output_special, end_output_page, nullptr};
}
