#include "fonts/font_libraries.h"

namespace {

void drop_trailing_separator(std::string& list)
{
    if (!list.empty() && list.back() == ';')
        list.pop_back();
}

} // namespace

std::string split_library_list(std::string_view value, std::string& names)
{
    std::string directories;
    names.clear();
    for (;;) {
        size_t end = value.find(';');
        std::string_view entry = value.substr(0, end);
        if (entry.empty() || entry.back() == '\\' || entry.back() == '/') {
            if (!entry.empty())
                entry.remove_suffix(1);
            directories.append(entry).push_back(';');
        } else {
            names.append(entry).push_back(';');
        }
        if (end == std::string_view::npos)
            break;
        value.remove_prefix(end + 1);
    }
    drop_trailing_separator(directories);
    drop_trailing_separator(names);
    return directories;
}

File* font_library_open(const char*, int)
{
    // No library directory is read yet, so no font is found in one.
    return nullptr;
}
