// Resident PostScript fonts: TeX fonts that stand for PostScript fonts the
// printer holds or that are downloaded as font programs, as the map files
// list them. Whether a font is taken as resident is decided where fonts are
// loaded (fonts/font_loading.h).
#pragma once

#include <cstddef>
#include <string>

struct ConfigPart;

// One map entry; every text lives in the string pool.
struct ResidentFont {
    ResidentFont* next;         // the next entry of the same chain
    const char* key;            // TeX name, compared exactly
    const char* ps_name;        // PostScript name; the TeX name when none is given
    const char* tex_name;
    const char* instructions;   // PostScript applied to the font; none when absent
    const char* download;       // files to download, separated by single blanks; none when absent
};

constexpr int resident_chain_count = 73;

struct ResidentFonts {
    ResidentFont* chains[resident_chain_count] = {};
    bool resident_fonts_used = false;   // the prologue for map instructions is needed
};


// A map line holds at most 499 characters; a longer one is read in pieces.
constexpr size_t map_line_size = 500;

// Reads one map file (none: the main map) along the configuration path into
// the chains, each entry at the head of its chain. A missing file is
// skipped silently.
void read_font_map(ConfigPart& config, const char* name);

// Reads one line of a map file into the chains (comment lines and lines
// without a TeX name add nothing).
void read_map_line(ResidentFonts& resident_fonts, const char* line);

// An entry written as a map line that read_map_line reads back to the same
// entry.
std::string map_line_of(const ResidentFont& entry);

// Reverses every chain.
void reverse_font_chains(ResidentFonts& resident_fonts);

// Reads the maps in the order that makes the precedence come out right: the
// additional maps of "p +" lines first, then the main map between two
// reversals, so that an additional map read later beats an earlier one and
// the main map, and within the main map the first line wins.
void read_font_maps(ConfigPart& config);

// The entry that counts for a TeX name, or none.
ResidentFont* find_resident(const ResidentFonts& resident_fonts, const char* tex_name);
