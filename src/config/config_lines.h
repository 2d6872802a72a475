// The lines of a configuration file, dispatched by their first character
// (used by the file reader only).
#pragma once

#include "config/config_state.h"

// Acts on one line, its newline removed.
void process_config_line(const ConfigTarget& to, const char* line);

// An '@' line: a paper definition, a continuation ("@+") or, when empty, the
// emptying of the paper list.
void paper_definition_line(const ConfigTarget& to, const char* argument);
