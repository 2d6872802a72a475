// Copying header and figure files into the output: structuring comments
// around them, comment removal, MS-DOS font files (PFB) as hexadecimal,
// the PostScript part of MS-DOS EPS files, and "%%BeginBinary:" sections
// passed through unchanged.
#pragma once

// Copies one file in the current copy mode (a header unless a figure is
// being copied).
void copy_file(const char* name);

// Copies an included figure; backquote is set when its name had one.
void copy_figure_file(const char* name, bool backquote);
