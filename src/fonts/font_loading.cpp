#include "fonts/font_loading.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "config/resident_fonts.h"
#include "fonts/pk_font.h"
#include "fonts/tfm.h"
#include "fonts/virtual_font.h"
#include "output/document.h"
#include "output/headers.h"
#include "config/config_part.h"
#include "output/output_part.h"

namespace {

// The font files go out as headers in map order; the first one carries the
// font's PostScript name, so that its copy is marked as that font.
void add_font_files(const RunParts& run, const ResidentFont& entry)
{
    const char* font_name = entry.ps_name;
    for (const char* p = entry.download; *p;) {
        const char* end = std::strchr(p, ' ');
        std::string name = end ? std::string(p, end) : std::string(p);
        add_font_download(run, name.c_str(), font_name);
        font_name = nullptr;
        p = end ? end + 1 : p + name.size();
    }
}

// The glyph-marking pass (-a) collects the marks of the characters used.
void collect_marks(FontDesc& font)
{
    for (CharDesc& c : font.chars)
        c.flags = 0;
    font.load_state = load_glyphs_marked;
}

} // namespace

bool resident_font(const RunParts& run, FontDesc& font)
{
    if (font.area && *font.area)
        return false;
    ResidentFont* entry = find_resident(run.config.resident_fonts, font.name);
    if (!entry)
        return false;
    if (entry->download && settings.ps_fonts_as_pk) {
        if (debugging(debug_fonts))
            std::fprintf(stderr, "Using PK font %s for <%s>.\n", entry->tex_name, entry->ps_name);
        return false;
    }
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Font %s <%s> is resident.\n", entry->tex_name, entry->ps_name);
    font.resident = entry;
    font.name = entry->tex_name;
    for (CharDesc& c : font.chars)
        c = CharDesc{};
    add_document_font(run, entry->ps_name);
    if (entry->download)
        add_font_files(run, *entry);
    load_tfm(run.config.path_search, run.dvi_input, font);
    run.config.resident_fonts.resident_fonts_used = true;
    return true;
}

void decide_font_loading(const RunParts& run, FontDesc& font, BitmapFonts bitmaps)
{
    FontPart& fonts = run.fonts;
    if (resident_font(run, font))
        return;
    if (load_virtual_font(fonts, font))
        return;
    if (bitmaps == BitmapFonts::collect_marks) {
        collect_marks(font);
        return;
    }
    // The PK file, or the TFM widths alone when no PK file is found.
    load_font(fonts, font);
}
