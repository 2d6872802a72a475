// Numbered output names for one output file per section.
#pragma once

struct RunFacts;

struct OutputNumbering {
    int files_made = 0;
    char* number_place = nullptr;   // where in output_name the number goes
};

// Changes facts.output_name in place to the next numbered name:
// doc.ps -> doc.001, doc.002, ...; doc -> doc001. Names of output commands
// ("!" or "|") stay as they are.
void next_output_name(RunFacts& facts, OutputNumbering& numbering);
