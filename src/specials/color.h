// Colour: a stack of colours that the pre-scan runs through the whole
// document in order, with a snapshot of the stack and of the background at
// the start of every page, keyed by the page's position in the DVI file.
// When a page is output its snapshot is restored, so that colours are right
// whatever pages are printed and in whatever order.
#pragma once

#include <cstdint>

constexpr int color_stack_size = 3000;
constexpr int max_color_stack_length = 2997;
constexpr int max_background_length = 120;
constexpr int page_color_chains = 89;

struct PageColorRecord {
    PageColorRecord* next;
    int32_t key;                                   // DVI position at the page start
    char* stack;                                   // the stack text then
    char background[max_background_length + 1];    // empty: no background
};

struct ColorState {
    // Each entry is a newline followed by a colour text; the first is the
    // bottom.
    char stack[color_stack_size] = "\nBlack";
    int length = 6;
    PageColorRecord* chains[page_color_chains] = {};
    char* current_background = nullptr;   // the record field of the page in hand
};

extern ColorState color_state;

// A fresh stack holding only Black, no page records and no background.
void init_color();

// At every page start of every pass, right after the bop parameters were
// read (output 1 from the page interpreter, after page_begin).
void bop_color(bool output);

// Writes the PostScript that selects a colour: a literal text after a
// double quote, a colour name, or a model word followed by its parameters.
void set_color(const char* text);

void push_color(const char* text, bool output);
void pop_color(bool output);
// A colour change outside push and pop: the colour replaces the whole stack.
void reset_color_stack(const char* text, bool output);

// The background of the page in hand (and of the pages after it).
void set_background(const char* text);

// The colour text on top of the stack.
const char* color_stack_top();
