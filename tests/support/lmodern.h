// The lmodern fonts installed on the machine: TFM, Type1, encoding, map and
// metric files, each kind in a directory found by looking, not by name.
#pragma once

#include <filesystem>

// The "lm" directory of one kind ("tfm", "type1", "enc", "map", "afm") under
// the fonts tree, one level below the kind; empty when it is not installed.
std::filesystem::path lmodern_directory(const char* kind);
