/*
 * Opens input files by trying each ";"-separated element of a search path in turn. search_open and
 * pk_search_open build a candidate name for each element and pass it to traced_open, which only
 * adds debug output around subdir_open. subdir_open opens the name and, when the directory ends in
 * "!" or "!!", also tries each immediate subdirectory. PathSearch carries the names between these
 * calls: subdir_open sets last_built_name and opened_name, and search_open copies opened_name into
 * found_name after a success. PathSearch also caches the home directory and the derived mode once
 * they are first needed.
 */
#include "config/path_search.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "platform/file_names.h"
#include "platform/system.h"


namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// A name from the root or with a drive letter is opened as it stands.
bool is_absolute(const char* name)
{
    return is_separator(name[0]) || has_drive_letter(name);
}

const char* home_directory(const char*& cached)
{
    // Computed once per cache field. If HOME is unset, "~" stands for ".".
    if (!cached) {
        const char* home = env_value("HOME");
        cached = new_string(home ? home : ".");
    }
    return cached;
}

// Starts a name from a path element: "~" becomes the home directory (a user
// name after it is fatal). Leaves p at the rest of the element.
void begin_element(const char*& p, const char*& cached_home, std::string& buffer)
{
    buffer.clear();
    if (*p != '~')
        return;
    ++p;
    // After "~" only the end of the element or a separator may follow: "~\\fonts" and "~" are
    // accepted, while "~name" is fatal.
    if (*p && *p != ';' && !is_separator(*p))
        fatal_error("! ~username in path???");
    buffer = home_directory(cached_home);
}

void append_file_name(std::string& buffer, const char* name)
{
    // An empty element stands for the current directory. A '\\' is added unless the buffer already
    // ends in one. An empty name, as for a formatted PK element, adds nothing.
    if (buffer.empty())
        buffer = ".";
    if (*name) {
        if (buffer.back() != '\\')
            buffer += '\\';
        buffer += name;
    }
}

void check_length(const std::string& buffer)
{
    // The +1 leaves room for a terminating character within name_buffer_size.
    if (buffer.size() + 1 > name_buffer_size)
        fatal_error("! overran allocated storage in search()");
}

const char* mode_from_resolution(PathSearch& search)
{
    // An explicit mode always wins. Otherwise the mode is derived once from the horizontal
    // resolution, and only a path that uses "%m" reaches the fatal default.
    if (settings.mf_mode)
        return settings.mf_mode;
    if (!search.derived_mf_mode) {
        switch (settings.h_dpi) {
        case 300: search.derived_mf_mode = "imagen"; break;
        case 400: search.derived_mf_mode = "nexthi"; break;
        case 635: search.derived_mf_mode = "linolo"; break;
        case 1270: search.derived_mf_mode = "linohi"; break;
        case 2540: search.derived_mf_mode = "linosuper"; break;
        default: fatal_error("! MF mode not set, but used in pk path");
        }
    }
    return search.derived_mf_mode;
}

} // namespace

FileHandle subdir_open(PathSearch& search, const char* name, const char* mode)
{
    const char* slash = nullptr;
    // The last separator of either kind splits the name; a name without one is taken from ".".
    for (const char* p = name; *p; ++p)
        if (is_separator(*p))
            slash = p;
    std::string directory = slash ? std::string(name, slash) : std::string(".");
    const char* file = slash ? slash + 1 : name;
    int marks = 0;
    // For "fonts!!\\x.pk" the directory becomes "fonts" with marks 2. Both mark counts are handled
    // alike below: one level of subdirectories is scanned.
    if (!directory.empty() && directory.back() == '!') {
        directory.pop_back();
        marks = 1;
        if (!directory.empty() && directory.back() == '!') {
            directory.pop_back();
            marks = 2;
        }
    }
    // The name is rebuilt with '\\' even if the caller used '/', and the markers are stripped from
    // it.
    search.last_built_name = directory + '\\' + file;
    if (marks && debugging(debug_paths))
        std::fprintf(stderr, "search: Trying to open %s\n", search.last_built_name.c_str());
    if (FileHandle f = open_file(search.last_built_name, mode)) {
        // Without a mark the name opened is the one given.
        search.opened_name = marks ? search.last_built_name : std::string(name);
        return f;
    }
    if (!marks)
        return nullptr;
    for (const DirEntry& entry : list_directory(directory)) {
        if (!entry.is_directory || entry.name == "." || entry.name == "..")
            continue;
        // A subdirectory whose joined path would reach 252 characters is skipped with a warning
        // rather than tried.
        if (directory.size() + 1 + entry.name.size() >= 252) {
            std::fputs("search: (x_fopen warns: subdir pathlen exceeded.)\n", stderr);
            continue;
        }
        std::string deeper = directory + '\\' + entry.name + '\\' + file;
        if (debugging(debug_paths))
            std::fprintf(stderr, "    ... trying deeper  %s\n", deeper.c_str());
        FileHandle f = open_file(deeper, mode);
        if (debugging(debug_files)) {
            std::fprintf(stderr, "\n   ... <%s(%s)> ", deeper.c_str(), mode);
            if (!f)
                std::fputs(":( ", stderr);
        }
        if (f) {
            search.opened_name = deeper;
            return f;
        }
    }
    return nullptr;
}

FileHandle traced_open(PathSearch& search, const char* name, const char* mode)
{
    // The result is the same with or without tracing; only the stderr output differs.
    if (!debugging(debug_files))
        return subdir_open(search, name, mode);
    std::fprintf(stderr, "<%s(%s)> ", name, mode);
    FileHandle f = subdir_open(search, name, mode);
    std::fputs(f ? "succeeded\n" : "failed\n", stderr);
    return f;
}

FileHandle search_open(PathSearch& search, const char* path, const char* name, const char* mode)
{
    if (is_absolute(name)) {
        // An absolute name bypasses the path entirely, and the path argument is ignored.
        FileHandle f = subdir_open(search, name, mode);
        if (f)
            search.found_name = search.opened_name;
        return f;
    }
    // A null path acts as a single empty element, so the name is tried once in ".". A trailing ';'
    // works the same way: for path "a;" the candidates are "a\\name" and then ".\\name".
    const char* p = path ? path : "";
    std::string buffer;
    for (;;) {
        begin_element(p, search.home_for_search, buffer);
        const size_t length = std::strcspn(p, ";");
        buffer.append(p, length);
        p += length;
        append_file_name(buffer, name);
        check_length(buffer);
        if (debugging(debug_paths))
            std::fprintf(stderr, "search: Trying to open %s\n", buffer.c_str());
        if (FileHandle f = traced_open(search, buffer.c_str(), mode)) {
            search.found_name = search.opened_name;
            return f;
        }
        // The loop stops after the element that has no ';' following it.
        if (!*p)
            return nullptr;
        ++p;
    }
}

FileHandle pk_search_open(PathSearch& search, const char* path, const char* name, const char* mode,
                          const char* font_name, int resolution)
{
    // Unlike search_open, this function never sets found_name, and it opens absolute names without
    // tracing.
    if (is_absolute(name))
        return subdir_open(search, name, mode);
    const char* p = path ? path : "";
    std::string buffer;
    for (;;) {
        begin_element(p, search.home_for_pk, buffer);
        bool formatted = false;
        while (*p && *p != ';') {
            if (*p != '%') {
                const size_t length = std::strcspn(p, ";%");
                buffer.append(p, length);
                p += length;
                continue;
            }
            // Once any '%' appears, the element is a complete file name. For example,
            // "fonts\\%f.%dpk" with font "cmr10" at 300 gives "fonts\\cmr10.300pk" with nothing
            // appended. A '%' followed by ';', by the end of the element, or by an unknown letter
            // is fatal.
            formatted = true;
            switch (p[1]) {
            case 'b': buffer += std::to_string(settings.h_dpi); break;
            case 'd': buffer += std::to_string(resolution); break;
            case 'f': buffer += font_name; break;
            case 'm': buffer += mode_from_resolution(search); break;
            case 'p': buffer += "pk"; break;
            case '%': buffer += '%'; break;
            default: fatal_error("! bad format character in pk path");
            }
            p += 2;
        }
        append_file_name(buffer, formatted ? "" : name);
        check_length(buffer);
        if (debugging(debug_paths))
            std::fprintf(stderr, "pksearch: Trying to open %s\n", buffer.c_str());
        if (FileHandle f = traced_open(search, buffer.c_str(), mode))
            return f;
        if (!*p)
            return nullptr;
        ++p;
    }
}
