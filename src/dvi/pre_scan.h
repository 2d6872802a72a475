// The special pre-scan of -a: before the prescan, the selected pages are
// read once to mark which characters of each bitmap font they use, so that
// the font loader stores only those glyphs.
#pragma once

#include "fonts/font_desc.h"

// Walks the selected pages with a page walk and page budget of its own
// (settings.max_pages is left alone) and leaves the DVI file at its start.
// Specials are read past without effect and the preamble comment is not
// shown.
void pre_scan_pages();

// Reads the page whose bop parameters have just been read up to its eop,
// marking the characters used of every pre-scanned font.
void pre_scan_page();

// Makes the font current and decides it (decide_font).
void pre_use_font(FontDesc& font);

// On its first use decides what the font is: resident, virtual, or a bitmap
// font whose used characters are collected (load state pre-scanned, every
// character unmarked). The scan's current font is left alone.
void decide_font(FontDesc& font);
