// What the fuzz entries share: the fixture directory with the fixed files
// of fuzz_samples.h, made once per process and removed when it ends; the
// fresh run each input starts from; and the catch of the run's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/diagnostics.h"
#include "fonts/font_desc.h"

// The fixture directory (no separator at the end).
const std::string& fuzz_directory();

// Writes the input to a file of the fixture directory, the current
// directory while an entry runs (run_in_fixture).
void write_input(const char* name, const uint8_t* data, size_t size);

// Runs one input through a target's entry in the fixture directory. Files
// a run writes into the current directory (the log of missing fonts, which
// the font targets and the whole conversion write) land there, not in the
// directory of whoever runs the targets, and go after each input: the log
// would otherwise lengthen without end. The entries name the fixture's
// files relative to it: a file search opens (or fails to open) many files
// for every input, and the kernel looks up each directory of a full name
// again every time.
void run_in_fixture(void (*entry)(const uint8_t* data, size_t size), const uint8_t* data, size_t size);

// A fresh run as the program starts one (fresh_test_run), quiet and secure (no
// command of a configuration runs, no font is made), with TeX's units at 300
// dpi as a preamble sets them, every search path the fixture directory
// (headers also in the prologue directory), and the output open on the null
// device.
void fresh_fuzz_run();

// Gives back what the run kept (its records, strings, fonts and open
// files), as the next run's start would. libFuzzer counts the allocations
// of each input and runs it again under the leak checker whenever they
// outnumber the frees: an entry whose runs keep more or less memory from
// input to input (the whole conversion, the pictures) calls this at its
// end, else every input that keeps more than the one before it would run
// twice. For the others a reset would cost more than it saves.
void end_fuzz_run();

// A 10pt font at the head of the font list, wanted at dpi; its files are
// found along the search paths.
FontDesc& fuzz_font(const char* name, int32_t checksum = 0, int dpi = 300);

// Runs code, ending as the program ends when the run ends.
template <class Code>
void until_run_ends(Code code)
{
    try {
        code();
    } catch (const RunExit&) {
    }
}
