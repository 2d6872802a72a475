// The text formats: configuration files, font maps, dimensions and page
// lists.
#include <string>

#include "base/settings.h"
#include "base/string_pool.h"
#include "config/config_file.h"
#include "config/dimensions.h"
#include "config/resident_fonts.h"
#include "dvi/page_list.h"
#include "fonts/char_set.h"
#include "fonts/font_download.h"
#include "fonts/font_loading.h"
#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"
#include "output/headers.h"
#include "config/config_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

// The bytes are kept as they are, zero bytes included; the parsers read them through c_str(), so a
// zero byte ends the text there.
std::string text_of(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Each entry of the map (up to a few) made resident by a font of its name,
// and downloaded; then the font files it asked for are copied.
void use_resident_fonts()
{
    // n counts downloaded fonts; once it reaches 8, every remaining chain's inner loop stops at
    // once.
    int n = 0;
    for (ResidentFont* chain : test_run.config.resident_fonts.chains)
        for (ResidentFont* entry = chain; entry && n < 8; entry = entry->next) {
            FontDesc& font = fuzz_font(entry->key);
            // An entry that resident_font turns down is skipped and does not count toward the
            // eight.
            if (!resident_font(run_parts(test_run), font))
                continue;
            CharSet codes;
            // The codes include both ends of the range, 0 and 255, plus a few between.
            for (int code : {0, 32, 65, 120, 200, 255})
                codes.add(code);
            download_font(test_run.fonts, test_run.output, font, codes, ++n);
        }
    // This is called once after the loop, so the font files asked for by all downloads are copied
    // together.
    send_headers(run_parts(test_run));
}

} // namespace

void fuzz_config(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    // The file is written under a fixed name, and the run reads it back by that name.
    write_input("fuzz.cfg", data, size);
    until_run_ends([] {
        read_config_file(config_target(test_run), "fuzz.cfg");
        // The maps are read after the configuration, so they are the ones it names.
        read_font_maps(test_run.config);
    });
}

void fuzz_font_map(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    write_input("fuzz.map", data, size);
    // This is set before the run, so read_font_maps reads the fuzzed file.
    settings.font_map_name = new_string("fuzz.map");
    until_run_ends([] {
        read_font_maps(test_run.config);
        use_resident_fonts();
    });
}

void fuzz_dimension(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    std::string text = text_of(data, size);
    until_run_ends([&] {
        // Both outputs start at zero in case the parser leaves them untouched.
        int first = 0, second = 0;
        parse_dimension(text.c_str(), &first, &second);
    });
}

void fuzz_page_list(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    std::string text = text_of(data, size);
    until_run_ends([&] {
        // Probes run only when the parser returns 0; they cover both signs, zero and values near
        // the int limits.
        if (parse_page_list(test_run, text.c_str()) == 0)
            for (int page : {-1000000000, -1, 0, 1, 7, 1000000000})
                in_page_list(test_run, page);
    });
}
