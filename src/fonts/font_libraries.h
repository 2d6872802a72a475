// Font libraries: files holding many PK fonts with a directory at the start.
#pragma once

#include <string>
#include <string_view>

// Divides a ";"-separated library list: entries that are empty or end with a
// directory separator are directories (returned, without the separator, as
// a path list); the others are library names (into names). A trailing ";" is
// dropped from both.
std::string split_library_list(std::string_view value, std::string& names);
