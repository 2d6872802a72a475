// Configuration files: "config.ps", "quill.ini" and printer files, one
// setting per line, selected by the line's first letter.
#pragma once

#include <string>

struct PaperSize;

// An additional resident-font map named by a "p +" line.
struct FontMapName {
    FontMapName* next;
    const char* name;
};

struct ConfigState {
    std::string line;                        // the line being read, for config_error
    PaperSize* paper_in_progress = nullptr;  // the definition "@+" lines extend
    FontMapName* extra_font_maps = nullptr;  // "p +" names in the order read
    FontMapName* last_extra_font_map = nullptr;
};

extern ConfigState config_state;

// A configuration line holds at most 499 characters with its newline; a
// longer physical line is read as several lines.
constexpr size_t config_line_size = 500;

// Reads one configuration file. With a printer chosen by -P the file is that
// printer's ".cfg" whatever the name; otherwise the name, both searched
// along config_path. With neither, "quill.ini" in the home directory. A
// missing file is skipped (false), except a missing printer file, which is
// fatal.
bool read_config_file(const char* name);

// Reads a printer file (-P, or the PRINTER variable when name is given): the
// paper definitions collected so far are set aside while it is read and then
// put behind the printer's own; when there were some, the run says so.
void read_printer_config(const char* name);

// Reports the line being read as faulty and ends the run with exit code 1.
[[noreturn]] void config_error();

// The argument of a line as a pool string: leading blanks skipped, either the
// text between double quotes (an unclosed quote runs to the end) or the rest
// with trailing blanks removed; at most 290 characters. Empty is a
// configuration error unless may_be_empty.
char* config_string(const char* text, bool may_be_empty);
