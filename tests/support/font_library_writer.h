// Writes font libraries (".fli") for tests: PK files at several
// resolutions behind a directory, with every field open to malformed
// values.
//
//   FontLibraryWriter lib;
//   lib.add("cmr10", 300, PkWriter().character({...}).bytes());
//   lib.add("cmr10", 600, pk600);
//   lib.sizes[0].fonts[0].offset = 1 << 30;   // an entry pointing outside
//   dir.write("fonts.fli", lib.bytes());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LibraryFont {
    std::string name;
    std::string pk;                       // the PK file, placed after the directory
    std::optional<uint32_t> offset;       // written instead of where pk lies
};

struct LibrarySize {
    int32_t size;                         // resolution × 65536
    std::vector<LibraryFont> fonts;
};

struct FontLibraryWriter {
    std::string magic = "FLIB";
    int version = 2;                      // the first version byte; the second is 0
    std::string skipped = "quill test library";   // the k bytes after the header
    std::optional<int> font_count;        // written instead of the number of fonts
    std::vector<LibrarySize> sizes;
    size_t cut_at = std::string::npos;    // the file ends here

    // Adds a font at a resolution, to the size of that resolution (made at
    // the end when there is none yet).
    FontLibraryWriter& add(const std::string& name, int dpi, const std::string& pk);

    std::string bytes() const;
    // Where the PK file of a font begins in bytes().
    uint32_t offset_of(size_t size, size_t font) const;
};
