// The command line: option words into the settings (through the option
// table) and the options prompt.
#pragma once

#include <string>

#include "base/text_reading.h"
#include "driver/option_table.h"

// Reads -d from the first argument before anything else, so that the
// configuration readers can trace.
void read_early_debug(const Words& words);

// One pass over the words; word 0 is the invocation name.
void process_option_words(Run& run, const Words& words);

// Asks "Options: " and returns the answer's words behind the invocation name.
Words read_options_from_terminal(const std::string& invocation_name);
