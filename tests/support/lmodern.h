// The lmodern fonts installed on the machine: TFM, Type1, encoding, map and
// metric files, each kind in a directory found by looking, not by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>

// The "lm" directory of one kind ("tfm", "type1", "enc", "map", "afm") under
// the fonts tree, one level below the kind; empty when it is not installed.
std::filesystem::path lmodern_directory(const char* kind);

// The widths of the characters of an lmodern TFM file ("ec-lmr10"): fix_words
// relative to its design size, by code; empty when the file is missing.
std::map<int, int32_t> lmodern_widths(const char* font);
