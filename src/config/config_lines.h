// The lines of a configuration file, dispatched by their first character
// (used by the file reader only), and the blanks that separate words in
// configuration and map lines.
#pragma once

// Acts on one line, its newline removed.
void process_config_line(const char* line);

// An '@' line: a paper definition, a continuation ("@+") or, when empty, the
// emptying of the paper list.
void paper_definition_line(const char* argument);

// Codes 1 to 32: the blanks and control characters that end names and words.
inline bool is_blank_code(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= 32;
}
