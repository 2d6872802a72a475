// RunParts: the lower parts of a run, handed together.
#pragma once

struct ConfigPart;
struct DviInput;
struct FontPart;
struct OutputPart;
struct RunFacts;

// The parts of a run that the floors below the specials share, handed
// together to what writes the document (its headers, prologue files,
// setup and trailer, included files and fonts) and to font loading, which
// lists resident fonts and their files among the headers: the facts, the
// configuration (paper definitions, the path search, the resident-font
// map), the fonts (the printer-memory budget, the tables), the output and
// the DVI input (its preamble values and the page being read).
struct RunParts {
    RunFacts& facts;
    ConfigPart& config;
    FontPart& fonts;
    OutputPart& output;
    const DviInput& dvi_input;
};
