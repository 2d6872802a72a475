// The run sequence: configuration, options, the DVI file, the passes over it
// and the output.
#pragma once

// Runs the program on its argument words; returns the process exit code.
int run_quill(int argc, char** argv);

// Puts every subsystem back to its state at program start, with the debug
// flags of an early -d in force from the first allocation on.
void reset_run(const char* invocation_name, unsigned debug_flags = 0);

// What the run derives (facts) starts from the settings as configured:
// at the reset and again after configuration.
void start_run_facts();

// The output name derived from the input name: the extension replaced by
// "ps" and any directory dropped, so that the output lands in the current
// directory.
char* derive_output_name(const char* input_name);

// The drift limit in pixels for a resolution, when none was given.
int default_max_drift(int dpi);

// After the section scan: the prologue files that the pages asked for.
void add_requested_prologues();

// Steps after the section scan: how copies are made, given the number of
// sections, and whether the output can still be encapsulated.
void plan_copies(int section_count);
void check_epsf();
