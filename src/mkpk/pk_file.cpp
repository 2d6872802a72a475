/*
 * Turns glyphs and a font head into the bytes of a PK file. pk_char_packet packs the raster and
 * lets form_of pick the smallest of the short, extended and long packet forms whose fields hold
 * the glyph's numbers and packet length. It then writes the flag byte and the fields big-endian
 * through put. pk_file_bytes wraps the packets in the preamble and in a postamble padded to a
 * multiple of four bytes.
 */
#include "mkpk/pk_file.h"

#include <cmath>

#include "fonts/pk_packing.h"

namespace {

enum PkOpcode { pk_post = 245, pk_no_op = 246, pk_pre = 247, pk_id = 89 };

// Writes the low `bytes` bytes of value, most significant first, so put(out, 0x123456, 3) appends
// 0x12, 0x34, 0x56. A negative field cast to uint32_t comes out in two's complement, so hoff -3 in
// one byte is 0xfd.
void put(std::string& out, uint32_t value, int bytes)
{
    while (bytes-- > 0)
        out += static_cast<char>(value >> (8 * bytes) & 0xff);
}

bool within(int64_t v, int64_t low, int64_t high)
{
    return v >= low && v <= high;
}

// The sizes of a packet form's fields: pl, cc, tfm, dx, and each of w, h,
// hoff and voff.
struct FormLayout {
    int flag_bits;   // the low three bits of the flag byte, before pl's high bits
    int length_bytes, code_bytes, tfm_bytes, dx_bytes, dimension_bytes;
    // The largest pl the form can express is its length bytes plus two high bits in the flag byte.
    // Those bits may reach 3 in the short form (flag_bits 0) but only 2 in the extended form,
    // since 4 + 3 = 7 marks the long form; hence 4·256−1 and 3·65536−1.
    int64_t largest_length;
};

constexpr FormLayout short_form{0, 1, 1, 3, 1, 1, 4 * 256 - 1};
constexpr FormLayout extended_form{4, 2, 1, 3, 2, 2, 3 * 65536 - 1};
constexpr FormLayout long_form{7, 4, 4, 4, 4, 4, INT32_MAX};

// The packet length pl counts from after the code.
int64_t packet_length(const FormLayout& form, size_t raster_bytes)
{
    // The long form adds a four-byte dy, so a short-form glyph with 10 raster bytes gives 3 + 1 +
    // 4 + 10 = 18, while the long form gives 28 + 10.
    const int fields = form.tfm_bytes + form.dx_bytes + 4 * form.dimension_bytes + (&form == &long_form ? 4 : 0);
    return fields + static_cast<int64_t>(raster_bytes);
}

const FormLayout& form_of(const PkGlyph& g, size_t raster_bytes)
{
    const bool tfm_fits = within(g.tfm_width, 0, 0xffffff);
    if (tfm_fits && within(g.width, 0, 255) && within(g.height, 0, 255) && within(g.hoff, -128, 127) &&
        within(g.voff, -128, 127) && within(g.dx, 0, 255) &&
        packet_length(short_form, raster_bytes) <= short_form.largest_length)
        return short_form;
    if (tfm_fits && within(g.width, 0, 65535) && within(g.height, 0, 65535) && within(g.hoff, -32768, 32767) &&
        within(g.voff, -32768, 32767) && within(g.dx, 0, 65535) &&
        packet_length(extended_form, raster_bytes) <= extended_form.largest_length)
        return extended_form;
    // Any field out of range, or a pl too large, falls through to the long form; the code itself
    // is not checked and gets one byte in the two smaller forms.
    return long_form;
}

} // namespace

std::string pk_char_packet(const PkGlyph& g)
{
    const PackedRaster raster = pack_pk_raster(g.pixels.data(), g.width, g.height);
    const FormLayout& form = form_of(g, raster.bytes.size());
    const bool is_long = &form == &long_form;
    const int64_t pl = packet_length(form, raster.bytes.size());
    // Short and extended forms keep pl's high bits in the flag byte.
    const int high_bits = is_long ? 0 : static_cast<int>(pl >> (8 * form.length_bytes));
    std::string out(1, static_cast<char>(raster.flag() | form.flag_bits | high_bits));
    // For example, a short-form pl of 300 puts high bits 1 into the flag byte, and put keeps only
    // the low length byte, 44.
    put(out, static_cast<uint32_t>(pl), form.length_bytes);
    put(out, static_cast<uint32_t>(g.code), form.code_bytes);
    put(out, static_cast<uint32_t>(g.tfm_width), form.tfm_bytes);
    if (is_long) {
        // The long form stores dx as 16.16 fixed-point pixels, so whole pixels are shifted left by
        // 16.
        put(out, static_cast<uint32_t>(g.dx) << 16, 4);
        put(out, 0, 4);   // dy
    } else {
        put(out, static_cast<uint32_t>(g.dx), form.dx_bytes);
    }
    for (int v : {g.width, g.height, g.hoff, g.voff})
        put(out, static_cast<uint32_t>(v), form.dimension_bytes);
    return out + raster.bytes;
}

std::string pk_file_bytes(const PkFontHead& head, const std::vector<PkGlyph>& glyphs)
{
    std::string packets;
    for (const PkGlyph& g : glyphs)
        packets += pk_char_packet(g);
    return pk_file_bytes(head, packets);
}

std::string pk_file_bytes(const PkFontHead& head, const std::string& packets)
{
    std::string out;
    put(out, pk_pre, 1);
    put(out, pk_id, 1);
    const std::string comment = head.comment.substr(0, 255);
    put(out, static_cast<uint32_t>(comment.size()), 1);
    out += comment;
    // Both resolutions are written as 16.16 fixed-point pixels per point, rounded, so 1.0 becomes
    // 65536.
    const auto per_point = static_cast<uint32_t>(std::lround(head.pixels_per_point * 65536));
    put(out, static_cast<uint32_t>(head.design_size), 4);
    put(out, head.checksum, 4);
    put(out, per_point, 4);   // hppp
    put(out, per_point, 4);   // vppp
    out += packets;
    put(out, pk_post, 1);
    // After the postamble, no-ops pad the file to a multiple of four bytes, so a 13-byte file gets
    // three.
    while (out.size() % 4)
        put(out, pk_no_op, 1);
    return out;
}
