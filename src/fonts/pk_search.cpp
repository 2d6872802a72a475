/*
 * Finds a PK file for a font and leaves the result in fonts.pk_state (name, file, stream) for
 * load_font. open_pk tries neighbouring resolutions, first in the font libraries and then along
 * the path, then font making, and then the configured last-resort sizes. Each attempt overwrites
 * the name and the stream.
 */
#include <cstdint>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "fonts/font_libraries.h"
#include "fonts/font_making.h"
#include "fonts/pk_font.h"
#include "fonts/font_part.h"
#include "config/config_part.h"

namespace {

// Sizes at or above this are never tried as a last resort.
constexpr int last_resort_ceiling = 30000;
constexpr int last_resort_capacity = sizeof settings.last_resort_sizes / sizeof settings.last_resort_sizes[0];

void set_name(FontPart& fonts, const FontDesc& font, int dpi)
{
    fonts.pk_state.name = format_text("%s.%dpk", font.name, dpi);
}

bool from_library(FontPart& fonts, const FontDesc& font, int dpi)
{
    fonts.pk_state.stream = font_library_open(fonts, font.name, dpi);
    return fonts.pk_state.stream != nullptr;
}

// Searches the path for the name in the name buffer.
bool from_path(FontPart& fonts, const FontDesc& font, const char* path, int dpi)
{
    fonts.pk_state.file = pk_search_open(fonts.config->path_search, path, fonts.pk_state.name.c_str(), "rb", font.name, dpi);
    fonts.pk_state.stream = fonts.pk_state.file.get();
    return fonts.pk_state.stream != nullptr;
}

// 0, +1, -1, +2, -2, ... +reach, -reach.
int offset(int k)
{
    // Example: k = 3 gives +2 and k = 4 gives −2.
    return k % 2 ? (k + 1) / 2 : -k / 2;
}

bool last_resort(FontPart& fonts, FontDesc& font, const char* path)
{
    const int* sizes = settings.last_resort_sizes;
    // An empty list (first entry 0), or a dpi at or above the ceiling, means no last resort.
    if (sizes[0] == 0 || font.dpi >= last_resort_ceiling)
        return false;
    int j = 0;
    // j ends at the first size not below dpi, capped at the last slot. Example: with {300, 600,
    // 1200} and dpi 720, j = 2, so 600 and 300 are tried before 1200.
    while (j < last_resort_capacity - 1 && sizes[j] < font.dpi)
        ++j;
    // Every smaller size, nearest first, then every larger one.
    auto found = [&](int size) {
        set_name(fonts, font, size);
        return from_library(fonts, font, size) || from_path(fonts, font, path, size);
    };
    int size = 0;
    for (int i = j - 1; i >= 0 && !size; --i)
        if (found(sizes[i]))
            size = sizes[i];
    for (int i = j; i < last_resort_capacity && sizes[i] < last_resort_ceiling && !size; ++i)
        if (found(sizes[i]))
            size = sizes[i];
    if (!size)
        return false;
    // A loaded_dpi different from dpi is what makes read_character give every glyph the big form.
    font.loaded_dpi = static_cast<uint16_t>(size);
    font.already_scaled = 0;
    report_error(format_text("Font %s at %d dpi not found; scaling %d instead.", fonts.pk_state.name.c_str(),
                             font.dpi, size));
    if (!fonts.pk_state.scaling_warned) {
        fonts.pk_state.scaling_warned = true;
        report_error("Such scaling will generate extremely poor output.");
    }
    return true;
}

} // namespace

bool open_pk(FontPart& fonts, FontDesc& font)
{
    PkState& pk = fonts.pk_state;
    pk.file.reset();
    pk.stream = nullptr;
    pk.library_stream = false;
    // A font with an area searches only that area, and never the libraries or font making.
    const bool on_pk_path = !*font.area;
    const char* path = on_pk_path ? settings.pk_path : font.area;
    const int dpi = font.dpi;
    // Example: dpi 600 gives 2 × 2 + 1 = 5 tries: 600, 601, 599, 602, 598.
    const int tries = 2 * (dpi / 500 + 1) + 1;

    // A neighbouring resolution counts as the wanted one: nothing is scaled.
    if (on_pk_path)
        for (int k = 0; k < tries; ++k)
            if (from_library(fonts, font, dpi + offset(k)))
                return true;
    for (int k = 0; k < tries; ++k) {
        set_name(fonts, font, dpi + offset(k));
        if (from_path(fonts, font, path, dpi + offset(k)))
            return true;
    }
    if (on_pk_path) {
        set_name(fonts, font, dpi);
        // make_font is called even when no_font_making is set; only the second search is skipped.
        make_font(fonts, font.name, dpi, settings.h_dpi);
        if (!settings.no_font_making && from_path(fonts, font, path, dpi))
            return true;
    }
    if (last_resort(fonts, font, path))
        return true;
    // Resets the name to the wanted dpi, so the message does not name the last size tried.
    set_name(fonts, font, dpi);
    report_error(format_text("Font %s%s not found, characters will be left blank.", font.area,
                             fonts.pk_state.name.c_str()));
    return false;
}
