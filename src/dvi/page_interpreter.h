// Reading the commands of one DVI page: positions are kept in DVI units
// and in printer pixels, characters of virtual fonts are executed by
// reading their packets, and the characters, rules and specials of the
// page go to a sink (page_sink.h); the output sink turns them into
// PostScript.
#pragma once

#include <string>

#include <cstdint>

#include "dvi/page_sink.h"

struct DviInput;
struct Run;

// Room for the position stack: the 100th entry (DVI pushes and virtual
// characters together) is fatal.
constexpr int position_stack_size = 100;

// One entry of the position stack, in pixels and DVI units.
struct SavedPosition {
    int32_t h, v, dvi_h, dvi_v, w, x, y, z;
};

// How fast the letters (codes 0..127) of a font can take the pixel
// position away from the exact one, for the words of a page
// (page_interpreter.cpp: letters_unchecked).
struct LetterDrift {
    const FontDesc* font;
    double inverse_step;   // 1 / the most one letter adds to the drift, in pixels
    int max_letters;       // letters after which no position can have passed 2^31
};

// The interpreter's state for the page in hand.
struct PageState {
    PageSink sink;           // where characters, rules and specials go
    int32_t h, v;            // the wanted position in printer pixels
    int32_t dvi_h, dvi_v;
    int32_t w, x, y, z;
    int32_t thin_limit;      // horizontal movements from here on are large
    int32_t v_small_limit;   // likewise vertically, in both directions
    double conv, v_conv;
    int64_t max_drift, v_max_drift;
    int depth;               // entries on the stack
    SavedPosition stack[position_stack_size - 1];
    std::string special_text;   // the special being handed to the sink
    // The fonts of the section's words so far (forget_letter_drifts).
    LetterDrift letter_drifts[8];
    int letter_drift_count = 0;
};

// Interprets the page whose bop parameters have just been read into the
// sink, between its begin_page and end_page; returns after the page's eop.
// The page must have been scanned (its fonts loaded, its font numbers
// defined). An undefined font number is fatal all the same ("Font number
// %d not found" on standard output, then "! no font selected").
void interpret_page_to(Run& run, const PageSink& sink);

// The page into the output (interpret_page_to the output sink); the
// section's fonts must have been downloaded.
void interpret_page(Run& run);

// Forgets the letter steps of the fonts: called where a section's fonts are
// downloaded, which may change their pixel widths.
void forget_letter_drifts(PageState& page);

// Where the interpreter stands in printer pixels: after a page, where its
// eop left it.
PixelPoint page_pixel_position(Run& run);

// The movement limits at page start: 0.025 inch in DVI units.
int32_t page_thin_limit(const DviInput& in);
int32_t page_v_small_limit(const DviInput& in);

// Where every page starts, in DVI units: the -O offsets (0, 0 without
// them). Subtracted from a DviPoint that a sink receives, it gives the
// position as the DVI file itself counts it.
DviPoint page_origin(const DviInput& in);
