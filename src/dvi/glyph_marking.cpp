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

namespace {

bool select_font(FontDesc& font)
{
    mark_font_use(font);
    return true;
}

bool mark_char(FontDesc& font, int code)
{
    if (font.load_state == load_glyphs_marked)
        font.chars[code].flags = char_exists;
    return true;
}

// A figure's fonts are decided and its characters marked like the page's
// own, so that their glyphs are kept; the scan's current font stays.
bool select_figure_font(FontDesc& font)
{
    decide_font(font);
    return true;
}


const IncludedFontCharges figure_charges = {select_figure_font, mark_char, &pages.unused_cost, true};

const PageScanner marking_scanner = {
    select_font,
    mark_char,
    &pages.unused_cost,
    0,   // every character is marked
    "! a non-existent virtual char is being used; check vf/tfm files",
    false,   // only the fatal line
};

} // namespace

void mark_font_use(FontDesc& font)
{
    pages.virtual_chars.cur_font = &font;
    decide_font(font);
}

void decide_font(FontDesc& font)
{
    load_font_for_use(fonts, font, BitmapFonts::collect_marks);
}

void mark_page_glyphs()
{
    if (debugging(debug_pages))
        std::fprintf(stderr, "PPrescanning page %ld\n", static_cast<long>(dvi_input.cur_page_number));
    scan_page_commands(marking_scanner);
}

void mark_used_glyphs()
{
    int page_budget = settings.max_pages;
    PageWalk walk;
    dvi_input.marking_glyphs = true;
    output.included_fonts.charges = &figure_charges;
    read_dvi_preamble();
    walk_to_first_page(walk);
    dvi_skip(bop_rest_bytes);
    while (page_budget > 0) {
        if (page_is_selected(dvi_input.cur_page_number)) {
            mark_page_glyphs();
            page_budget -= 1;
        } else {
            skip_page();
        }
        count_handled_page(walk, page_budget);
        if (!read_next_bop(walk, false))
            break;
    }
    dvi_seek(0);
    dvi_input.marking_glyphs = false;
}
