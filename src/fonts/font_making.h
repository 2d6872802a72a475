// Making a PK font that the search did not find: the font-generation
// command is run (or, with -M, recorded in "missfont.log"), or a request is
// written into a job file for a font generator (-pj), which the run driver
// finishes after the section scan.
#pragma once

#include <string>

#include "platform/file_io.h"

struct FontPart;

struct FontMaking {
    const char* command_template = nullptr;   // settled on the first call, kept for the run
    bool job_file_tried = false;              // the job file is opened on the first request only
    FileHandle job_file;                      // open until the end of the section scan
    bool log_tried = false;
    FileHandle log_file;                      // "missfont.log", kept open for the run
};


// The built-in font-generation command. "MakeTeXP" is found beside the
// running program (the command runs with that directory first in PATH).
constexpr const char* built_in_font_command = "command /c MakeTeXP %n %d %b %m";

// Called once by the PK search, for a font without a directory of its own,
// before its last search at the wanted resolution. Prints the command as
// "- <command>" (unless -q or a job file is given), then runs it (its exit
// status is not looked at), or adds a job-file request, or with -M appends
// it to "missfont.log". The command shown and logged is the one that runs
// (without the MS-DOS call form). A font name from the DVI file that is not
// plain_font_name gets a warning and no command: however a template quotes
// "%n", such a name could change what the shell runs.
//
// The job file checks its own names (write_mfjob_entry).
void make_font(FontPart& fonts, const char* font_name, int dpi, int base_dpi);

// Whether a font name may go into a font-making command: letters, digits,
// "-", "_", ".", "+", and not "." or "-" first (no hidden file, no option).
bool plain_font_name(const char* font_name);

// The command for a font: the template with "%n" (font name), "%d" (dpi),
// "%b" (base dpi), "%m" (magnification, "%12.9f") and "%o" (the mode, or
// "default") replaced, the letters in either case; "%" before any other
// character stands for that character, and a "%" that ends the template is
// dropped. A mode without "%o" in the template is appended after a blank.
// The font name and the mode are quoted for the shell when they hold
// anything but plain characters, so that they stay one word each and can
// never change what the shell runs.
std::string font_command(const char* command_template, const char* font_name, int dpi, int base_dpi);

// The resolution of magstep n/2 of a base resolution (n may be negative),
// computed in single precision and rounded: 329 for magstep 1 of 300, 360
// for magstep 2.
int magstep_size(int n, int base_dpi);

// The magnification of a resolution against the base: 1.2^(n/2) when
// magstep_size(n, base) gives the resolution for some n from -40 to 40,
// else the plain ratio dpi / base.
double font_magnification(int dpi, int base_dpi);

// Adds one request for a font at a magnification to the job file, opening
// it (with its head) on the first request. A font name that would break the
// file's syntax is not written.
void write_mfjob_entry(FontPart& fonts, const char* font_name, double mag);

// Writes the closing brace and closes the job file; true when one was open.
bool close_mfjob_file(FontPart& fonts);
