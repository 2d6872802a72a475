// Configuration files: "config.ps", "quill.ini" and printer files, one
// setting per line, selected by the line's first letter.
#pragma once

#include "config/config_state.h"

// Reads one configuration file. With a printer chosen by -P the file is that
// printer's ".cfg" whatever the name; otherwise the name, both searched
// along config_path. With neither, "quill.ini" in the home directory. A
// missing file is skipped (false), except a missing printer file, which is
// fatal.
bool read_config_file(const ConfigTarget& to, const char* name);

// Reads a printer file (-P, or the PRINTER variable when name is given): the
// paper definitions collected so far are set aside while it is read and then
// put behind the printer's own; when there were some, the run says so.
void read_printer_config(const ConfigTarget& to, const char* name);
