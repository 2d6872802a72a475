#include "config/config_file.h"

#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/config_lines.h"
#include "config/path_search.h"
#include "output/paper.h"
#include "config/config_part.h"

bool read_config_file(const ConfigTarget& to, const char* name)
{
    std::string file_name;
    const char* path = to.settings.config_path;
    if (to.settings.printer_name) {
        file_name = std::string(to.settings.printer_name) + ".cfg";
    } else if (name) {
        file_name = name;
    } else {
        file_name = "quill.ini";
        path = "~";
    }
    FileHandle file = search_open(to.config.path_search, path, file_name.c_str(), "r");
    if (!file) {
        if (to.settings.printer_name)
            fatal_error("! no such printer (can't find corresponding config file)");
        return false;
    }
    // "@+" lines continue definitions of the same file only.
    to.config.config_state.paper_in_progress = nullptr;
    while (file_gets(to.config.config_state.line, config_line_size, *file)) {
        if (to.config.config_state.line.back() == '\n')
            to.config.config_state.line.pop_back();
        process_config_line(to, to.config.config_state.line.c_str());
    }
    return true;
}

void read_printer_config(const ConfigTarget& to, const char* name)
{
    PaperSize* earlier = to.config.paper_list.paper_sizes;
    to.config.paper_list.paper_sizes = nullptr;
    bool found = read_config_file(to, name);
    if (!earlier)
        return;
    // A PRINTER file that is not there brings no new papers to report.
    if (found)
        write_note("Got a new papersize\n");
    // Both parts are still in reverse reading order; once the whole list is
    // reversed, the printer's definitions come first.
    PaperSize* last = earlier;
    while (last->next)
        last = last->next;
    last->next = to.config.paper_list.paper_sizes;
    to.config.paper_list.paper_sizes = earlier;
}
