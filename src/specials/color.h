// Colour: a stack of colours that the scans run through the whole
// document in order, with a snapshot of the stack and of the background at
// the start of every page, keyed by the page's position in the DVI file.
// When a page is output its snapshot is restored, so that colours are right
// whatever pages are printed and in whatever order.
#pragma once

#include <cstdint>
#include <vector>

#include "specials/special_kit.h"

constexpr int color_stack_size = 3000;
constexpr int max_color_stack_length = 2997;
constexpr int max_background_length = 120;
// The chains the page records start with; the table doubles whenever there
// are twice as many records as chains, so that finding a page's record
// costs the same in a document of any length.
constexpr int page_color_chains = 89;

// The texts of a record are never changed once stored: a record shares
// them with the record before when they are the same (as they are on most
// pages), so that a page costs a small record and nothing more.
struct PageColorRecord {
    PageColorRecord* next;
    int32_t key;                // DVI position at the page start
    const char* stack;          // the stack text then
    const char* background;     // empty: no background
};

struct ColorState {
    // Each entry is a newline followed by a colour text; the first is the
    // bottom.
    char stack[color_stack_size] = "\nBlack";
    int length = 6;
    std::vector<PageColorRecord*> chains = std::vector<PageColorRecord*>(page_color_chains);
    long records = 0;
    PageColorRecord* current_page = nullptr;   // the record of the page in hand
    PageColorRecord* last_made = nullptr;      // the newest record
};


// At every page start of every pass, right after the bop parameters were
// read (output 1 from the page interpreter, after page_begin).
void bop_color(const SpecialContext& ctx, bool output);

// Writes the PostScript that selects a colour: a literal text after a
// double quote, a colour name, or a model word followed by its parameters.
void set_color(const SpecialContext& ctx, const char* text);

void push_color(const SpecialContext& ctx, const char* text, bool output);
void pop_color(const SpecialContext& ctx, bool output);
// A colour change outside push and pop: the colour replaces the whole stack.
void reset_color_stack(const SpecialContext& ctx, const char* text, bool output);

// The background of the page in hand (and of the pages after it).
void set_background(const SpecialContext& ctx, const char* text);

// The colour text on top of the stack.
const char* color_stack_top(const SpecialContext& ctx);
