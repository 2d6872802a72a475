#include "fonts/font_download.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "config/resident_fonts.h"
#include "dvifile/preamble.h"
#include "fonts/glyph_packet.h"
#include "fonts/glyph_repack.h"
#include "fonts/glyph_unpack.h"
#include "fonts/raster_pool.h"
#include "output/primitives.h"
#include "fonts/font_part.h"
#include "output/output_part.h"


namespace {

constexpr int small_metrics = 5;   // w, h, hoff + 128, voff + 128, width
// A PostScript string holds at most 65535 bytes; a glyph's rows are split
// over several strings before this.
constexpr long hex_string_limit = 65520;

// The compressed form's end-of-row command; an empty glyph is this command
// and a zero byte.
constexpr unsigned char compressed_row_end = 252;

void set_exists(CharDesc& c, bool on)
{
    c.flags = static_cast<uint8_t>(on ? c.flags | char_exists : c.flags & ~char_exists);
}

// The bytes of a glyph as sent: len bytes of the re-packed stream or of the
// unpacked raster (rows of stride bytes), then room for the small form's
// metrics. A glyph without pixels becomes one white pixel.
struct GlyphBytes {
    unsigned char* data;
    long len;
    int w, h;
    long stride;
};

GlyphBytes glyph_bytes(FontPart& fonts, const CharDesc& c, const GlyphHeader& header, long s, bool compressed)
{
    GlyphBytes g{nullptr, 0, header.width, header.height, 2 * ((header.width + 15) / 16)};
    if (compressed) {
        if (c.packet) {
            g.len = repacked_length(c.packet);
            g.data = c.packet + header.size + 4;
        }
    } else {
        long raster = g.stride * g.h;
        long need = (raster > 0 ? raster : 2) + s;
        g.data = scratch_raster(fonts, need);
        if (c.packet)
            unpack_glyph(c.packet + header.size, static_cast<long>(c.packet_length) - header.size, g.data, g.w,
                         g.h, c.packet[0]);
        g.len = need - s;
    }
    if (g.w == 0 || g.h == 0 || g.len == 0) {
        static unsigned char empty_stream[2 + small_metrics];
        g.w = g.h = 1;
        g.stride = 2;
        g.len = 2;
        if (compressed) {
            empty_stream[0] = compressed_row_end;
            empty_stream[1] = 0;
            g.data = empty_stream;
        }
    }
    return g;
}

// An unpacked raster as sent: rows of (w + 7) / 8 bytes, then the s metric
// bytes; a glyph of more than 65520 bytes goes out in several strings,
// each ending with a whole row.
void hex_raster(OutputPart& output, const GlyphBytes& g, long s)
{
    const long b = (g.w + 7) / 8;
    if (b * g.h > hex_string_limit) {
        long in_string = 0;
        for (int row = 0; row < g.h; ++row) {
            if (in_string + b > hex_string_limit) {
                raw_char_out(output.output_state, '>');
                raw_char_out(output.output_state, '<');
                in_string = 0;
            }
            hex_out(output.output_state, g.data + row * g.stride, b);
            in_string += b;
        }
    } else if (g.stride == b) {
        hex_out(output.output_state, g.data, g.h * b + s);
    } else {
        for (int row = 0; row < g.h; ++row)
            hex_out(output.output_state, g.data + row * g.stride, b);
        hex_out(output.output_state, g.data + g.len, s);
    }
}

void download_resident(OutputPart& output, const DviInput& dvi, FontDesc& font, const CharSet& codes, const char* name)
{
    cmd_out(output.output_state, name);
    // The widths from code 255 down; "k [" stands for k codes not sent.
    int skipped = 0, count = 0;
    auto mark_skipped = [&] {
        if (skipped > 0) {
            num_out(output.output_state, skipped);
            raw_char_out(output.output_state, '[');
            skipped = 0;
        }
    };
    for (int code = 255; code >= 0; --code) {
        CharDesc& c = font.chars[code];
        bool used = codes.contains(code);
        set_exists(c, used);
        if (!used) {
            ++skipped;
            continue;
        }
        mark_skipped();
        num_out(output.output_state, c.pixel_width);
        ++count;
    }
    mark_skipped();
    raw_char_out(output.output_state, '{');
    if (font.resident->instructions)
        cmd_out(output.output_state, font.resident->instructions);
    raw_char_out(output.output_state, '}');
    num_out(output.output_state, count);
    // Pixels per design unit, in single precision as the printer gets it.
    // The size is taken in scaled points whatever units the DVI file uses.
    float scale = static_cast<float>(font.scaled_size * scaled_points_per_dvi_unit(dvi)) / 655360.0f;
    scale *= static_cast<float>(dvi.mag) / 7200.0f;
    scale *= static_cast<float>(settings.h_dpi);
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(scale));
    cmd_out(output.output_state, text);
    cmd_out(output.output_state, ("/" + std::string(font.resident->ps_name)).c_str());
    cmd_out(output.output_state, "rf");
}

// Escapements at loaded_dpi become escapements at dpi, rounded.
void rescale_widths(FontDesc& font)
{
    int64_t dpi = font.dpi, loaded = font.loaded_dpi;
    for (CharDesc& c : font.chars)
        c.pixel_width = static_cast<int16_t>((2 * c.pixel_width * dpi + loaded) / (2 * loaded));
    font.already_scaled = 1;
}

} // namespace

void download_char(FontPart& fonts, OutputPart& output, CharDesc& c, int code)
{
    static const unsigned char no_packet[glyph_header_size(0)] = {};
    // With -Z the section scan has re-packed every character it charged;
    // one that it did not is re-packed now, since "texc.pro" reads
    // nothing else.
    const bool compressed = settings.compress_fonts;
    if (compressed && c.packet && !(c.flags & char_repacked))
        repack_glyph(fonts, c);
    const GlyphHeader header = glyph_header(c.packet ? c.packet : no_packet);
    const long s = (c.flags & char_big) ? 0 : small_metrics;
    GlyphBytes g = glyph_bytes(fonts, c, header, s, compressed);
    if (s) {
        unsigned char* metrics = g.data + g.len;
        metrics[0] = static_cast<unsigned char>(g.w);
        metrics[1] = static_cast<unsigned char>(g.h);
        metrics[2] = static_cast<unsigned char>(header.hoff + 128);
        metrics[3] = static_cast<unsigned char>(header.voff + 128);
        metrics[4] = static_cast<unsigned char>(c.pixel_width);
    } else {
        raw_char_out(output.output_state, '[');
    }
    raw_char_out(output.output_state, '<');
    if (compressed)
        hex_out(output.output_state, g.data, g.len + s);
    else
        hex_raster(output, g, s);
    raw_char_out(output.output_state, '>');
    if (!s) {
        num_out(output.output_state, g.w);
        num_out(output.output_state, g.h);
        num_out(output.output_state, header.hoff + 128);
        num_out(output.output_state, header.voff + 128);
        num_out(output.output_state, c.pixel_width);
    }
    if (code == fonts.download_state.last_code + 1) {
        cmd_out(output.output_state, "I");
    } else {
        num_out(output.output_state, code);
        cmd_out(output.output_state, "D");
    }
    fonts.download_state.last_code = code;
}

void download_font(FontPart& fonts, OutputPart& output, FontDesc& font, const CharSet& codes, int n)
{
    fonts.download_state.last_code = -5;
    font.ps_font_number = static_cast<uint16_t>(n);
    char name[4] = "/";
    make_ps_font_name(name + 1, n);
    if (font.resident) {
        download_resident(output, *fonts.dvi_input, font, codes, name);
        return;
    }
    int count = 0, highest = -1;
    for (int code = 0; code < 256; ++code)
        if (codes.contains(code)) {
            ++count;
            highest = code;
        }
    if (!count)
        return;
    cmd_out(output.output_state, name);
    num_out(output.output_state, count);
    num_out(output.output_state, highest + 1);
    if (font.dpi != font.loaded_dpi) {
        num_out(output.output_state, font.dpi);
        num_out(output.output_state, font.loaded_dpi);
        if (!font.already_scaled)
            rescale_widths(font);
        cmd_out(output.output_state, "dfs");
    } else {
        cmd_out(output.output_state, "df");
    }
    for (int code = 0; code < 256; ++code) {
        CharDesc& c = font.chars[code];
        bool used = codes.contains(code);
        if (used)
            download_char(fonts, output, c, code);
        set_exists(c, used);
    }
    cmd_out(output.output_state, "E");
}
