/*
 * Runs a pass over the selected pages that records which characters of each bitmap font they use,
 * so that only those glyphs are loaded. mark_used_glyphs reads the preamble, walks to the first
 * page and then, page by page, either scans a selected page with a scanner whose callbacks decide
 * each font on its first use and mark its characters, or skips the page. Fonts and characters of
 * included figures go through figure charges installed on the run, with the same marking. The
 * marking_glyphs flag is set only while the pass runs.
 */
#include "dvi/glyph_marking.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "dvi/page_scan.h"
#include "dvi/page_skip.h"
#include "dvi/page_walk.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "dvifile/preamble.h"
#include "fonts/font_loading.h"
#include "output/included_fonts.h"
#include "output/output_part.h"
#include "dvi/page_part.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"

namespace {

bool select_font(Run& run, FontDesc& font)
{
    mark_font_use(run, font);
    return true;
}

bool mark_char(Run&, FontDesc& font, int code)
{
    // Only a font in the glyph-marking load state collects marks; characters of resident or
    // virtual fonts are left alone.
    if (font.load_state == load_glyphs_marked)
        font.chars[code].flags = char_exists;
    return true;
}

// A figure's fonts are decided and its characters marked like the page's
// own, so that their glyphs are kept; the scan's current font stays.
bool select_figure_font(void* context, FontDesc& font)
{
    decide_font(*static_cast<Run*>(context), font);
    return true;
}

bool mark_figure_char(void* context, FontDesc& font, int code)
{
    return mark_char(*static_cast<Run*>(context), font, code);
}


PageScanner marking_scanner(Run& run)
{
    return {
        select_font,
        mark_char,
        &run.pages.unused_cost,
        0,   // every character is marked
        "! a non-existent virtual char is being used; check vf/tfm files",
        false,   // only the fatal line
    };
}

} // namespace

void mark_font_use(Run& run, FontDesc& font)
{
    run.pages.virtual_chars.cur_font = &font;
    decide_font(run, font);
}

void decide_font(Run& run, FontDesc& font)
{
    load_font_for_use(run_parts(run), font, BitmapFonts::collect_marks);
}

void mark_page_glyphs(Run& run)
{
    if (debugging(debug_pages))
        std::fprintf(stderr, "PPrescanning page %ld\n", static_cast<long>(run.dvi_input.cur_page_number));
    scan_page_commands(run, marking_scanner(run));
}

void mark_used_glyphs(Run& run)
{
    DviInput& in = run.dvi_input;
    int page_budget = settings.max_pages;
    PageWalk walk;
    in.marking_glyphs = true;
    // Figures met on any of these pages charge their fonts and characters through these callbacks,
    // with the run as context.
    run.pages.figure_charges = {&run, select_figure_font, mark_figure_char, &run.pages.unused_cost, true};
    run.output.included_fonts.charges = &run.pages.figure_charges;
    read_dvi_preamble(in, run.facts);
    walk_to_first_page(run, walk);
    // The rest of the first bop's parameters, so that the loop starts at the page's first command.
    dvi_skip(in, bop_rest_bytes);
    // Only a selected page spends the budget; the loop also stops when read_next_bop finds no
    // further page.
    while (page_budget > 0) {
        if (page_is_selected(run, in.cur_page_number)) {
            mark_page_glyphs(run);
            page_budget -= 1;
        } else {
            skip_page(run);
        }
        count_handled_page(run, walk, page_budget);
        if (!read_next_bop(run, walk, false))
            break;
    }
    // Rewinds so that the next pass starts again from the preamble.
    dvi_seek(in, 0);
    in.marking_glyphs = false;
}
