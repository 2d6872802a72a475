// Assembles DVI files for tests, command by command.
//
//   DviWriter dvi;
//   dvi.preamble().bop(1).fnt_def(0, "cmr10", 10 << 16).fnt(0).set("Hi").eop()
//      .bop(2).special("header=x.pro").eop().postamble();
//   TempDir dir; auto path = dir.write("doc.dvi", dvi.bytes());
//
// Each method appends one command in its shortest form unless a byte count
// is given; raw() and the u8..u32 writers append anything at all, so that
// malformed files are as easy to make as good ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The values TeX writes: DVI units are scaled points.
constexpr int32_t tex_num = 25400000;
constexpr int32_t tex_den = 473628672;

class DviWriter {
public:
    // Raw bytes, big-endian numbers.
    DviWriter& raw(std::initializer_list<int> bytes);
    DviWriter& raw(const std::string& bytes);
    DviWriter& u8(uint32_t v);
    DviWriter& u16(uint32_t v);
    DviWriter& u24(uint32_t v);
    DviWriter& u32(uint32_t v);
    // An opcode followed by a value in `bytes` bytes.
    DviWriter& op(int opcode, int32_t value, int bytes);

    DviWriter& preamble(int32_t num = tex_num, int32_t den = tex_den, int32_t mag = 1000,
                        const std::string& comment = " quill test", int id = 2);

    // bop with \count0 (and \count1..\count9 zero) and the back pointer to
    // the previous bop (-1 for the first).
    DviWriter& bop(int32_t count0);
    DviWriter& eop();
    // An empty page, or one holding the given commands (raw bytes).
    DviWriter& page(int32_t count0, const std::string& body = "");

    // Characters: codes below 128 as set_char, others as set1.
    DviWriter& set(int code);
    DviWriter& set(const std::string& text);
    DviWriter& put(int code);   // put1
    DviWriter& set_rule(int32_t height, int32_t width);
    DviWriter& put_rule(int32_t height, int32_t width);
    DviWriter& nop();
    DviWriter& push();
    DviWriter& pop();
    // Movements; bytes 0 picks the shortest form. The *0 forms reuse the
    // amount.
    DviWriter& right(int32_t v, int bytes = 0);
    DviWriter& w(int32_t v, int bytes = 0);
    DviWriter& x(int32_t v, int bytes = 0);
    DviWriter& down(int32_t v, int bytes = 0);
    DviWriter& y(int32_t v, int bytes = 0);
    DviWriter& z(int32_t v, int bytes = 0);
    DviWriter& w0();
    DviWriter& x0();
    DviWriter& y0();
    DviWriter& z0();
    // Font selection: fnt_num for 0..63, else fnt1..fnt4.
    DviWriter& fnt(int32_t number, int bytes = 0);
    // A font definition, remembered for the postamble; bytes 0 picks the
    // shortest number field. Design size 0 means the scaled size.
    DviWriter& fnt_def(int32_t number, const std::string& name, int32_t scaled_size,
                       int32_t design_size = 0, uint32_t checksum = 0,
                       const std::string& area = "", int bytes = 0);
    // A special; bytes 0 picks the shortest length field.
    DviWriter& special(const std::string& text, int bytes = 0);

    // post with the font definitions again, post_post and the 223 padding.
    DviWriter& postamble();

    const std::string& bytes() const { return data_; }
    long position() const { return static_cast<long>(data_.size()); }
    // Positions just after the bop bytes of the pages, in order.
    const std::vector<long>& bop_positions() const { return bops_; }

private:
    std::string data_;
    std::string font_defs_;
    std::vector<long> bops_;
    long last_bop_ = -1;
    int32_t num_ = tex_num, den_ = tex_den, mag_ = 1000;
    int depth_ = 0, max_depth_ = 0;
    int pages_ = 0;
    DviWriter& movement(int one_byte_opcode, int32_t v, int bytes);
};

// The number of bytes that holds v as a signed value.
int signed_bytes(int32_t v);

// A whole document of one empty page.
std::string blank_page_dvi();
