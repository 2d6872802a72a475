// Walking from page to page: the commands between pages, the page-selection
// filters, the walk to the first page to output and the bookkeeping of -l
// and -n after each page.
//
// A walk (the section scan's run.dvi_input.walk, or the glyph-marking pass's own) goes:
//   read_dvi_preamble(in, facts); walk_to_first_page(run, walk); dvi_skip(in, bop_rest_bytes);
//   while (budget > 0) {
//       page_is_selected(cur_page_number) ? scan it, budget -= 1 : skip_page();
//       count_handled_page(run, walk, budget);
//       if (!read_next_bop(run, walk)) break;
//   }
// (the section scan may instead re-read the first page from walk.bop_position).
#pragma once

#include "dvifile/dvi_input.h"

struct Run;

// The next command byte that is not a nop, a special (its text is dropped)
// or a font definition (defined on the way).
int skip_nops(Run& run);

// False when the page is rejected by -A, -B or -pp (on its \count0).
bool page_is_selected(Run& run, int number);

// Reads up to the first page to output: pages before the -p page, and pages
// rejected by the filters, are skipped. Returns with that page's bop and
// \count0 read (the 40 other bop bytes are not); walk.bop_position holds the
// position just after its bop byte.
void walk_to_first_page(Run& run, PageWalk& walk);

// After a page was scanned or skipped: counts it for "=" page numbers and
// for the occurrences of the -l page; reaching the -l occurrence sets the
// page budget to -1, ending the walk after this page. The caller lowers the
// budget itself for a page that it outputs.
void count_handled_page(Run& run, PageWalk& walk, int& page_budget);

// Reads the next page's bop, \count0 and the rest of the bop; false at the
// postamble. The page is counted by count_handled_page, not here. The
// glyph-marking pass does not trace the position.
bool read_next_bop(Run& run, PageWalk& walk, bool trace = true);
