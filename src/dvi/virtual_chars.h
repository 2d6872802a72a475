// The font in use while a page is read, and the stack of virtual
// characters being executed. The scans before output (the special
// glyph-marking pass and the section scan) and the page interpreter share both (they
// never run at the same time): a character of a virtual font is executed
// by reading its packet with the DVI byte readers, with the virtual font's
// own font list in effect.
#pragma once

#include <cstdint>

#include "fonts/font_desc.h"

struct Run;

// Virtual characters nest at most this deep.
constexpr int max_virtual_depth = 9;

// The most bytes of character packets the virtual characters of one page
// may run, in every pass over it (the scans and the page interpreter). A
// character a packet draws costs it at least a byte, so this bounds what a
// page draws through virtual fonts; without a bound, nested fonts whose
// characters each set a hundred of the next level's fan out: four levels
// of a few hundred bytes draw 10^8 glyphs. A real page sets well under
// 10000 characters through packets of a few bytes each (up to some 20 for
// an accented letter built from two): a few tens of kilobytes.
constexpr long max_virtual_bytes_per_page = 4L << 20;

struct VirtualEntry {
    const unsigned char* packet_pos;
    const unsigned char* packet_end;
    FontDesc* font;
    FontMapEntry* font_map;
};

struct VirtualChars {
    FontDesc* cur_font = nullptr;            // none before a font is selected
    // Inside a packet, the virtual font's own list, where its font numbers
    // are looked up. At page level the DVI file's list is searched as it
    // stands (a definition earlier on the same page counts), not this.
    FontMapEntry* cur_font_map = nullptr;
    VirtualEntry entries[max_virtual_depth] = {};
    int depth = 0;                           // virtual characters being executed
    long packet_bytes = 0;                   // run on this page so far
};


// Saves the byte source and the fonts, then reads from the packet of c (a
// character of the virtual font in cur_font: a 2-byte length and the
// commands) with the virtual font's list as cur_font_map. cur_font is left
// for the caller to choose. The tenth nested entry is fatal, and so is a
// packet that takes the page beyond max_virtual_bytes_per_page.
void enter_virtual_char(Run& run, const CharDesc& c);

// Back to the byte source and the fonts saved by the innermost entry.
void leave_virtual_char(Run& run);

// Back to the page level, whatever the depth.
void leave_all_virtual_chars(Run& run);

// The font a number selects, or none when the number is undefined: at page
// level 0..255 from the direct table and other numbers from the DVI file's
// list, inside a packet from the virtual font's list.
FontDesc* font_of_number(Run& run, int32_t number);

// The font a number selects; an undefined number is fatal ("! no font
// selected"), with "Font number %d not found" on standard output first when
// name_number is set.
FontDesc& selected_font(Run& run, int32_t number, bool name_number);

// The virtual font whose packet is being read (depth > 0).
inline const FontDesc& running_virtual_font(const VirtualChars& v)
{
    return *v.entries[v.depth - 1].font;
}
