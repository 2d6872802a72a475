// Diagnostics: every warning and fatal error goes through report_error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct Diagnostics {
    std::string invocation_name = "quill";
    int progress_column = 0;     // characters on the terminal's progress line
    // Finishes the output after a fatal error; set while an output is open.
    std::function<void()> finish_output_hook;
    // Notes kept while an option pass may still choose the output.
    bool holding_notes = false;
    std::string held_notes;
};

extern Diagnostics diagnostics;

// Ends the run with an exit code. Thrown by fatal_error (code 1) and by the
// run for its other early ends; caught by main.
struct RunExit {
    int code;
};

// Writes "<invocation>: <message>" to the error stream after ending a pending
// progress line. Our own fatal messages go to fatal_error instead; a text
// that comes from outside (a configuration file's warning line, a warning
// special) and begins with "!" is fatal all the same, as fatal_error.
void report_error(std::string_view message);

// The fatal path: the notes still held are written, then the message as
// report_error writes it (our fatal messages begin with "!"); the open
// output is finished and the run ends with exit code 1.
[[noreturn]] void fatal_error(std::string_view message);

// Writes a note for the user ("Got a new papersize", the options prompt, ...)
// to the standard output and flushes it; while the PostScript itself goes to
// the standard output (filter mode without an output file), to the error
// stream instead, so that the output stays PostScript from its first line.
void write_note(std::string_view text);

// An option pass may still name an output file or switch filter mode on:
// between hold_notes and release_notes notes are kept, and written where
// the output chosen by then lets them go.
void hold_notes();
void release_notes();

// printf-style formatting for building messages.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a progress item to the terminal (error stream) and counts its
// columns; nothing when the run is quiet.
void progress_write(std::string_view text);

// Starts a new progress line when `width` more columns would pass column 75.
void progress_break(int width);
