// The font in use while a page is read, and the stack of virtual
// characters being executed. The scans before output (the special
// pre-scan and the prescan) and the page interpreter share both (they
// never run at the same time): a character of a virtual font is executed
// by reading its packet with the DVI byte readers, with the virtual font's
// own font list in effect.
#pragma once

#include <cstdint>

#include "fonts/font_desc.h"

// Virtual characters nest at most this deep.
constexpr int max_virtual_depth = 9;

struct VirtualEntry {
    const unsigned char* packet_pos;
    const unsigned char* packet_end;
    FontDesc* font;
    FontMapEntry* font_map;
};

struct VirtualChars {
    FontDesc* cur_font = nullptr;            // none before a font is selected
    FontMapEntry* cur_font_map = nullptr;    // where font numbers are looked up
    VirtualEntry entries[max_virtual_depth] = {};
    int depth = 0;                           // virtual characters being executed
};

extern VirtualChars virtual_chars;

// Saves the byte source and the fonts, then reads from the packet of c (a
// character of the virtual font in cur_font: a 2-byte length and the
// commands) with the virtual font's list as cur_font_map. cur_font is left
// for the caller to choose. The tenth nested entry is fatal.
void enter_virtual_char(const CharDesc& c);

// Back to the byte source and the fonts saved by the innermost entry.
void leave_virtual_char();

// Back to the page level, whatever the depth.
void leave_all_virtual_chars();

// The font a number selects: at page level 0..255 from the direct table and
// others from the DVI file's definitions read so far (those of the current
// page included), inside a virtual character from cur_font_map. An
// undefined number is fatal.
FontDesc* font_of_number(int32_t number);

// The virtual font whose packet is being read (depth > 0).
inline const FontDesc& running_virtual_font()
{
    return *virtual_chars.entries[virtual_chars.depth - 1].font;
}
