// The rows of the special tables as cases that both program
// configurations run: each special text with what it does in each.
#pragma once

#include <vector>

enum class Effect {
    nothing,      // no output, no message
    figure,       // a figure frame
    tpic,         // handed to the tpic commands
    ky,           // handed to the point-and-line commands
    literal,      // literal PostScript
    color,        // a colour command
    warning,      // the text itself is reported
};

struct OutputRowCase {
    const char* text;
    Effect standard;
    Effect alternative;
};

extern const std::vector<OutputRowCase> output_row_cases;

// Runs the text through the output-time dispatch in a fresh run and checks
// its effect in the configuration the test program was built with.
void expect_output_row(const OutputRowCase& c, bool alternative);

struct ScanRowCase {
    const char* text;
    bool special_header_standard;   // sets the flag for "special.pro"
    bool special_header_alternative;
    bool color_header;
    bool keyword_step_standard;     // parses the first figure keyword
    bool keyword_step_alternative;
    bool (*took_effect)();          // the row's own effect; none: nothing to see
};

extern const std::vector<ScanRowCase> scan_row_cases;

void expect_scan_row(const ScanRowCase& c, bool alternative);
