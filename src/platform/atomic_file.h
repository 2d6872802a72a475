// Writing a whole file so that a reader sees either no file or all of it.
#pragma once

#include <string>
#include <string_view>

// Creates a directory (a native name) with its missing parents; true when it
// exists afterwards. Otherwise false, with the reason in `error`.
bool make_directories(const std::string& directory, std::string& error);

// Writes the bytes to a temporary file beside `file` (a native name) and
// renames it to `file`, replacing a file of that name: a reader finds the
// old file or the whole new one, never a part of it, even when two writers
// race. The new file gets the usual permissions (0666 less the umask). On
// failure the temporary file is removed and the reason is in `error`.
bool write_file_atomically(const std::string& file, std::string_view bytes, std::string& error);
