/*
 * Turns font definitions into descriptors. define_font reads a fnt_def's fields, puts a number
 * binding at the head of dvi_fonts, and hands the texts to font_of_definition. That function
 * copies them into the string pool, then either reuses a descriptor that match_font finds or makes
 * one with new_font_desc. Sizes count as one font when they differ by less than the input's
 * font_size_tolerance. The wanted resolution comes from the magnification, h_dpi and the ratio of
 * scaled size to design size. The preamble must be read first, since mag, alpha and the tolerance
 * come from it.
 */
#include "fonts/font_definition.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "fonts/resolution.h"
#include "fonts/font_part.h"

namespace {

// Copies a text into the pool behind a terminating zero.
char* pool_text(std::string_view text)
{
    // Writes at next_string without checking for room; font_of_definition checks the block's room
    // before it calls this.
    char* copy = storage.string_pool.next_string;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    storage.string_pool.next_string += text.size() + 1;
    return copy;
}

// n DVI bytes.
std::string dvi_text(DviInput& in, int n)
{
    std::string text(static_cast<size_t>(n), '\0');
    for (char& c : text)
        c = static_cast<char>(dvi_byte(in));
    return text;
}

// The resolution at which the font is wanted, before rounding to a known
// size. A design size of 0, or a resolution that 16 bits cannot hold, gives
// no sensible value: such a font is wanted as if at its design size.
uint16_t wanted_dpi(int32_t mag, int32_t scaled_size, int32_t design_size)
{
    double at_design = static_cast<double>(mag) * settings.h_dpi / 1000.0 + 0.5;
    // Example: with mag 1000 and h_dpi 600, a 12pt font of 10pt design gives 12 × 1000 × 600 / (10
    // × 1000) + 0.5 = 720.5, truncated to 720.
    double r = design_size == 0 ? at_design
        : static_cast<double>(scaled_size) * mag * settings.h_dpi /
              (static_cast<double>(design_size) * 1000.0) + 0.5;
    // The negated test also catches NaN. A value out of range falls back to the design-size
    // resolution, and to 0 if that is out of range too.
    if (!(r >= 0.0 && r < 65536.0))
        r = at_design;
    if (!(r >= 0.0 && r < 65536.0))
        r = 0.0;
    return static_cast<uint16_t>(r);
}

} // namespace

FontDesc* new_font_desc(FontPart& fonts, int32_t checksum, int32_t scaled_size, int32_t design_size,
                        const char* name, const char* area)
{
    FontDesc* f = allocate_record<FontDesc>();
    f->checksum = checksum;
    f->scaled_size = scaled_size;
    f->design_size = design_size;
    f->thin_space = scaled_size / 6;
    f->name = name;
    f->area = area;
    f->dpi = check_dpi(fonts, wanted_dpi(fonts.dvi_input->mag, scaled_size, design_size));
    f->loaded_dpi = f->dpi;
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Defining font (%s) %s at %.1fpt\n", area, name,
                     scaled_size / (fonts.dvi_input->alpha * 1048576.0));
    return f;
}

FontDesc* match_font(FontPart& fonts, const char* name, const char* area, int32_t scaled_size, const char* scale_name)
{
    // Widened to 64 bits so that scaled_size plus or minus the tolerance cannot overflow.
    int64_t tolerance = fonts.dvi_input->font_size_tolerance;
    for (FontDesc* f = fonts.font_tables.font_list; f; f = f->next) {
        // The bounds are strict: sizes must differ by less than the tolerance, so with a tolerance
        // of 1 only the exact size passes.
        if (!(scaled_size - tolerance < f->scaled_size && f->scaled_size < scaled_size + tolerance))
            continue;
        if (std::strcmp(f->name, name) != 0 || std::strcmp(f->area, area) != 0)
            continue;
        bool scale_matches = scale_name
            ? !f->scale_name || std::strcmp(f->scale_name, scale_name) == 0
            : f->scale_name || f->scaled_size == scaled_size;
        if (!scale_matches)
            continue;
        if (debugging(debug_fonts))
            std::fputs("(Already known.)\n", stderr);
        return f;
    }
    return nullptr;
}

void define_font(FontPart& fonts, DviInput& in, int number_bytes)
{
    int32_t number = dvi_length(in, number_bytes);
    // A repeated number keeps its first binding. The 12 skipped bytes are the checksum, scaled
    // size and design size; after them the two length bytes are read and both texts are skipped.
    if (find_font_number(fonts.font_tables.dvi_fonts, number)) {
        dvi_skip(in, 12);
        int area_length = dvi_byte(in);
        dvi_skip(in, area_length + dvi_byte(in));
        return;
    }
    FontMapEntry* entry = allocate_record<FontMapEntry>();
    entry->number = number;
    entry->next = fonts.font_tables.dvi_fonts;
    fonts.font_tables.dvi_fonts = entry;

    int32_t checksum = dvi_signed_quad(in);
    int32_t scaled_size = dvi_signed_quad(in);
    int32_t design_size = dvi_signed_quad(in);
    int area_length = dvi_byte(in);
    int name_length = dvi_byte(in);
    const std::string area = dvi_text(in, area_length);
    const std::string name = dvi_text(in, name_length);
    FontDesc* font = font_of_definition(fonts, checksum, scaled_size, design_size, area, name);
    entry->font = font;
    // Numbers outside 0..255, including negative ones from a 4-byte field, are found only through
    // the dvi_fonts list.
    if (number >= 0 && number <= 255)
        fonts.font_tables.fast_fonts[number] = font;
}

FontDesc* font_of_definition(FontPart& fonts, int32_t checksum, int32_t scaled_size, int32_t design_size, std::string_view area,
                             std::string_view name)
{
    // The two texts go straight into the current pool block, which is not
    // extended for them.
    if (static_cast<long>(area.size() + name.size()) > storage.string_pool.limit - storage.string_pool.next_string)
        fatal_error("! out of string space");
    const char* pooled_area = pool_text(area);
    char* pooled_name = pool_text(name);

    FontDesc* font = match_font(fonts, pooled_name, pooled_area, scaled_size, nullptr);
    if (font) {
        storage.string_pool.next_string = pooled_name;   // the name is already in the pool
        font->checksum = checksum;
        return font;
    }
    font = new_font_desc(fonts, checksum, scaled_size, design_size, pooled_name, pooled_area);
    font->next = fonts.font_tables.font_list;
    fonts.font_tables.font_list = font;
    return font;
}
