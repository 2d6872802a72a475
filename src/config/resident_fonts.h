// Fonts that the printer holds (or that are downloaded as PostScript font
// programs): one entry of the resident-font map.
#pragma once

struct ResidentFont {
    ResidentFont* next;          // the next entry of the same hash chain
    const char* key;             // the TeX font name looked up
    const char* ps_name;         // the PostScript font name
    const char* tex_name;
    const char* instructions;    // PostScript that adapts the font; none when absent
    const char* download;        // font files to download, blank-separated; none when absent
};
