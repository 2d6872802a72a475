#include "fonts/font_download.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/resident_fonts.h"
#include "driver/settings.h"
#include "fonts/glyph_packet.h"
#include "fonts/glyph_unpack.h"
#include "fonts/raster_pool.h"
#include "output/primitives.h"

DownloadState download_state;

namespace {

constexpr int small_metrics = 5;   // w, h, hoff + 128, voff + 128, width
// A PostScript string holds at most 65535 bytes; a glyph's rows are split
// over several strings before this.
constexpr long hex_string_limit = 65520;

// A compressed empty glyph: one end-of-row command and a zero byte, with
// room for the small-form metrics.
constexpr unsigned char compressed_row_end = 252;

void set_exists(CharDesc& c, bool on)
{
    c.flags = static_cast<uint8_t>(on ? c.flags | char_exists : c.flags & ~char_exists);
}

// The rows of an unpacked raster, b bytes each of every stride bytes, in
// strings of at most hex_string_limit bytes.
void hex_rows(const unsigned char* data, int rows, long b, long stride)
{
    long in_string = 0;
    for (int row = 0; row < rows; ++row) {
        if (in_string + b > hex_string_limit) {
            raw_char_out('>');
            raw_char_out('<');
            in_string = 0;
        }
        hex_out(data + row * stride, b);
        in_string += b;
    }
}

void download_resident(FontDesc& font, const CharSet& codes, const char* name)
{
    cmd_out(name);
    // The widths from code 255 down; "k [" stands for k codes not sent.
    int skipped = 0, count = 0;
    auto mark_skipped = [&] {
        if (skipped > 0) {
            num_out(skipped);
            raw_char_out('[');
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
        num_out(c.pixel_width);
        ++count;
    }
    mark_skipped();
    raw_char_out('{');
    if (font.resident->instructions)
        cmd_out(font.resident->instructions);
    raw_char_out('}');
    num_out(count);
    // Pixels per design unit, in single precision as the printer gets it.
    float scale = static_cast<float>(font.scaled_size) / 655360.0f;
    scale *= static_cast<float>(settings.mag) / 7200.0f;
    scale *= static_cast<float>(settings.h_dpi);
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(scale));
    cmd_out(text);
    cmd_out(("/" + std::string(font.resident->ps_name)).c_str());
    cmd_out("rf");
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

void download_char(CharDesc& c, int code)
{
    static const unsigned char no_packet[glyph_header_size(0)] = {};
    const unsigned char* packet = c.packet ? c.packet : no_packet;
    GlyphHeader g = glyph_header(packet);
    int w = g.width, h = g.height;
    const long s = (c.flags & char_big) ? 0 : small_metrics;
    const bool compressed = settings.compress_fonts && c.packet;

    unsigned char* data;
    long len;
    long stride = 2 * ((w + 15) / 16);   // bytes of an unpacked row
    if (compressed) {
        len = repacked_length(packet);
        data = c.packet + g.size + 4;
    } else {
        long raster = stride * h;
        long need = (raster > 0 ? raster : 2) + s;
        data = scratch_raster(need);
        if (c.packet)
            unpack_glyph(packet + g.size, static_cast<long>(c.packet_length) - g.size, data, w, h, packet[0]);
        len = need - s;
    }
    unsigned char empty[2 + small_metrics] = {compressed_row_end, 0};
    if (h == 0 || w == 0 || len == 0) {
        w = h = 1;
        stride = 2;
        len = 2;
        if (compressed)
            data = empty;
    }

    if (s) {
        unsigned char* metrics = data + len;
        metrics[0] = static_cast<unsigned char>(w);
        metrics[1] = static_cast<unsigned char>(h);
        metrics[2] = static_cast<unsigned char>(g.hoff + 128);
        metrics[3] = static_cast<unsigned char>(g.voff + 128);
        metrics[4] = static_cast<unsigned char>(c.pixel_width);
    } else {
        raw_char_out('[');
    }
    raw_char_out('<');
    const long b = (w + 7) / 8;   // bytes of a row as sent
    if (compressed) {
        hex_out(data, len + s);
    } else if (b * h > hex_string_limit) {
        hex_rows(data, h, b, stride);
    } else if (stride == b) {
        hex_out(data, h * b + s);
    } else {
        for (int row = 0; row < h; ++row)
            hex_out(data + row * stride, b);
        hex_out(data + len, s);
    }
    raw_char_out('>');
    if (!s) {
        num_out(w);
        num_out(h);
        num_out(g.hoff + 128);
        num_out(g.voff + 128);
        num_out(c.pixel_width);
    }
    if (code == download_state.last_code + 1) {
        cmd_out("I");
    } else {
        num_out(code);
        cmd_out("D");
    }
    download_state.last_code = code;
}

void download_font(FontDesc& font, const CharSet& codes, int n)
{
    download_state.last_code = -5;
    font.ps_font_number = static_cast<uint16_t>(n);
    char name[4] = "/";
    make_ps_font_name(name + 1, n);
    if (font.resident) {
        download_resident(font, codes, name);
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
    cmd_out(name);
    num_out(count);
    num_out(highest + 1);
    if (font.dpi != font.loaded_dpi) {
        num_out(font.dpi);
        num_out(font.loaded_dpi);
        if (!font.already_scaled)
            rescale_widths(font);
        cmd_out("dfs");
    } else {
        cmd_out("df");
    }
    for (int code = 0; code < 256; ++code) {
        CharDesc& c = font.chars[code];
        bool used = codes.contains(code);
        if (used)
            download_char(c, code);
        set_exists(c, used);
    }
    cmd_out("E");
}
