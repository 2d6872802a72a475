// The state of the configuration reader and the helpers that the file
// reader, the line handlers and the font map reader share: the line being
// read, its faults, its quoted strings and the blanks between its words.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "output/run_parts.h"

struct PaperSize;

// An additional resident-font map named by a "p +" line.
struct FontMapName {
    const char* name;
};

struct ConfigState {
    std::string line;                        // the line being read, for config_error
    PaperSize* paper_in_progress = nullptr;  // the definition "@+" lines extend
    std::vector<FontMapName*> extra_font_maps;   // "p +" names in the order read
};


// A configuration line holds at most 499 characters with its newline; a
// longer physical line is read as several lines.
struct Settings;

// What the lines of the configuration files fill: the settings, the
// configuration part of the run (paper definitions, font maps, the line
// being read), for the printer memory the font part's budget, and for the
// header lines the output's headers (measured against the facts' memory).
struct ConfigTarget {
    Settings& settings;
    ConfigPart& config;
    FontPart& fonts;
    OutputPart& output;
    RunFacts& facts;
    const DviInput& dvi_input;   // for the parts that headers are listed with

    RunParts parts() const { return {facts, config, fonts, output, dvi_input}; }
};

constexpr size_t config_line_size = 500;

// Reports the line being read as faulty and ends the run with exit code 1.
[[noreturn]] void config_error(const ConfigState& state);

// The argument of a line as a pool string: leading blanks skipped, either the
// text between double quotes (an unclosed quote runs to the end) or the rest
// with trailing blanks removed; at most 290 characters. Empty is a
// configuration error unless may_be_empty.
char* config_string(const ConfigState& state, const char* text, bool may_be_empty);

// Codes 1 to 32: the blanks and control characters that end names and words.
inline bool is_blank_code(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= 32;
}
