// Finding input files along search paths: ";"-separated directory elements,
// "~" for the home directory, "!" or "!!" at the end of a directory for its
// immediate subdirectories, and "%" format letters in the PK path.
#pragma once

#include <string>

#include "platform/file_io.h"

struct PathSearch {
    // The name of the file search_open opened last, as it lies on the disk:
    // for a file found in a subdirectory of a "!" directory, the
    // subdirectory's name, so that the file can be opened again by it.
    std::string found_name;
    std::string last_built_name;     // the name subdir_open built last
    std::string opened_name;         // the name subdir_open opened last
    const char* home_for_search = nullptr;
    const char* home_for_pk = nullptr;
    const char* derived_mf_mode = nullptr;
};


constexpr size_t name_buffer_size = 256;

FileHandle search_open(PathSearch& search, const char* path, const char* name, const char* mode);
FileHandle pk_search_open(PathSearch& search, const char* path, const char* name, const char* mode,
                          const char* font_name, int resolution);
FileHandle traced_open(PathSearch& search, const char* name, const char* mode);
FileHandle subdir_open(PathSearch& search, const char* name, const char* mode);

