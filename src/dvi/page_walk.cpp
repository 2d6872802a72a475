/*
 * Walks the DVI file from bop to bop and applies -p, -l, -pp and the even or odd page selection,
 * with the shared counts kept in PageWalk. skip_nops reads past nops, specials and font
 * definitions between pages. walk_to_first_page skips whole pages until one is past the -p start
 * and selected. count_handled_page counts each page that was handled and ends the budget once the
 * -l page has been seen enough times. read_next_bop moves to the next bop, or reports the
 * postamble.
 */
#include "dvi/page_walk.h"
#include "dvi/run_state.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "dvi/page_list.h"
#include "dvi/page_skip.h"
#include "dvifile/dvi_opcodes.h"
#include "fonts/font_definition.h"
#include "fonts/font_part.h"

namespace {

// The number that -p and -l compare with: the position in the file for
// "=" numbers, else \count0.
int page_number(const DviInput& in, const PageWalk& walk)
{
    return settings.absolute_pages ? walk.page_count : in.cur_page_number;
}

// Reads a bop's position and \count0 once its command byte was read.
void read_bop_start(DviInput& in, PageWalk& walk, bool trace = true)
{
    walk.bop_position = dvi_tell(in);
    if (trace && debugging(debug_pages))
        std::fprintf(stderr, "bop at %ld\n", walk.bop_position);
    // \count0 is the first signed quad after bop; the rest of the bop's parameters stay unread
    // here.
    in.cur_page_number = dvi_signed_quad(in);
}

} // namespace

int skip_nops(Run& run)
{
    for (;;) {
        int c = dvi_byte(run.dvi_input);
        const DviCommand& command = dvi_commands[c];
        if (command.kind == DviKind::nop)
            continue;
        if (command.kind == DviKind::xxx)
            dvi_skip(run.dvi_input, dvi_parameter(run.dvi_input, command));
        else if (command.kind == DviKind::fnt_def)
            define_font(run.fonts, run.dvi_input, command.bytes);
        else
            return c;
    }
}

bool page_is_selected(Run& run, int number)
{
    // The test uses the low bit, so in two's complement a negative odd number such as -3 also
    // counts as odd.
    bool odd = (number & 1) != 0;
    if (settings.even_pages_only && odd)
        return false;
    if (settings.odd_pages_only && !odd)
        return false;
    return !settings.page_list_given || in_page_list(run, number);
}

void walk_to_first_page(Run& run, PageWalk& walk)
{
    // The search ends at the first_page_seq-th page numbered first_page. With seq 2, the first
    // page 5 is skipped and the second one is used.
    bool searching = settings.first_page_given;
    for (;;) {
        int c = skip_nops(run);
        if (c == op_post)
            fatal_error("! End of document before first specified page");
        if (c != op_bop)
            fatal_error("! Bad DVI file: expected bop");
        read_bop_start(run.dvi_input, walk);
        walk.page_count += 1;
        int n = page_number(run.dvi_input, walk);
        bool is_last_page = settings.last_page_given && n == settings.last_page;
        if (searching && n == settings.first_page) {
            walk.first_seen += 1;
            if (walk.first_seen == settings.first_page_seq)
                searching = false;
        }
        if (is_last_page)
            walk.last_seen += 1;
        // Selection tests \count0 itself even when -p and -l count absolute positions.
        if (!searching && page_is_selected(run, run.dvi_input.cur_page_number)) {
            // The caller counts this page again after handling it.
            if (is_last_page)
                walk.last_seen -= 1;
            return;
        }
        // A skipped page first drops the rest of its bop parameters before skip_page reads up to
        // its eop.
        dvi_skip(run.dvi_input, bop_rest_bytes);
        skip_page(run);
    }
}

void count_handled_page(Run& run, PageWalk& walk, int& page_budget)
{
    int n = page_number(run.dvi_input, walk);
    walk.page_count += 1;
    if (settings.last_page_given && n == settings.last_page) {
        walk.last_seen += 1;
        if (walk.last_seen == settings.last_page_seq)
            page_budget = -1;
    }
}

bool read_next_bop(Run& run, PageWalk& walk, bool trace)
{
    int c = skip_nops(run);
    if (c == op_post)
        return false;
    if (c != op_bop)
        fatal_error("! Bad DVI file: expected bop");
    read_bop_start(run.dvi_input, walk, trace);
    dvi_skip(run.dvi_input, bop_rest_bytes);
    return true;
}
