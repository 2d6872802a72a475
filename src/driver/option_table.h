// The command-line options as one table: each row is an option letter, what
// follows it, its line of the usage text and what it does. Parsing, the
// usage text and the letters of the bad-option message all come from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/text_reading.h"

struct Run;

// One option word being processed, with the words after it.
struct OptionPass {
    Run& run;           // the run the options configure
    const Words& words;
    size_t index;       // the word being processed
    const char* own;    // the text after the option letter

    // The option's value: its own text, else the next word (consumed).
    const char* value();

    // A flag option: on, unless its own text begins with "0".
    bool flag() const { return own[0] != '0'; }

    // Reads a number into *field; no value at all leaves it unchanged.
    // Returns false when the value is not a number.
    bool number(int* field);
};

// What follows an option letter, as the usage text marks it.
enum class OptionKind : char {
    none = ' ',
    flag = '*',          // on, or off with a "0" right after the letter
    number = '#',
    file = 'f',
    string = 's',
    dimensions = 'c',    // a comma-separated pair of dimensions
};

struct OptionRow {
    char letter;
    OptionKind kind;
    const char* description;       // its usage line; none: not in the usage text
    bool named_when_bad;           // one of the letters the bad-option message lists
    void (*act)(OptionPass& pass, char letter);
};

// The rows in the order of the usage text: its left column, then its right
// column, then the options it does not show.
extern const OptionRow option_rows[];
extern const size_t option_row_count;

// The row of an option letter; none for a letter that is no option.
const OptionRow* find_option(char letter);

// The lines of the usage text after its title: two columns of the described
// options, then the legend.
std::vector<std::string> usage_lines();

// The banner ("This is " and banner_text()) and the usage text, on the
// error stream.
void print_banner();
void print_usage();

// The message for an unknown option letter: "! Bad option, not one of "
// and the listed letters, lower case first, then upper case, then others.
std::string bad_option_message();
