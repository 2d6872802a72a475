// The passes over pages of one run: the sections, the virtual characters
// being executed, the page list of -pp, the page interpreter's state and
// the cost the glyph-marking pass (-a) counts. One part of the run state
// (dvi/run_state.h), made fresh with it.
#pragma once

#include "dvi/page_interpreter.h"
#include "dvi/page_list.h"
#include "dvi/sectioning.h"
#include "dvi/virtual_chars.h"
#include "output/included_fonts.h"

struct PagePart {
    Sectioning sectioning;
    VirtualChars virtual_chars;
    PageList page_list;
    PageState page;
    long unused_cost = 0;   // the glyph-marking pass keeps no page cost
    int pages_left = 0;     // pages the sections may still take (-n)
    // How the scan in progress charges what figures use.
    IncludedFontCharges figure_charges{};
};
