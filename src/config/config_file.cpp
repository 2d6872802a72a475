#include "config/config_file.h"

#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/config_lines.h"
#include "config/path_search.h"
#include "output/paper.h"
#include "config/config_part.h"

bool read_config_file(const char* name)
{
    std::string file_name;
    const char* path = settings.config_path;
    if (settings.printer_name) {
        file_name = std::string(settings.printer_name) + ".cfg";
    } else if (name) {
        file_name = name;
    } else {
        file_name = "quill.ini";
        path = "~";
    }
    FileHandle file = search_open(path, file_name.c_str(), "r");
    if (!file) {
        if (settings.printer_name)
            fatal_error("! no such printer (can't find corresponding config file)");
        return false;
    }
    // "@+" lines continue definitions of the same file only.
    config.config_state.paper_in_progress = nullptr;
    while (file_gets(config.config_state.line, config_line_size, *file)) {
        if (config.config_state.line.back() == '\n')
            config.config_state.line.pop_back();
        process_config_line(config.config_state.line.c_str());
    }
    return true;
}

void read_printer_config(const char* name)
{
    PaperSize* earlier = config.paper_list.paper_sizes;
    config.paper_list.paper_sizes = nullptr;
    bool found = read_config_file(name);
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
    last->next = config.paper_list.paper_sizes;
    config.paper_list.paper_sizes = earlier;
}
