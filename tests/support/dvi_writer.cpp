/*
 * Builds DVI byte streams in memory for tests: each method appends to data_ and returns the writer
 * so calls chain. preamble() records num, den and mag, bop() keeps the back-pointer chain and the
 * page count, push() and pop() track the deepest stack level, and fnt_def() collects each distinct
 * definition. postamble() writes all of that state, so it belongs last, after every page.
 */
#include "support/dvi_writer.h"

#include "support/big_endian.h"

// Picks the smallest two's-complement width: 127 needs 1 byte, 128 and -129 need 2, 40000 needs 3,
// and anything outside ±2^23 needs 4.
int signed_bytes(int32_t v)
{
    if (v >= -128 && v <= 127)
        return 1;
    if (v >= -32768 && v <= 32767)
        return 2;
    if (v >= -8388608 && v <= 8388607)
        return 3;
    return 4;
}

namespace {

int unsigned_bytes(uint32_t v)
{
    // A negative int32_t cast to uint32_t is at least 2^31, so it always takes 4 bytes here.
    return v <= 0xff ? 1 : v <= 0xffff ? 2 : v <= 0xffffff ? 3 : 4;
}

} // namespace

DviWriter& DviWriter::raw(std::initializer_list<int> bytes)
{
    // Masking keeps the low byte, so -1 and 255 both append 0xff.
    for (int b : bytes)
        data_ += static_cast<char>(b & 0xff);
    return *this;
}

DviWriter& DviWriter::raw(const std::string& bytes)
{
    data_ += bytes;
    return *this;
}

DviWriter& DviWriter::u8(uint32_t v) { put_big_endian(data_, v, 1); return *this; }
DviWriter& DviWriter::u16(uint32_t v) { put_big_endian(data_, v, 2); return *this; }
DviWriter& DviWriter::u24(uint32_t v) { put_big_endian(data_, v, 3); return *this; }
DviWriter& DviWriter::u32(uint32_t v) { put_big_endian(data_, v, 4); return *this; }

DviWriter& DviWriter::op(int opcode, int32_t value, int bytes)
{
    u8(opcode);
    put_big_endian(data_, static_cast<uint32_t>(value), bytes);
    return *this;
}

DviWriter& DviWriter::preamble(int32_t num, int32_t den, int32_t mag, const std::string& comment, int id)
{
    num_ = num;
    den_ = den;
    mag_ = mag;
    // num, den and mag are kept because post repeats them; the comment's length takes one byte.
    u8(247).u8(id).u32(num).u32(den).u32(mag).u8(comment.size());
    return raw(comment);
}

DviWriter& DviWriter::bop(int32_t count0)
{
    // here is the offset of the 139 byte itself, which the next bop and post point back to, while
    // bops_ gets the offset just after it. The first page writes last_bop_ of -1. Depth restarts
    // at 0 on each page, but max_depth_ spans the file.
    long here = position();
    u8(139);
    bops_.push_back(position());
    u32(count0);
    for (int i = 1; i < 10; ++i)
        u32(0);
    u32(static_cast<uint32_t>(last_bop_));
    last_bop_ = here;
    ++pages_;
    depth_ = 0;
    return *this;
}

DviWriter& DviWriter::eop() { return u8(140); }

DviWriter& DviWriter::page(int32_t count0, const std::string& body)
{
    return bop(count0).raw(body).eop();
}

DviWriter& DviWriter::set(int code)
{
    // Codes 0..127 are one byte; 200 becomes 128 followed by 200.
    return code < 128 ? u8(code) : u8(128).u8(code);
}

DviWriter& DviWriter::set(const std::string& text)
{
    for (unsigned char c : text)
        set(c);
    return *this;
}

DviWriter& DviWriter::put(int code) { return u8(133).u8(code); }
DviWriter& DviWriter::set_rule(int32_t height, int32_t width) { return u8(132).u32(height).u32(width); }
DviWriter& DviWriter::put_rule(int32_t height, int32_t width) { return u8(137).u32(height).u32(width); }
DviWriter& DviWriter::nop() { return u8(138); }

DviWriter& DviWriter::push()
{
    if (++depth_ > max_depth_)
        max_depth_ = depth_;
    return u8(141);
}

DviWriter& DviWriter::pop()
{
    --depth_;
    return u8(142);
}

DviWriter& DviWriter::movement(int one_byte_opcode, int32_t v, int bytes)
{
    // The 1- to 4-byte forms have consecutive opcodes: right(-200) needs 2 bytes, so it writes 143
    // + 1 = 144 and then two value bytes.
    if (bytes == 0)
        bytes = signed_bytes(v);
    return op(one_byte_opcode + bytes - 1, v, bytes);
}

DviWriter& DviWriter::right(int32_t v, int bytes) { return movement(143, v, bytes); }
DviWriter& DviWriter::w(int32_t v, int bytes) { return movement(148, v, bytes); }
DviWriter& DviWriter::x(int32_t v, int bytes) { return movement(153, v, bytes); }
DviWriter& DviWriter::down(int32_t v, int bytes) { return movement(157, v, bytes); }
DviWriter& DviWriter::y(int32_t v, int bytes) { return movement(162, v, bytes); }
DviWriter& DviWriter::z(int32_t v, int bytes) { return movement(167, v, bytes); }
DviWriter& DviWriter::w0() { return u8(147); }
DviWriter& DviWriter::x0() { return u8(152); }
DviWriter& DviWriter::y0() { return u8(161); }
DviWriter& DviWriter::z0() { return u8(166); }

DviWriter& DviWriter::fnt(int32_t number, int bytes)
{
    // With bytes 0, fonts 0..63 use the one-byte form 171 + number; 300 needs 2 unsigned bytes, so
    // it becomes 236 followed by 0x01 0x2c.
    if (bytes == 0 && number >= 0 && number <= 63)
        return u8(171 + number);
    if (bytes == 0)
        bytes = unsigned_bytes(static_cast<uint32_t>(number));
    return op(235 + bytes - 1, number, bytes);
}

DviWriter& DviWriter::fnt_def(int32_t number, const std::string& name, int32_t scaled_size,
                              int32_t design_size, uint32_t checksum, const std::string& area, int bytes)
{
    if (bytes == 0)
        bytes = unsigned_bytes(static_cast<uint32_t>(number));
    std::string def;
    def += static_cast<char>(243 + bytes - 1);
    put_big_endian(def, static_cast<uint32_t>(number), bytes);
    put_big_endian(def, checksum, 4);
    put_big_endian(def, static_cast<uint32_t>(scaled_size), 4);
    put_big_endian(def, static_cast<uint32_t>(design_size ? design_size : scaled_size), 4);
    def += static_cast<char>(area.size());
    def += static_cast<char>(name.size());
    def += area + name;
    data_ += def;
    // An identical definition repeated on a later page is written into that page again but enters
    // font_defs_ only once, so post lists it once.
    if (font_defs_.find(def) == std::string::npos)
        font_defs_ += def;
    return *this;
}

DviWriter& DviWriter::special(const std::string& text, int bytes)
{
    if (bytes == 0)
        bytes = unsigned_bytes(static_cast<uint32_t>(text.size()));
    op(239 + bytes - 1, static_cast<int32_t>(text.size()), bytes);
    return raw(text);
}

DviWriter& DviWriter::postamble()
{
    long post = position();
    u8(248).u32(static_cast<uint32_t>(last_bop_)).u32(num_).u32(den_).u32(mag_);
    u32(0).u32(0).u16(max_depth_).u16(pages_);
    raw(font_defs_);
    u8(249).u32(post).u8(2);
    // Writes at least four 223 bytes, then enough to make the length a multiple of 4: at 102
    // bytes, 102 % 4 = 2 adds 2 more, 6 in all, ending at 108.
    int padding = 4 + (4 - data_.size() % 4) % 4;
    for (int i = 0; i < padding; ++i)
        u8(223);
    return *this;
}

std::string blank_page_dvi()
{
    return DviWriter().preamble().page(1).postamble().bytes();
}
