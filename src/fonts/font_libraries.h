// Font libraries: files holding many PK fonts with a directory at the start.
#pragma once

#include <string>
#include <string_view>

// Divides a ";"-separated library list: entries that are empty or end with a
// directory separator are directories (returned, without the separator, as
// a path list); the others are library names (into names). A trailing ";" is
// dropped from both.
std::string split_library_list(std::string_view value, std::string& names);

struct File;

// The open library file positioned at the PK data of a font at a
// resolution, or none. On success the PK name buffer holds the library's
// description of the font and the PK stream is marked as the library's,
// so that the PK loader does not close it.
File* font_library_open(const char* font_name, int dpi);
