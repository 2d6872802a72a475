/*
 * Reads a PK font into a FontDesc. It first checks the preamble's design size and checksum against
 * the font's, then walks the command stream up to post, keeping each character packet (its flag
 * byte plus the stored bytes) in the raster pool. load_font resets every character, asks open_pk
 * for a stream through the shared PkState, and falls back to TFM widths when none is found. It
 * takes the opened file out of PkState and clears the stream when reading ends. Zero escapements
 * are replaced from TFM widths and counted, and the explanation is given once per run.
 */
#include "fonts/pk_font.h"
#include "config/config_part.h"

#include <cstdint>
#include <cstdio>

#include "base/diagnostics.h"
#include "base/scaling.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_file_reader.h"
#include "fonts/glyph_packet.h"
#include "fonts/raster_pool.h"
#include "fonts/tfm.h"
#include "fonts/font_part.h"


namespace {

enum PkCommand {
    pk_special1 = 240,   // .. 243: a special of 1 .. 4 length bytes
    pk_numspecial = 244,
    pk_post = 245,
    pk_no_op = 246,
    pk_pre = 247,
};
constexpr int pk_id = 89;

// What a character packet says before its dimension fields.
struct PacketHead {
    int code;
    int64_t length;       // bytes of the stored packet
    int32_t tfm;          // fix_word
    int32_t pixel_width;
    bool big;             // extended and long forms carry metrics beyond a byte
};

// The low three bits of flag choose the form: 0..3 short (length from flag's low two bits and one
// byte), 4..6 extended (two-byte fields), 7 long (four-byte fields).
PacketHead read_packet_head(FontFileReader& in, int flag)
{
    PacketHead head;
    int form = flag & 7;
    if (form < 4) {
        // Example: flag 0x02 followed by byte 10 gives pl = 2 × 256 + 10 = 522.
        int64_t pl = (flag & 3) * 256 + in.byte();
        head.code = in.byte();
        head.tfm = static_cast<int32_t>(in.number(3));
        head.pixel_width = in.byte();
        head.length = pl - 3;
        head.big = false;
    } else if (form < 7) {
        int64_t pl = (flag & 3) * 65536 + in.number(2);
        head.code = in.byte();
        head.tfm = static_cast<int32_t>(in.number(3));
        // The extended form's escapement is a signed 16-bit number.
        head.pixel_width = static_cast<int16_t>(in.number(2));
        head.length = pl - 4;
        head.big = true;
    } else {
        int64_t pl = in.quad();
        int32_t code = in.quad();
        head.tfm = in.quad();
        // 16.16 fixed point, rounded to the nearest pixel.
        head.pixel_width = static_cast<int32_t>((int64_t{in.quad()} + 32768) >> 16);
        in.skip(4);   // dy
        if (code < 0 || code > 255)
            in.refuse("character code out of range");
        head.code = code;
        head.length = pl - 11;
        head.big = true;
    }
    return head;
}

struct LoadCounts {
    int highest = -1;     // highest code stored
    int repaired = 0;     // characters given an escapement from their TFM width
};

// Fills font.chars[code]; a later packet with the same code overwrites the widths and packet set
// here.
void read_character(FontPart& fonts, FontFileReader& in, FontDesc& font, int flag, LoadCounts& counts)
{
    PacketHead head = read_packet_head(in, flag);
    CharDesc& c = font.chars[head.code];
    c.tfm_width = scale_fix_word(head.tfm, font.scaled_size);
    int32_t pixel_width = head.pixel_width;
    // A font whose escapements are all 0 was made without its TFM widths:
    // take them from the TFM widths instead.
    if (pixel_width == 0 && c.tfm_width != 0) {
        // The repair counts only when the TFM width converts to a nonzero pixel count.
        if (int k = pixels_of_width(c.tfm_width, fonts.dvi_input->conv); k != 0) {
            pixel_width = k;
            ++counts.repaired;
        }
    }
    c.pixel_width = static_cast<int16_t>(pixel_width);
    // The small download form holds the escapement in one byte.
    bool big = head.big || settings.disable_string_trick || font.dpi != font.loaded_dpi ||
               pixel_width < 0 || pixel_width > 255;
    // Only char_big is replaced; other flags such as char_exists are kept.
    c.flags = static_cast<uint8_t>((c.flags & ~char_big) | (big ? char_big : 0));

    // The stored packet must at least hold the flag and dimension fields.
    if (head.length < glyph_header_size(flag))
        in.refuse("packet length too small");
    if (settings.conserve_memory && !(c.flags & char_exists)) {
        // The flag byte was already read, so length − 1 bytes remain.
        in.skip(head.length - 1);   // not used in the document
        return;
    }
    unsigned char* packet = take_raster(fonts, static_cast<long>(head.length));
    // The stored packet is the flag byte followed by the length − 1 bytes read from the file.
    packet[0] = static_cast<unsigned char>(flag);
    in.read(packet + 1, static_cast<long>(head.length - 1));
    const GlyphHeader g = glyph_header(packet);
    // The product is taken in 64 bits so that 65535 × 65535 cannot overflow. Returning here leaves
    // the character with widths but no packet, and its code does not raise highest.
    if (int64_t{g.width} * g.height > max_glyph_pixels) {
        report_error(format_text("Character %d of %s is %d x %d pixels, more than a printer can image; it will be "
                                 "left blank.",
                                 head.code, fonts.pk_state.name.c_str(), g.width, g.height));
        return;
    }
    if (head.code > counts.highest)
        counts.highest = head.code;
    c.packet = packet;
    c.packet_length = static_cast<uint32_t>(head.length);
}

// Reads commands and packets up to post.
void read_packets(FontPart& fonts, FontFileReader& in, FontDesc& font, LoadCounts& counts)
{
    // The loop ends only on post or on a refusal. Every byte below 240 is a character flag.
    for (;;) {
        int flag = in.byte();
        if (flag < pk_special1) {
            read_character(fonts, in, font, flag, counts);
            continue;
        }
        switch (flag) {
        // The fourth special form carries a four-byte length. The first three carry 1 to 3 length
        // bytes, read by number.
        case pk_special1 + 3:
            in.skip(in.quad());
            break;
        case pk_special1:
        case pk_special1 + 1:
        case pk_special1 + 2:
            in.skip(in.number(flag - pk_special1 + 1));
            break;
        case pk_numspecial:
            in.skip(4);
            break;
        case pk_post:
            return;
        case pk_no_op:
            break;
        // Opcodes 248..255, and pre inside the body, end the run.
        default:
            in.refuse("! unexpected command");
        }
    }
}

void read_pk_preamble(FontPart& fonts, FontFileReader& in, FontDesc& font)
{
    if (in.byte() != pk_pre)
        in.refuse("expected pre");
    if (in.byte() != pk_id)
        in.refuse("wrong id byte");
    in.skip(in.byte());   // comment
    // The design size is scaled by alpha and clamped. A mismatch beyond the tolerance only warns.
    int64_t design = clamp_to_int32(in.quad() * fonts.dvi_input->alpha);
    int64_t tolerance = fonts.dvi_input->font_size_tolerance;
    if (design > font.design_size + tolerance || design < font.design_size - tolerance)
        report_error(format_text("Design size mismatch in font %s", fonts.pk_state.name.c_str()));
    uint32_t checksum = in.number(4);
    // A checksum of 0 on either side skips the comparison.
    if (checksum != 0 && font.checksum != 0 && checksum != static_cast<uint32_t>(font.checksum))
        report_error(format_text("Checksum mismatch in font %s", fonts.pk_state.name.c_str()));
    in.skip(8);   // hppp, vppp
}

void explain_repairs(FontPart& fonts, const FontDesc& font, int repaired)
{
    // The first line is given for each font, and the rest only once per run.
    report_error(format_text("Font %s at %d dpi has most likely been made improperly;", font.name, font.dpi));
    if (fonts.pk_state.repair_explained)
        return;
    fonts.pk_state.repair_explained = true;
    report_error(format_text("%d characters have 0 escapements but non-trivial TFM widths.", repaired));
    report_error("I'm stumbling along as best I can, but I recommend regenerating");
    report_error("these fonts; the problem is probably that they are non-CM fonts");
    report_error("(such as circle10 or line10) created with a MF with the CM base");
    report_error("preloaded .");
}

} // namespace

void load_font(FontPart& fonts, FontDesc& font)
{
    // After a glyph-marking pass only the marks of the characters used are kept.
    const uint8_t kept = font.load_state == load_glyphs_marked ? char_exists : 0;
    for (CharDesc& c : font.chars) {
        c.tfm_width = 0;
        c.packet = nullptr;
        c.packet_length = 0;
        c.pixel_width = 0;
        c.flags &= kept;
    }
    // All 256 codes are addressable while loading; afterwards max_chars is cut to the highest
    // stored code + 1.
    font.max_chars = 256;
    if (!open_pk(fonts, font)) {
        // load_state is not set to loaded on this path.
        load_tfm(fonts.config->path_search, *fonts.dvi_input, font);
        return;
    }
    // Closed when loading ends, also by a fatal error.
    FileHandle own_file = std::move(fonts.pk_state.file);
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Loading pk font %s at %.1fpt\n", fonts.pk_state.name.c_str(),
                     font.scaled_size / (fonts.dvi_input->alpha * 1048576));
    FontFileReader in{*fonts.pk_state.stream, "PK", fonts.pk_state.name};
    read_pk_preamble(fonts, in, font);
    LoadCounts counts;
    read_packets(fonts, in, font, counts);
    // A library stream has no file here, so nothing is closed for it.
    if (own_file)
        file_close(own_file);
    // Cleared so that no later load reads this font's stream.
    fonts.pk_state.stream = nullptr;
    fonts.pk_state.library_stream = false;
    font.load_state = load_loaded;
    // Example: highest code 127 gives 128; with no packet stored it is 1.
    font.max_chars = static_cast<uint16_t>(counts.highest < 0 ? 1 : counts.highest + 1);
    if (counts.repaired)
        explain_repairs(fonts, font, counts.repaired);
}
