// The run sequence: configuration, options, the DVI file, the passes over it
// and the output.
#pragma once

struct Run;
struct RunFacts;

// Runs the program on its argument words in a fresh run of its own;
// returns the process exit code.
int run_quill(int argc, char** argv);

// The same in the run given, which must be fresh (just made): what lives
// outside a run is made fresh here. Tests look at the run afterwards.
int run_quill_on(Run& run, int argc, char** argv);

// Puts what lives outside a run (diagnostics, the storage of records and
// names, the settings) back to its state at program start, with the debug
// flags of an early -d in force from the first allocation on. A conversion
// starts here and with a fresh Run.
void start_fresh_globals(const char* invocation_name, unsigned debug_flags = 0);

// What the run derives (facts) starts from the settings as configured:
// when the run is made and again after configuration.
void start_run_facts(RunFacts& facts);

// The output name derived from the input name: the extension replaced by
// "ps" and any directory dropped, so that the output lands in the current
// directory.
char* derive_output_name(const char* input_name);

// The drift limit in pixels for a resolution, when none was given.
int default_max_drift(int dpi);

// After the section scan: the prologue files that the pages asked for.
void add_requested_prologues(Run& run);

// Steps after the section scan: how copies are made, given the number of
// sections, and whether the output can still be encapsulated.
void plan_copies(Run& run, int section_count);
void check_epsf(Run& run);
