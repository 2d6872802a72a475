// Paper definitions: read from the configuration, chosen when the output is
// opened.
#pragma once

struct PaperSize {
    PaperSize* next;
    const char* name;    // compared without regard to letter case
    int width;           // scaled points; 0: not specified
    int height;
    const char* code;    // lines, each preceded by a newline; "!" lines are header comments
};

struct PaperList {
    PaperSize* paper_sizes = nullptr;   // the first one is the default paper
};

