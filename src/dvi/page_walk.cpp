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
int page_number(const PageWalk& walk)
{
    return settings.absolute_pages ? walk.page_count : dvi_input.cur_page_number;
}

// Reads a bop's position and \count0 once its command byte was read.
void read_bop_start(PageWalk& walk, bool trace = true)
{
    walk.bop_position = dvi_tell();
    if (trace && debugging(debug_pages))
        std::fprintf(stderr, "bop at %ld\n", walk.bop_position);
    dvi_input.cur_page_number = dvi_signed_quad();
}

} // namespace

int skip_nops(FontPart& fonts)
{
    for (;;) {
        int c = dvi_byte();
        const DviCommand& command = dvi_commands[c];
        if (command.kind == DviKind::nop)
            continue;
        if (command.kind == DviKind::xxx)
            dvi_skip(dvi_parameter(command));
        else if (command.kind == DviKind::fnt_def)
            define_font(fonts, command.bytes);
        else
            return c;
    }
}

bool page_is_selected(Run& run, int number)
{
    bool odd = (number & 1) != 0;
    if (settings.even_pages_only && odd)
        return false;
    if (settings.odd_pages_only && !odd)
        return false;
    return !settings.page_list_given || in_page_list(run, number);
}

void walk_to_first_page(Run& run, PageWalk& walk)
{
    bool searching = settings.first_page_given;
    for (;;) {
        int c = skip_nops(run.fonts);
        if (c == op_post)
            fatal_error("! End of document before first specified page");
        if (c != op_bop)
            fatal_error("! Bad DVI file: expected bop");
        read_bop_start(walk);
        walk.page_count += 1;
        int n = page_number(walk);
        bool is_last_page = settings.last_page_given && n == settings.last_page;
        if (searching && n == settings.first_page) {
            walk.first_seen += 1;
            if (walk.first_seen == settings.first_page_seq)
                searching = false;
        }
        if (is_last_page)
            walk.last_seen += 1;
        if (!searching && page_is_selected(run, dvi_input.cur_page_number)) {
            // The caller counts this page again after handling it.
            if (is_last_page)
                walk.last_seen -= 1;
            return;
        }
        dvi_skip(bop_rest_bytes);
        skip_page(run);
    }
}

void count_handled_page(PageWalk& walk, int& page_budget)
{
    int n = page_number(walk);
    walk.page_count += 1;
    if (settings.last_page_given && n == settings.last_page) {
        walk.last_seen += 1;
        if (walk.last_seen == settings.last_page_seq)
            page_budget = -1;
    }
}

bool read_next_bop(Run& run, PageWalk& walk, bool trace)
{
    int c = skip_nops(run.fonts);
    if (c == op_post)
        return false;
    if (c != op_bop)
        fatal_error("! Bad DVI file: expected bop");
    read_bop_start(walk, trace);
    dvi_skip(bop_rest_bytes);
    return true;
}
