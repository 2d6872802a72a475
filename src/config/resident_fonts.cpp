#include "config/resident_fonts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "config/config_lines.h"
#include "config/path_search.h"
#include "driver/memory.h"
#include "driver/settings.h"
#include "driver/string_pool.h"
#include "fonts/tfm.h"
#include "output/document.h"
#include "output/headers.h"

ResidentFonts resident_fonts;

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

void read_map_line(const char* line)
{
    if (!line[0] || is_blank_code(line[0]) || std::strchr("*#;%", line[0]))
        return;
    std::string tex_name, ps_name, instructions, download;
    for (const char* p = line;;) {
        while (is_blank_code(*p))
            ++p;
        if (!*p)
            break;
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
    ResidentFont*& chain = resident_fonts.chains[chain_of(entry->key)];
    entry->next = chain;
    chain = entry;
}

std::string map_line_of(const ResidentFont& entry)
{
    std::string line = std::string(entry.tex_name) + " " + entry.ps_name;
    if (entry.instructions)
        line += std::string(" \"") + entry.instructions + "\"";
    for (const char* p = entry.download; p && *p;) {
        const char* end = std::strchr(p, ' ');
        line += " <";
        line.append(p, end ? end : p + std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    return line;
}

namespace {

// The font files go out as headers in map order; the first one carries the
// font's PostScript name, so that its copy is marked as that font.
void add_font_files(const ResidentFont& entry)
{
    const char* outer_font_name = header_list.header_font_name;
    header_list.header_font_name = entry.ps_name;
    for (const char* p = entry.download; *p;) {
        const char* end = std::strchr(p, ' ');
        std::string name = end ? std::string(p, end) : std::string(p);
        add_header(name.c_str());
        header_list.header_font_name = nullptr;
        p = end ? end + 1 : p + name.size();
    }
    header_list.header_font_name = outer_font_name;
}

} // namespace

void read_font_map(const char* name)
{
    FileHandle f = search_open(settings.config_path, name ? name : settings.font_map_name, "r");
    if (!f)
        return;
    std::string line;
    while (file_gets(line, map_line_size, *f)) {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        read_map_line(line.c_str());
    }
}

void reverse_font_chains()
{
    for (ResidentFont*& chain : resident_fonts.chains)
        chain = reverse_list(chain);
}

void read_font_maps()
{
    for (const FontMapName* map = config_state.extra_font_maps; map; map = map->next)
        read_font_map(map->name);
    reverse_font_chains();
    read_font_map(nullptr);
    reverse_font_chains();
    // A large map may have filled most of the pool block; the font names of
    // the DVI file are written straight into it later.
    ensure_string_room();
}

ResidentFont* find_resident(const char* tex_name)
{
    for (ResidentFont* entry = resident_fonts.chains[chain_of(tex_name)]; entry; entry = entry->next)
        if (std::strcmp(entry->key, tex_name) == 0)
            return entry;
    return nullptr;
}

int resident_font(FontDesc& font)
{
    if (font.area && *font.area)
        return 0;
    ResidentFont* entry = find_resident(font.name);
    if (!entry)
        return 0;
    if (entry->download && settings.ps_fonts_as_pk) {
        if (debugging(debug_fonts))
            std::fprintf(stderr, "Using PK font %s for <%s>.\n", entry->tex_name, entry->ps_name);
        return 0;
    }
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Font %s <%s> is resident.\n", entry->tex_name, entry->ps_name);
    font.resident = entry;
    font.name = entry->tex_name;
    for (CharDesc& c : font.chars)
        c = CharDesc{};
    add_document_font(entry->ps_name);
    if (entry->download)
        add_font_files(*entry);
    int count = load_tfm(font);
    resident_fonts.resident_fonts_used = true;
    return count < 0 ? 1 : count;
}
