// quill-mkpk: makes a PK font from an outline font. quill runs it (through
// MakeTeXP, its built-in font-generation command) for a PK font that it did
// not find:
//
//   quill-mkpk font dpi [base-dpi [magnification [mode]]]
//
// It reads the font's TFM file, finds its outline (font_source.h), renders
// every character that the TFM file lists with FreeType at the size that
// the design size, the base resolution and the magnification give, and
// writes "<font>.<dpi>pk" into the per-user font cache, which quill's
// default PK path searches. The PK file carries the TFM file's checksum,
// design size and widths, and escapements rounded from the widths.
//
// quill hands it the paths of its run in QUILL_TFM_PATH and
// QUILL_HEADER_PATH, and the font's map line in QUILL_FONT_MAP_LINE (empty
// when the map has none). Run by hand, it takes the built-in paths, the
// path variables and the main map, as quill does without options. The mode
// is accepted and not used.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/environment.h"
#include "config/path_search.h"
#include "config/resident_fonts.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/tfm.h"
#include "mkpk/font_source.h"
#include "mkpk/outline_render.h"
#include "mkpk/pk_file.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/system.h"
#include "config/config_part.h"

namespace {

constexpr double points_per_inch = 72.27;
constexpr double fix_word_unit = 1 << 20;
// Larger ems make glyph bitmaps of many megabytes each.
constexpr double largest_em_pixels = 5000;

struct MakeRequest {
    std::string font;
    int dpi = 0;
    int base_dpi = 0;
    double magnification = 0;
};

const char* const usage = "! Usage: quill-mkpk font dpi [base-dpi [magnification [mode]]]";

int resolution_argument(const char* text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end || value < 1 || value > 65535)
        fatal_error(usage);
    return static_cast<int>(value);
}

MakeRequest read_arguments(int argc, char** argv)
{
    if (argc < 3 || argc > 6)
        fatal_error(usage);
    MakeRequest r;
    r.font = argv[1];
    r.dpi = resolution_argument(argv[2]);
    r.base_dpi = argc > 3 ? resolution_argument(argv[3]) : r.dpi;
    r.magnification = static_cast<double>(r.dpi) / r.base_dpi;
    if (argc > 4) {
        char* end = nullptr;
        r.magnification = std::strtod(argv[4], &end);
        if (end == argv[4] || *end || !std::isfinite(r.magnification) || r.magnification <= 0)
            fatal_error(usage);
    }
    return r;
}

// The name becomes the file name in the cache, and quill's PK search
// splits names at "\", "/" and a drive letter's ":".
void check_font_name(const std::string& name)
{
    bool plain = !name.empty() && name[0] != '.';
    for (char c : name)
        plain = plain && static_cast<unsigned char>(c) > ' ' && c != 127 && !std::strchr("/\\:", c);
    if (!plain)
        fatal_error(format_text("! Bad font name <%s>", name.c_str()));
}

void read_configuration(ConfigPart& config)
{
    read_environment(true);
    read_environment(false);
    if (const char* tfm_path = env_value("QUILL_TFM_PATH"))
        settings.tfm_path = new_string(tfm_path);
    if (const char* header_path = env_value("QUILL_HEADER_PATH"))
        settings.header_path = new_string(header_path);
    if (const char* line = env_value("QUILL_FONT_MAP_LINE"))
        read_map_line(config.resident_fonts, line);
    else
        read_font_maps(config);
}

std::string cache_directory()
{
    std::string cache = pk_cache_directory();
    if (cache.empty())
        fatal_error("! No directory for the font cache: neither XDG_CACHE_HOME nor HOME names one");
    std::string error;
    if (!make_directories(cache, error))
        fatal_error(format_text("! Can't make the font cache %s: %s", cache.c_str(), error.c_str()));
    return cache;
}

TfmMetrics read_metrics(ConfigPart& config, const std::string& font)
{
    const std::string name = font + ".tfm";
    FileHandle file = search_open(config.path_search, settings.tfm_path, name.c_str(), "rb");
    if (!file)
        fatal_error(format_text("! TFM file %s not found along the TFM path", name.c_str()));
    return read_tfm_metrics(*file, native_name(config.path_search.found_name));
}

// The character packets of the font. Each glyph is packed as soon as it is
// rendered and its bitmap dropped, so that the memory the maker needs is
// that of one bitmap and the packed file, even at the largest size.
std::string render_characters(OutlineFont& outline, const TfmMetrics& tfm, double pixels_per_point,
                              const std::string& font)
{
    const double design_points = tfm.design_size / fix_word_unit;
    std::string packets;
    int missing = 0;
    for (int code = tfm.bc; code <= tfm.ec; ++code) {
        if (!tfm.width_index[code])
            continue;
        PkGlyph g;
        g.code = code;
        g.tfm_width = tfm.widths[code];
        g.dx = static_cast<int32_t>(std::lround(g.tfm_width / fix_word_unit * design_points * pixels_per_point));
        if (!render_glyph(outline, code, g))
            ++missing;
        packets += pk_char_packet(g);
    }
    if (missing)
        report_error(format_text("%d characters of %s have no glyph in %s; they are left blank", missing,
                                 font.c_str(), outline.source->outline_name.c_str()));
    return packets;
}

void make_pk_font(ConfigPart& config, const MakeRequest& r)
{
    check_font_name(r.font);
    const std::string cache = cache_directory();
    const TfmMetrics tfm = read_metrics(config, r.font);
    const double pixels_per_point = r.base_dpi * r.magnification / points_per_inch;
    const double em_pixels = tfm.design_size / fix_word_unit * pixels_per_point;
    if (!(em_pixels > 0 && em_pixels <= largest_em_pixels))
        fatal_error(format_text("! Font %s at %d dpi would be %.0f pixels per em; the maker makes at most %.0f",
                                 r.font.c_str(), r.dpi, em_pixels, largest_em_pixels));
    const OutlineSource source = find_outline(config, r.font.c_str());
    OutlineFont outline;
    std::string error;
    if (!open_outline(outline, source, em_pixels, error))
        fatal_error(format_text("! FreeType can't read %s: %s", source.outline_name.c_str(), error.c_str()));
    const std::string packets = render_characters(outline, tfm, pixels_per_point, r.font);
    close_outline(outline);

    PkFontHead head;
    head.comment = format_text("quill-mkpk %s at %d dpi from %s", r.font.c_str(), r.dpi, source.outline_name.c_str());
    head.design_size = tfm.design_size;
    head.checksum = tfm.checksum;
    head.pixels_per_point = pixels_per_point;
    const std::string file = cache + "/" + r.font + "." + std::to_string(r.dpi) + "pk";
    if (!write_file_atomically(file, pk_file_bytes(head, packets), error))
        fatal_error(format_text("! Can't write %s: %s", file.c_str(), error.c_str()));
}

} // namespace

int main(int argc, char** argv)
{
    diagnostics.invocation_name = "quill-mkpk";
    try {
        init_string_pool();
        set_default_settings();
        const MakeRequest request = read_arguments(argc, argv);
        // What the configuration fills: the path search and the font maps.
        ConfigPart config;
        read_configuration(config);
        make_pk_font(config, request);
    } catch (const RunExit& end) {
        return end.code;
    } catch (const std::bad_alloc&) {
        std::fputs("quill-mkpk: ! out of memory\n", stderr);
        return 1;
    }
    return 0;
}
