// Font descriptors: one font at one scaled size with its 256 characters, the
// bindings of DVI and VF font numbers to them, and the global font tables.
#pragma once

#include <cstdint>

struct ResidentFont;
struct FontMapEntry;

// Bits of CharDesc::flags.
enum CharFlags : uint8_t {
    char_exists = 1,      // part of the current download / has metrics, packet or use
    char_prev_page = 2,   // already counted in the section being built
    char_this_page = 4,   // already counted on the page being scanned
    char_repacked = 16,   // the packet holds the compressed glyph form
    char_big = 32,        // downloaded with explicit metrics
};

struct CharDesc {
    int32_t tfm_width;       // DVI units
    unsigned char* packet;   // PK, re-encoded or VF packet; none without glyph
    int16_t pixel_width;     // escapement in pixels at the font's dpi
    uint8_t flags;
    uint32_t packet_length;  // bytes stored at packet: no reader goes past them
};

// What a font is loaded as.
enum LoadState : uint16_t {
    load_defined = 0,
    load_loaded = 1,        // PK file, or TFM metrics only
    load_virtual = 2,
    load_glyphs_marked = 3,   // only the exists flags of used characters collected
};

struct FontDesc {
    int32_t checksum;        // 0: no comparison
    int32_t scaled_size;     // DVI units
    int32_t design_size;     // DVI units
    int32_t thin_space;      // scaled_size / 6
    uint16_t dpi;            // wanted resolution, rounded to a known size
    uint16_t loaded_dpi;     // resolution of the PK file really loaded
    uint16_t already_scaled;
    uint16_t ps_font_number;
    uint16_t load_state;
    uint16_t max_chars;
    const char* name;
    const char* area;        // empty: the search path is used
    ResidentFont* resident;
    FontMapEntry* local_fonts;
    FontDesc* next;          // in font_list
    FontDesc* next_size;     // same name and area, for included PostScript
    const char* scale_name;
    uint8_t ps_used;
    bool charged_this_page;  // the section scan charged one of its characters on the page
    CharDesc chars[256];
};

// Marks of FontDesc::ps_used: included PostScript uses the font on the page
// being scanned, in the section being built, or (during the download) in
// the section being written.
enum PsUsedMarks : uint8_t {
    ps_used_download = 1,
    ps_used_section = 2,
    ps_used_page = 4,
};

struct FontMapEntry {
    int32_t number;
    FontDesc* font;
    FontMapEntry* next;
};

struct FontTables {
    FontDesc* font_list = nullptr;       // every descriptor, newest first
    FontMapEntry* dvi_fonts = nullptr;   // the DVI file's definitions, newest first
    FontDesc* fast_fonts[256] = {};      // DVI font numbers 0..255
};


// The entry of a font number in a map list, or none.
FontMapEntry* find_font_number(FontMapEntry* list, int32_t number);
