// Turning the commands of one DVI page into PostScript: positions are kept
// in DVI units and in printer pixels, characters and rules are drawn through
// the output primitives, specials are handed to the special dispatcher, and
// characters of virtual fonts are executed by reading their packets.
#pragma once

#include <cstdint>

// Room for the position stack: the 100th entry (DVI pushes and virtual
// characters together) is fatal.
constexpr int position_stack_size = 100;

// Interprets the page whose bop parameters have just been read, between
// page_begin and page_end; returns after the page's eop. The page must have
// been scanned (its fonts loaded, its font numbers defined) and the
// section's fonts downloaded.
void interpret_page();

// The movement limits at page start: 0.025 inch in DVI units.
int32_t page_thin_limit();
int32_t page_v_small_limit();
