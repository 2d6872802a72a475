// The run that in-process tests work in. The program makes a fresh Run for
// every conversion; a test makes its run fresh with fresh_test_run, with
// what lives outside a run (diagnostics, the storage of records and names,
// the settings), and reaches it as test_run. Its DVI input, which test
// helpers attach files and packets to, is test_run.dvi_input.
#pragma once

#include "dvi/run_state.h"

// The test's run: one object, made anew in place by fresh_test_run, so that
// this reference always names the run in progress.
extern Run& test_run;

// Makes what lives outside a run and the run itself fresh, as the program
// does at the start of a conversion.
Run& fresh_test_run(const char* invocation_name = "quill", unsigned debug_flags = 0);
