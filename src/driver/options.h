// The command line: option words into the settings, the usage text and the
// options prompt.
#pragma once

#include <string>
#include <vector>

using Words = std::vector<std::string>;

// Reads -d from the first argument before anything else, so that the
// configuration readers can trace.
void read_early_debug(const Words& words);

// One pass over the words; word 0 is the invocation name.
void process_option_words(const Words& words);

// Reads a decimal number as "%ld" does: blanks, an optional sign, at least
// one digit; values beyond the 32-bit range are clamped. Advances p past it.
bool read_number(const char*& p, long* value);

// A paper format name: "landscape" turns the page unless a paper size is
// already set (then a warning); any other name becomes paper_format.
void set_landscape_from_name(const char* value);

// The banner line without its leading "This is ".
std::string banner_text();
void print_banner();
void print_usage();

// Asks "Options: " and returns the answer's words behind the invocation name.
Words read_options_from_terminal(const std::string& invocation_name);
