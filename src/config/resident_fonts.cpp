/*
 * Builds a hash table of resident-font entries from map-file lines, with entries pushed onto the
 * heads of resident_chain_count chains. read_font_maps reads the extra maps and then the main map,
 * reversing the chains in between so that each lookup meets the entries in precedence order.
 * find_resident walks one chain comparing names exactly, and map_line_of writes an entry back out
 * in the line format.
 */
#include "config/resident_fonts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "config/config_state.h"
#include "config/path_search.h"
#include "config/config_part.h"


namespace {

// Bytes above 127 count as themselves, so that the index stays in range.
int chain_of(const char* name)
{
    unsigned h = 12;
    for (const char* p = name; *p; ++p)
        h = (2 * h + static_cast<unsigned char>(*p)) % resident_chain_count;
    return static_cast<int>(h);
}

// Blanks and control characters separate the items of a map line.
const char* end_of_word(const char* p)
{
    while (*p && !is_blank_code(*p))
        ++p;
    return p;
}

} // namespace

void read_map_line(ResidentFonts& resident_fonts, const char* line)
{
    // line[0] is tested for nonzero first because strchr would otherwise match the terminator.
    if (!line[0] || is_blank_code(line[0]) || std::strchr("*#;%", line[0]))
        return;
    std::string tex_name, ps_name, instructions, download;
    for (const char* p = line;;) {
        while (is_blank_code(*p))
            ++p;
        if (!*p)
            break;
        // An unclosed quote runs to the end of the line. A later quoted item replaces an earlier
        // one.
        if (*p == '"') {
            const char* start = ++p;
            while (*p && *p != '"')
                ++p;
            instructions.assign(start, p);
            if (*p)
                ++p;
        } else if (*p == '<') {
            ++p;
            while (*p == ' ' || *p == '\t')
                ++p;
            const char* end = end_of_word(p);
            if (end != p) {
                if (!download.empty())
                    download += ' ';
                download.append(p, end);
            }
            p = end;
        } else {
            const char* end = end_of_word(p);
            (tex_name.empty() ? tex_name : ps_name).assign(p, end);
            p = end;
        }
    }
    if (tex_name.empty())
        return;
    ResidentFont* entry = allocate_record<ResidentFont>();
    entry->key = entry->tex_name = new_string(tex_name);
    entry->ps_name = ps_name.empty() ? entry->tex_name : new_string(ps_name);
    entry->instructions = instructions.empty() ? nullptr : new_string(instructions);
    entry->download = download.empty() ? nullptr : new_string(download);
    // Pushed at the head, so before reversal a chain holds later lines first.
    ResidentFont*& chain = resident_fonts.chains[chain_of(entry->key)];
    entry->next = chain;
    chain = entry;
}

std::string map_line_of(const ResidentFont& entry)
{
    std::string line = std::string(entry.tex_name) + " " + entry.ps_name;
    if (entry.instructions)
        line += std::string(" \"") + entry.instructions + "\"";
    // Splits download at its single blanks back into separate "<" items, so the line reads back to
    // the same entry.
    for (const char* p = entry.download; p && *p;) {
        const char* end = std::strchr(p, ' ');
        line += " <";
        line.append(p, end ? end : p + std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    return line;
}

void read_font_map(ConfigPart& config, const char* name)
{
    FileHandle f = search_open(config.path_search, settings.config_path, name ? name : settings.font_map_name, "r");
    if (!f)
        return;
    std::string line;
    // A line longer than the limit arrives in pieces, and each piece is parsed as its own line.
    while (file_gets(line, map_line_size, *f)) {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        read_map_line(config.resident_fonts, line.c_str());
    }
}

void reverse_font_chains(ResidentFonts& resident_fonts)
{
    for (ResidentFont*& chain : resident_fonts.chains)
        chain = reverse_list(chain);
}

void read_font_maps(ConfigPart& config)
{
    for (const FontMapName* map : config.config_state.extra_font_maps)
        read_font_map(config, map->name);
    // With extra maps A then B and main map M, the chain ends up holding B's entries last line
    // first, then A's entries likewise, then M's entries in file order; the first match on the
    // chain wins.
    reverse_font_chains(config.resident_fonts);
    read_font_map(config, nullptr);
    reverse_font_chains(config.resident_fonts);
    // A large map may have filled most of the pool block; the font names of
    // the DVI file are written straight into it later.
    ensure_string_room();
}

ResidentFont* find_resident(const ResidentFonts& resident_fonts, const char* tex_name)
{
    for (ResidentFont* entry = resident_fonts.chains[chain_of(tex_name)]; entry; entry = entry->next)
        if (std::strcmp(entry->key, tex_name) == 0)
            return entry;
    return nullptr;
}
