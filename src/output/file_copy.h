// Copying header and figure files into the output: structuring comments
// around them, comment removal, MS-DOS font files (PFB) as hexadecimal,
// the PostScript part of MS-DOS EPS files, and "%%BeginBinary:" sections
// passed through unchanged.
#pragma once

struct RunParts;

// How copy_file wraps and finds a file.
enum CopyMode : int {
    copy_header = 0,
    copy_figure = 1,
    copy_backquoted_figure = 2,   // a figure whose name began with a backquote
};

// Copies one file. A header (and a backquoted figure) is found along the
// header path, missing is fatal; font_name, when given, is the PostScript
// name of the font program a header holds. A figure is found along the
// figure path, then the header path; missing, it is warned about.
void copy_file(const RunParts& run, const char* name, CopyMode mode = copy_header, const char* font_name = nullptr);

// Copies an included figure; backquote is set when its name had one.
void copy_figure_file(const RunParts& run, const char* name, bool backquote);
