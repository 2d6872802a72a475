/*
 * Builds PK font files for tests. Glyph holds a bitmap, and pack_raster passes it to the program's
 * own packer. PkWriter keeps characters and raw commands in the order they were given. bytes()
 * writes the preamble, then each item (characters through form_of and packet), then the postamble,
 * and cuts the result at cut_at. The malformation fields of PkChar override what packet would
 * write.
 */
#include "support/pk_writer.h"

#include <algorithm>

#include "support/big_endian.h"

Glyph::Glyph(int w, int h, bool black)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, black ? 1 : 0)
{
}

Glyph::Glyph(std::initializer_list<std::string> rows)
{
    height = static_cast<int>(rows.size());
    // The width is the longest row; shorter rows stay white on the right.
    for (const std::string& row : rows)
        width = std::max(width, static_cast<int>(row.size()));
    pixels.assign(static_cast<size_t>(width) * height, 0);
    int y = 0;
    for (const std::string& row : rows) {
        for (size_t x = 0; x < row.size(); ++x)
            set(static_cast<int>(x), y, row[x] == '#');
        ++y;
    }
}

std::string Glyph::picture() const
{
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += at(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

Glyph glyph_of_raster(const unsigned char* raster, int w, int h)
{
    Glyph g(w, h);
    // Rows are padded to whole 16-bit words: a 17-pixel row takes 2 words, 4 bytes.
    int stride = 2 * ((w + 15) / 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.set(x, y, (raster[y * stride + x / 8] >> (7 - x % 8)) & 1);
    return g;
}

PackedRaster pack_raster(const Glyph& glyph, PkRaster encoding, int dyn_f, bool repeats)
{
    return pack_pk_raster(glyph.pixels.data(), glyph.width, glyph.height, encoding, dyn_f, repeats);
}

PkForm PkWriter::form_of(const PkChar& c)
{
    if (c.form != PkForm::automatic)
        return c.form;
    auto within = [](int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; };
    const Glyph& g = c.glyph;
    // The raster size counts toward the packet length, so it is taken from the raster given in its
    // place when there is one.
    size_t raster = c.raster ? c.raster->size() : pack_raster(g, c.encoding, c.dyn_f, c.repeats).bytes.size();
    // The smallest form whose fields fit wins; the short form's length after the code is raster +
    // 8, and it must fit a byte plus two flag bits, so below 1024.
    if (within(g.width, 0, 255) && within(g.height, 0, 255) && within(c.hoff, -128, 127) &&
        within(c.voff, -128, 127) && within(c.dx, 0, 255) && within(c.tfm_width, 0, 0xffffff) &&
        raster + 8 < 1024)
        return PkForm::short_form;
    // The extended length is raster + 13 and must stay below 3 * 65536, because a high part of 3
    // would make the flag's low bits 7, the long-form mark.
    if (within(g.width, 0, 65535) && within(g.height, 0, 65535) && within(c.hoff, -32768, 32767) &&
        within(c.voff, -32768, 32767) && within(c.dx, 0, 65535) && within(c.tfm_width, 0, 0xffffff) &&
        raster + 13 < 3 * 65536)
        return PkForm::extended;
    return PkForm::long_form;
}

PkWriter& PkWriter::character(const PkChar& c)
{
    items_.emplace_back(c);
    return *this;
}

PkWriter& PkWriter::special(const std::string& text, int length_bytes)
{
    // Opcodes 240 to 243 carry a length of 1 to 4 bytes, so 239 + length_bytes picks one.
    std::string bytes(1, static_cast<char>(239 + length_bytes));
    put_big_endian(bytes, static_cast<uint32_t>(text.size()), length_bytes);
    return raw(bytes + text);
}

PkWriter& PkWriter::numspecial(int32_t value)
{
    std::string bytes(1, static_cast<char>(244));
    put_big_endian(bytes, static_cast<uint32_t>(value), 4);
    return raw(bytes);
}

PkWriter& PkWriter::no_op()
{
    return raw(std::string(1, static_cast<char>(246)));
}

PkWriter& PkWriter::raw(const std::string& bytes)
{
    items_.emplace_back(bytes);
    return *this;
}

namespace {

// Field sizes of the three packet forms.
struct FormLayout {
    int length_bytes, code_bytes, tfm_bytes, dx_bytes, dimension_bytes;
};

std::string packet(const PkChar& c, PkForm form)
{
    const bool long_form = form == PkForm::long_form;
    // Byte counts of the length, code, TFM width, escapement and each of the four dimensions, as
    // in FormLayout.
    const FormLayout layout = long_form                    ? FormLayout{4, 4, 4, 4, 4}
                              : form == PkForm::extended ? FormLayout{2, 1, 3, 2, 2}
                                                         : FormLayout{1, 1, 3, 1, 1};
    PackedRaster packed = pack_raster(c.glyph, c.encoding, c.dyn_f, c.repeats);
    std::string raster = c.raster ? *c.raster : packed.bytes;
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    std::string fields;   // from the code on
    // Only the long form writes written_code; the other forms always write code.
    put_big_endian(fields, u(long_form ? c.written_code.value_or(c.code) : c.code), layout.code_bytes);
    put_big_endian(fields, u(c.tfm_width), layout.tfm_bytes);
    if (long_form) {
        // The long-form escapement is 16.16 fixed point: dx 4 is written as 0x40000 unless
        // dx_fixed is given.
        put_big_endian(fields, c.dx_fixed ? u(*c.dx_fixed) : u(c.dx) << 16, 4);
        put_big_endian(fields, 0, 4);   // dy
    } else {
        put_big_endian(fields, u(c.dx), layout.dx_bytes);
    }
    const auto [width, height] = c.size_written.value_or(std::pair{c.glyph.width, c.glyph.height});
    for (int32_t v : {width, height, c.hoff, c.voff})
        put_big_endian(fields, u(v), layout.dimension_bytes);
    // The length counts from after the code.
    int64_t pl = static_cast<int64_t>(fields.size() - layout.code_bytes + raster.size()) + c.length_change;
    // The low three flag bits give the form: 7 for long, 4 plus bits 16 and 17 of the length for
    // extended, bits 8 and 9 for short; they are combined with the packing's flag bits.
    int flag = packed.flag() | (long_form ? 7 : form == PkForm::extended ? 4 + ((pl >> 16) & 3) : (pl >> 8) & 3);
    std::string out(1, static_cast<char>(c.flag.value_or(flag)));
    // Only the low length_bytes bytes of pl are written; its higher bits went into the flag.
    put_big_endian(out, static_cast<uint32_t>(pl), layout.length_bytes);
    return out + fields + raster;
}

} // namespace

std::string PkWriter::bytes() const
{
    std::string out;
    // The preamble: pre, id, the comment's length and text, then the four 32-bit words.
    put_big_endian(out, static_cast<uint32_t>(pre), 1);
    put_big_endian(out, static_cast<uint32_t>(id), 1);
    put_big_endian(out, static_cast<uint32_t>(comment.size()), 1);
    out += comment;
    for (int32_t v : {design_size, static_cast<int32_t>(checksum), hppp, vppp})
        put_big_endian(out, static_cast<uint32_t>(v), 4);
    for (const auto& item : items_) {
        if (const PkChar* c = std::get_if<PkChar>(&item))
            out += packet(*c, form_of(*c));
        else
            out += std::get<std::string>(item);
    }
    // post, then no_op bytes until the length is a multiple of 4.
    if (post) {
        out += static_cast<char>(245);
        while (out.size() % 4)
            out += static_cast<char>(246);
    }
    // With cut_at at npos the whole file is kept; a smaller cut_at truncates the finished file,
    // postamble included.
    return out.substr(0, cut_at);
}
