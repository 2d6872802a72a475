// The keywords of figure specials ("psfile=fig.eps hscale=50 clip").
#pragma once

#include <cstdint>

#include "specials/special_kit.h"

enum KeywordKind : unsigned char {
    no_value = 0,
    file_value = 1,       // a file name
    number_value = 3,
};

struct Keyword {
    const char* name;
    KeywordKind kind;
    const char* converter;   // the program that turns the file into PostScript; none for PostScript
};

constexpr int keyword_count = 17;
// Indices 0..2 name the figure's file; the others are passed to the
// special prologue.
extern const Keyword keyword_table[keyword_count];
constexpr int first_output_keyword = 3;

struct KeywordResult {
    char* cursor = nullptr;          // after the keyword and its value; none at the end of the text
    int index = -1;                  // in keyword_table; -1 for an unknown keyword
    const char* keyword_text = "";   // the keyword as written
    const char* value_text = "";     // its value, or an empty text
    float value_num = 0;             // the value of a number keyword
};

// Parses one keyword and its value, ending them with zero bytes in place.
// The lookup ignores the case of A..Z and takes no abbreviations. A value
// follows "=" (blanks around it are allowed) and runs to a space, or is
// quoted with ' or ". A number that cannot be read is reported and taken
// as 0.
KeywordResult parse_keyword(const SpecialContext& ctx, char* cursor);
