#include "dvi/page_sink.h"

#include "dvi/run_state.h"
#include "output/document.h"
#include "output/output_part.h"
#include "output/primitives.h"
#include "specials/page_hooks.h"
#include "specials/specials.h"

namespace {

void begin_output_page(void*)
{
    page_begin();
    specials_page_begin(the_run_specials, true);
}

void output_rule(void*, const SinkRule& rule)
{
    output.positions.cur_h = rule.pixel.h;
    output.positions.cur_v = rule.pixel.v;
    draw_rule(rule.pixel_width, rule.pixel_height);
}

// The specials draw at the wanted position.
void output_special(void*, const SpecialAt& special)
{
    output.positions.cur_h = special.pixel.h;
    output.positions.cur_v = special.pixel.v;
    special_text_at_output(the_run_specials, special.text, special.length);
}

void end_output_page(void*)
{
    specials_page_end(the_run_specials, true);
    page_end();
}

} // namespace

const PageSink output_sink = {
    nullptr, begin_output_page, output_character, output_rule, output_special, end_output_page, nullptr,
};
