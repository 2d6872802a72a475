// What the families of specials do when a page begins and ends. Every pass
// that reads a page (the page interpreter, the page scans before output,
// the page skipper) calls specials_page_begin right after the page's bop
// parameters were read and specials_page_end at its eop; a family with
// state that belongs to a page registers its hooks in the list of
// page_hooks.cpp, and the passes need not know it.
#pragma once

#include "specials/special_kit.h"

struct SpecialPageHooks {
    const char* family;                 // the specials the hooks belong to
    // output: the page is being written (the page interpreter); false
    // while it is scanned or skipped. None: nothing to do.
    void (*page_begin)(const SpecialContext& ctx, bool output);
    void (*page_end)(const SpecialContext& ctx, bool output);
};

// Every family's page_begin, in the order of the list. The DVI input must
// stand just after the page's bop parameters (colours are keyed by that
// position), and when output is set, after the page's own start (bop) was
// written.
void specials_page_begin(const SpecialContext& ctx, bool output);

// Every family's page_end, in the order of the list; when output is set,
// before the page's eop is written. Not called for a scan that stops
// inside the page (that page is scanned again from its start).
void specials_page_end(const SpecialContext& ctx, bool output);
