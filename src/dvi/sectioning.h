// Grouping pages into sections whose fonts fit the printer's memory: the
// section scan reads every page to be output once, loads fonts on first use,
// charges each font and character once per section, and closes a section
// when the next page no longer fits.
#pragma once

#include <vector>

#include "fonts/char_set.h"
#include "fonts/font_desc.h"

struct Run;

// One font of a section: the characters to download.
struct SectionFont {
    SectionFont* next;
    FontDesc* font;
    bool ps_used;            // included PostScript of the section uses the font
    CharSet codes;
};

// A run of consecutive pages sent with one font download.
struct Section {
    long start;              // just after the bop byte of the first page (with -r, of the last)
    long page_count;         // pages scanned into it; filtered pages are not counted
    SectionFont* fonts;      // in the order of font_list
};

struct Sectioning {
    long page_cost = 0;          // estimated memory of the page being scanned
    long pages_in_section = 0;
    std::vector<Section*> sections;   // in output order
    long first_page = -1;        // just after the bop parameters of the first page scanned; -1: none
};


// The section scan: reads the preamble, walks to the first page to output and
// fills sections, adding the pages to document.total_pages.
void scan_sections(Run& run);

// What the scan of a page found.
enum class PageFit : unsigned char {
    fits,            // the page goes into the section
    section_full,    // the section must end before the page
    alone_too_big,   // the page alone exceeds the budget: the section ends after it
};

// Scans the page whose bop parameters have just been read.
PageFit scan_page(Run& run);

// Makes the font current for the scan and charges it (charge_font).
bool use_font(Run& run, FontDesc& font);

// Loads the font on first use and charges it once per section; false when
// the section is full. The scan's current font is left alone.
bool charge_font(Run& run, FontDesc& font);

// Charges a character of the font once per section; false when the section
// is full.
bool use_char(Run& run, FontDesc& font, CharDesc& c);
