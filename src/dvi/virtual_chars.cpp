/*
 * Runs nested virtual characters on a stack of saved byte sources and fonts. enter_virtual_char
 * pushes the packet position, packet end, font and font map and switches reading to the
 * character's packet. leave_virtual_char pops one level, and leave_all_virtual_chars returns
 * straight to the page level. font_of_number looks numbers up in the direct table or the DVI
 * file's list at page level and in the running virtual font's list inside a packet; selected_font
 * makes a miss fatal.
 */
#include "dvi/virtual_chars.h"
#include "dvi/run_state.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_part.h"
#include "dvi/page_part.h"


namespace {

// Where a character without packet reads from: nothing, so its first
// command is the eop that ends it.
const unsigned char no_commands[1] = {0};

void restore(Run& run, const VirtualEntry& e)
{
    run.dvi_input.packet_pos = e.packet_pos;
    run.dvi_input.packet_end = e.packet_end;
    run.pages.virtual_chars.cur_font = e.font;
    run.pages.virtual_chars.cur_font_map = e.font_map;
}

} // namespace

void enter_virtual_char(Run& run, const CharDesc& c)
{
    VirtualChars& v = run.pages.virtual_chars;
    // depth counts saved entries, so at most 9 levels nest and entering a tenth is fatal.
    if (v.depth >= max_virtual_depth)
        fatal_error("! virtual recursion stack overflow");
    // At page level packet_pos is null, so leaving the outermost character sends the readers back
    // to the DVI file's buffer.
    v.entries[v.depth++] = {run.dvi_input.packet_pos, run.dvi_input.packet_end, v.cur_font, v.cur_font_map};
    const unsigned char* start = no_commands;
    long length = 0;
    // Without a packet of at least 2 bytes the character reads no_commands with length 0 and draws
    // nothing.
    if (c.packet && c.packet_length >= 2) {
        start = c.packet + 2;
        // The length is big-endian: bytes 1 and 2 give 258.
        length = c.packet[0] << 8 | c.packet[1];
        // The stored length is the packet's own; never read past the storage.
        if (length > static_cast<long>(c.packet_length) - 2)
            length = static_cast<long>(c.packet_length) - 2;
    }
    // Adds up every packet entered on the page, nested ones included, and is checked after the
    // addition.
    v.packet_bytes += length;
    if (v.packet_bytes > max_virtual_bytes_per_page)
        fatal_error(format_text("! virtual fonts draw too much on one page (more than %ld bytes of character packets)",
                                max_virtual_bytes_per_page));
    run.dvi_input.packet_pos = start;
    run.dvi_input.packet_end = start + length;
    // Numbers inside the packet are looked up in the local list of the font current at entry, the
    // virtual font whose character this is.
    v.cur_font_map = v.cur_font ? v.cur_font->local_fonts : nullptr;
}

void leave_virtual_char(Run& run)
{
    VirtualChars& v = run.pages.virtual_chars;
    if (v.depth > 0)
        restore(run, v.entries[--v.depth]);
}

void leave_all_virtual_chars(Run& run)
{
    VirtualChars& v = run.pages.virtual_chars;
    // entries[0] holds what was saved on entering the outermost character: the page-level state.
    if (v.depth > 0)
        restore(run, v.entries[0]);
    v.depth = 0;
}

FontDesc* font_of_number(Run& run, int32_t number)
{
    const VirtualChars& v = run.pages.virtual_chars;
    // Numbers 0 to 255 at page level are read from fast_fonts without a list search.
    if (v.depth == 0 && number >= 0 && number <= 255)
        return run.fonts.font_tables.fast_fonts[number];
    // At page level the list as it stands: a definition earlier on the page
    // counts.
    FontMapEntry* list = v.depth == 0 ? run.fonts.font_tables.dvi_fonts : v.cur_font_map;
    FontMapEntry* entry = find_font_number(list, number);
    return entry ? entry->font : nullptr;
}

FontDesc& selected_font(Run& run, int32_t number, bool name_number)
{
    FontDesc* font = font_of_number(run, number);
    if (!font) {
        if (name_number)
            write_note(format_text("Font number %d not found\n", static_cast<int>(number)));
        fatal_error("! no font selected");
    }
    return *font;
}
