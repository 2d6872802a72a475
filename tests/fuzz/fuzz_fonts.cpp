// The font loaders: TFM, PK (with unpacking, re-packing and download), VF
// and font libraries.
#include <algorithm>

#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/char_set.h"
#include "fonts/font_costs.h"
#include "fonts/font_download.h"
#include "fonts/font_libraries.h"
#include "fonts/pk_font.h"
#include "fonts/tfm.h"
#include "fonts/virtual_font.h"
#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

// What a section does with a loaded bitmap font: charge every character,
// download them, and once more re-packed as -Z sends them. The loader has
// refused glyphs beyond max_glyph_pixels, so that one glyph unpacks into at
// most 2 MiB.
void charge_and_download(FontDesc& font)
{
    CharSet codes;
    font_memory_cost(font);
    for (int code = 0; code < 256; ++code) {
        CharDesc& c = font.chars[code];
        if (!c.packet)
            continue;
        char_memory_cost(font, c);
        codes.add(code);
    }
    download_font(test_run.fonts, test_run.output, font, codes, 1);
    settings.compress_fonts = true;
    download_font(test_run.fonts, test_run.output, font, codes, 2);
    for (int code = 0; code < 256; ++code)
        if (codes.contains(code))
            char_memory_cost(font, font.chars[code]);
}

} // namespace

void fuzz_tfm(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    write_input("fuzz.tfm", data, size);
    until_run_ends([] { load_tfm(test_run.config.path_search, test_run.dvi_input, fuzz_font("fuzz", 0x46554a5a)); });
}

void fuzz_pk(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    write_input("fuzz.300pk", data, size);
    until_run_ends([] {
        FontDesc& font = fuzz_font("fuzz", 0x46554a5a);
        load_font(test_run.fonts, font);
        charge_and_download(font);
    });
}

void fuzz_vf(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    write_input("fuzz.vf", data, size);
    until_run_ends([] { load_virtual_font(test_run.fonts, fuzz_font("fuzz", 0x46554a5a)); });
}

void fuzz_font_library(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    write_input("fuzz.fli", data, size);
    settings.font_library_names = new_string("fuzz.fli");
    until_run_ends([] {
        load_font_libraries(test_run.fonts);
        // A few of its fonts, each at the resolution of its entry; a font
        // that is not in the library is looked for on the PK path.
        int loaded = 0;
        for (const FontLibrary& library : test_run.fonts.font_libraries.libraries)
            for (const FontLibrarySize& s : library.sizes)
                for (size_t i = s.first; i < s.first + s.count && i < library.entries.size() && loaded < 4; ++i) {
                    int dpi = static_cast<int>((int64_t{s.size} + 32768) / 65536);
                    FontDesc& font = fuzz_font(library.entries[i].name.c_str(), 0, std::clamp(dpi, 1, 65535));
                    load_font(test_run.fonts, font);
                    charge_and_download(font);
                    settings.compress_fonts = false;
                    ++loaded;
                }
    });
}
