// Font libraries: files (".fli") holding many PK fonts at several
// resolutions, with a directory at the start. The libraries that the
// configuration names are read at start-up (their directories only); the PK
// loader then finds fonts in them before it searches the PK path, and reads
// a font straight out of the library file. At most four library files are
// open at a time.
//
// Library file, big-endian: "FLIB", the version bytes 2 and 0, 16 bits
// ignored, the number of resolutions (16 bits), the number of font entries
// (16 bits), a length k (16 bits) and k bytes skipped; then per resolution
// 16 bits ignored, its number of fonts n (16 bits), the resolution × 65536
// (32 bits) and n entries: 32 bits ignored, the offset of the font's PK
// file from the start of the library (32 bits), a name length l (1 byte)
// and the name (l bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

struct FontPart;

struct FontLibraryEntry {
    uint32_t offset;        // of the font's PK data from the start of the file
    std::string name;
};

struct FontLibrarySize {
    int32_t size;           // resolution × 65536
    size_t first;           // its entries in FontLibrary::entries
    size_t count;
};

struct FontLibrary {
    std::string name;       // as searched for: with ".fli" when the name had no "."
    std::vector<FontLibrarySize> sizes;
    std::vector<FontLibraryEntry> entries;
};

constexpr int open_library_limit = 4;

// The open library files, most recently used first.
struct LibrarySlot {
    int library = -1;       // index in FontLibraries::libraries; -1: empty
    FileHandle file;
};

struct FontLibraries {
    std::vector<FontLibrary> libraries;   // in the order of the names list
    LibrarySlot slots[open_library_limit];
};


// Reads the directories of the libraries in font_library_names (";"
// separated; ".fli" appended to a name without "."), found along
// font_library_path; a library that is not found is skipped. The first four
// read stay open. A directory that is not a library ends the run with "!
// Bad PK file <library>: incorrect font library format"; one that lists
// more fonts than its header announces with "... too many fonts in font
// library"; one that ends early with "... unexpected eof".
void load_font_libraries(FontPart& fonts);

// Divides a ";"-separated library list: entries that are empty or end with a
// directory separator are directories (returned, without the separator, as
// a path list); the others are library names (into names). A trailing ";" is
// dropped from both.
std::string split_library_list(std::string_view value, std::string& names);

// The open library file positioned at the PK data of a font at a
// resolution (a stored size rounded to whole dpi), searching the libraries
// in order and taking the first entry of that name (compared with case)
// whose data begin like a PK file; none when there is none. On success the
// PK name buffer holds "<library> <font> <dpi>dpi" and the PK stream is
// marked as the library's, so that the PK loader does not close it. Using a
// library that is not open closes the least recently used open one; one
// that cannot be opened again is reported and skipped. An entry whose data
// are not PK is reported and skipped; a failing seek is fatal ("! Bad PK
// file <library> <font> <dpi>dpi: couldn't seek font").
File* font_library_open(FontPart& fonts, const char* font_name, int dpi);
