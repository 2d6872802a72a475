/*
 * Reads a VF file into a font's descriptor: load_virtual_font opens it with open_vf, checks the
 * preamble against the descriptor's checksum and design size, then reads the font definitions,
 * linked into local_fonts in file order, and then the character packets, up to the postamble.
 * Every definition must come before every character: the first loop stops at the first byte below
 * 243, and the second stops at the first byte at or above it. Each packet is copied into the
 * raster pool behind a two-byte length, so the packet can be run later without the file.
 */
#include "fonts/virtual_font.h"
#include "config/config_part.h"
#include "fonts/font_part.h"

#include <cstdint>
#include <cstdio>

#include "config/path_search.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_definition.h"
#include "fonts/font_file_reader.h"
#include "fonts/raster_pool.h"
#include "base/scaling.h"

namespace {

enum VfCommand {
    vf_long_char = 242,
    vf_fnt_def1 = 243,   // .. 246: a font number of 1 .. 4 bytes
    vf_pre = 247,
    vf_post = 248,
};
constexpr int vf_id = 202;
constexpr int64_t longest_packet = 65533;   // its length and 2 bytes fit 16 bits
// How far the file's design size may be from the font's, in DVI units.
constexpr int64_t design_size_tolerance = 2;

void read_vf_preamble(FontFileReader& in, const DviInput& dvi, FontDesc& font)
{
    if (in.byte() != vf_pre)
        in.refuse("expected pre");
    if (in.byte() != vf_id)
        in.refuse("wrong id byte");
    in.skip(in.byte());   // comment
    uint32_t checksum = in.number(4);
    // Zero on either side counts as no checksum, so only two non-zero values that differ are
    // reported.
    if (checksum != 0 && font.checksum != 0 && checksum != static_cast<uint32_t>(font.checksum))
        report_error(format_text("Checksum mismatch in font %s", in.name.c_str()));
    // The file holds the design size as a fix_word; times alpha it is in DVI units, like
    // font.design_size. With a font design size of 1000, a file value of 1002 passes and 1003 is
    // reported.
    int64_t design = clamp_to_int32(in.quad() * dvi.alpha);
    if (design > font.design_size + design_size_tolerance || design < font.design_size - design_size_tolerance)
        report_error(format_text("Design size mismatch in font %s", in.name.c_str()));
}

// A font definition with a number of number_bytes bytes, appended at link.
FontMapEntry** read_local_font(FontPart& fonts, FontFileReader& in, FontDesc& font, int number_bytes, FontMapEntry** link)
{
    FontMapEntry* entry = allocate_record<FontMapEntry>();
    // The first byte unsigned; four bytes make a signed 32-bit number.
    entry->number = static_cast<int32_t>(in.number(number_bytes));
    int32_t checksum = in.quad();
    // Scaled by the virtual font's own size, so a local font grows with the virtual font that uses
    // it.
    int32_t scaled_size = scale_fix_word(in.quad(), font.scaled_size);
    int32_t design_size = clamp_to_int32(in.quad() * fonts.dvi_input->alpha);
    int area_length = in.byte();
    int name_length = in.byte();
    // Each length is a single byte, so each string holds at most 255 characters; read fills the
    // buffers in place.
    std::string area(static_cast<size_t>(area_length), '\0');
    std::string name(static_cast<size_t>(name_length), '\0');
    in.read(reinterpret_cast<unsigned char*>(area.data()), area_length);
    in.read(reinterpret_cast<unsigned char*>(name.data()), name_length);
    entry->font = font_of_definition(fonts, checksum, scaled_size, design_size, area, name);
    *link = entry;
    return &entry->next;
}

// One character packet whose first byte (below 243) has been read.
void read_character(FontPart& fonts, FontFileReader& in, FontDesc& font, int first)
{
    int64_t length;
    int32_t code;
    int32_t tfm;
    // The long form gives the length, the code and the width as four-byte numbers after the
    // command byte.
    if (first == vf_long_char) {
        length = in.quad();
        if (length < 0)
            in.refuse("negative length packet");
        if (length > longest_packet)
            in.refuse("packet too long");
        code = in.quad();
        // The code indexes font.chars, which is why only 0 to 255 pass; the short form's single
        // byte cannot go beyond that.
        if (code < 0 || code > 255)
            in.refuse("character code out of range");
        tfm = in.quad();
    } else {
        // In the short form the command byte is itself the packet length, 0 to 241.
        length = first;
        code = in.byte();
        tfm = static_cast<int32_t>(in.number(3));
    }
    // A second packet for the same code overwrites the fields that the first one set.
    CharDesc& c = font.chars[code];
    c.tfm_width = scale_fix_word(tfm, font.scaled_size);
    c.pixel_width = pixels_of_width(c.tfm_width, fonts.dvi_input->conv);
    c.flags = char_exists;
    unsigned char* packet = take_vf_raster(fonts, static_cast<long>(length + 2));
    // The length goes in high byte first: a packet of 300 bytes starts with 1 and 44.
    packet[0] = static_cast<unsigned char>(length >> 8);
    packet[1] = static_cast<unsigned char>(length & 255);
    in.read(packet + 2, static_cast<long>(length));
    c.packet = packet;
    c.packet_length = static_cast<uint32_t>(length + 2);
}

} // namespace

FileHandle open_vf(PathSearch& search, const FontDesc& font, std::string& file_name)
{
    // An empty area (its first byte zero) means the font names no directory, so the VF path is
    // searched.
    const char* path = *font.area ? font.area : settings.vf_path;
    file_name = format_text("%s.vf", font.name);
    return search_open(search, path, file_name.c_str(), "rb");
}

int load_virtual_font(FontPart& fonts, FontDesc& font)
{
    std::string file_name;
    FileHandle file = open_vf(fonts.config->path_search, font, file_name);
    // No file is not an error, and the descriptor is left as it was, so the caller can go on to
    // another source.
    if (!file)
        return 0;
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Loading virtual font %s at %.1fpt\n", file_name.c_str(),
                     font.scaled_size / (fonts.dvi_input->alpha * 1048576));
    // Cleared only once a file is found; every code that the file does not define then stays all
    // zero.
    for (CharDesc& c : font.chars)
        c = CharDesc{};
    FontFileReader in{*file, "VF", file_name};
    read_vf_preamble(in, *fonts.dvi_input, font);

    int command = in.byte();
    FontMapEntry** link = &font.local_fonts;
    while (command >= vf_fnt_def1) {
        // Any byte above 246 is refused here, the postamble's 248 included, so a file that goes
        // straight from its definitions to its postamble fails with this reason.
        if (command > vf_fnt_def1 + 3)
            in.refuse("unexpected command in preamble");
        link = read_local_font(fonts, in, font, command - vf_fnt_def1 + 1, link);
        command = in.byte();
    }
    while (command < vf_fnt_def1) {
        read_character(fonts, in, font, command);
        command = in.byte();
    }
    // A definition byte (243 to 246) after the characters also ends the second loop and fails
    // here.
    if (command != vf_post)
        in.refuse("missing postamble");
    // Set only once the postamble has been read.
    font.load_state = load_virtual;
    return 1;
}
