// The glyph-marking pass of -a: before the section scan, the selected pages are
// read once to mark which characters of each bitmap font they use, so that
// the font loader stores only those glyphs.
#pragma once

#include "fonts/font_desc.h"

struct Run;

// Walks the selected pages with a page walk and page budget of its own
// (settings.max_pages is left alone) and leaves the DVI file at its start.
// Specials are read past without effect and the preamble comment is not
// shown.
void mark_used_glyphs(Run& run);

// Reads the page whose bop parameters have just been read up to its eop,
// marking the characters used of every marked font.
void mark_page_glyphs(Run& run);

// Makes the font current and decides it (decide_font).
void mark_font_use(Run& run, FontDesc& font);

// On its first use decides what the font is: resident, virtual, or a bitmap
// font whose used characters are collected (load state marked, every
// character unmarked). The scan's current font is left alone.
void decide_font(Run& run, FontDesc& font);
