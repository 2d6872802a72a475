/*
 * Builds font descriptors directly in test_run's font tables instead of loading files. font()
 * makes a 10pt descriptor and pushes it onto the front of font_list. virtual_font() marks a
 * descriptor as virtual and links its local fonts. packet() gives a character a DVI packet whose
 * bytes are stored in the packets list.
 */
#include "support/hand_made_fonts.h"

#include "base/memory.h"
#include "base/string_pool.h"
#include "fonts/font_definition.h"
#include "fonts/font_part.h"
#include "support/test_run.h"

FontDesc* HandMadeFonts::font(const char* name)
{
    constexpr int32_t ten_points = 10 << 16;
    FontDesc* d = new_font_desc(test_run.fonts, 0, ten_points, ten_points, new_string(name), storage.string_pool.empty_string);
    d->next = test_run.fonts.font_tables.font_list;
    test_run.fonts.font_tables.font_list = d;
    return d;
}

FontDesc* HandMadeFonts::virtual_font(const char* name, const std::vector<FontDesc*>& locals)
{
    FontDesc* v = font(name);
    v->load_state = load_virtual;
    local_fonts(v, locals);
    return v;
}

void HandMadeFonts::local_fonts(FontDesc* v, const std::vector<FontDesc*>& locals)
{
    // link always points at the field to fill next, so entries keep the order of locals with
    // numbers 0, 1, and so on; with no locals, v->local_fonts is left as it was.
    FontMapEntry** link = &v->local_fonts;
    for (size_t i = 0; i < locals.size(); ++i) {
        FontMapEntry* entry = allocate_record<FontMapEntry>();
        entry->number = static_cast<int32_t>(i);
        entry->font = locals[i];
        *link = entry;
        link = &entry->next;
    }
}

void HandMadeFonts::packet(FontDesc* v, int code, const std::string& commands)
{
    // A 2-byte length, then the commands.
    std::string stored = std::string(1, static_cast<char>(commands.size() >> 8)) +
                         static_cast<char>(commands.size() & 255) + commands;
    // A std::list element never moves, so the pointer taken from packets.back() stays valid as
    // more packets are added. Three command bytes are stored as 0, 3 and the commands, with length
    // 5.
    packets.push_back(stored);
    CharDesc& c = v->chars[code];
    c.packet = reinterpret_cast<unsigned char*>(packets.back().data());
    c.packet_length = static_cast<uint32_t>(stored.size());
    // Assigning instead of or-ing replaces any flags the character had.
    c.flags = char_exists;
}
