/*
 * Builds a VF file in memory. font_def and character append definitions and packets to a private
 * body in call order, and raw appends any bytes unchanged. bytes() wraps the body in the preamble
 * fields and optional post padding, then cuts the result at cut_at. character relies on form_of
 * for the short-or-long choice, so the header it writes always matches the form a test can query.
 */
#include "support/vf_writer.h"

#include "support/big_endian.h"
#include "support/dvi_writer.h"

VfWriter& VfWriter::font_def(const VfFontDef& def)
{
    // The layout of a DVI font definition, with fix_words for the sizes.
    body_ += DviWriter()
                 .fnt_def(def.number, def.name, def.scaled_size, def.design_size, def.checksum, def.area, def.bytes)
                 .bytes();
    return *this;
}

VfForm VfWriter::form_of(const VfChar& c)
{
    if (c.form != VfForm::automatic)
        return c.form;
    // written_length replaces the real packet size in the header and also decides the form, so a
    // test can declare a length that disagrees with the commands; for example, 300 command bytes
    // give 300, past 241, so the long form.
    int64_t length = c.written_length ? *c.written_length : static_cast<int64_t>(c.commands.size());
    // Any one field out of range forces the long form: code 256, width 2^24 or a negative length
    // each do, even when the others would fit.
    bool fits = length >= 0 && length < 242 && c.code >= 0 && c.code <= 255 && c.tfm_width >= 0 &&
                c.tfm_width < (1 << 24);
    return fits ? VfForm::short_form : VfForm::long_form;
}

VfWriter& VfWriter::character(const VfChar& c)
{
    int64_t length = c.written_length ? *c.written_length : static_cast<int64_t>(c.commands.size());
    if (form_of(c) == VfForm::short_form) {
        put_big_endian(body_, static_cast<uint32_t>(length), 1);
        put_big_endian(body_, static_cast<uint32_t>(c.code), 1);
        put_big_endian(body_, static_cast<uint32_t>(c.tfm_width), 3);
    } else {
        // 242 marks a long packet, followed by length, code and width in four bytes each; a short
        // packet starts directly with its one-byte length, which is why short lengths stop at 241.
        body_ += static_cast<char>(242);
        put_big_endian(body_, static_cast<uint32_t>(length), 4);
        put_big_endian(body_, static_cast<uint32_t>(c.code), 4);
        put_big_endian(body_, static_cast<uint32_t>(c.tfm_width), 4);
    }
    body_ += c.commands;
    return *this;
}

VfWriter& VfWriter::raw(const std::string& bytes)
{
    body_ += bytes;
    return *this;
}

std::string VfWriter::bytes() const
{
    std::string out;
    put_big_endian(out, static_cast<uint32_t>(pre), 1);
    put_big_endian(out, static_cast<uint32_t>(id), 1);
    put_big_endian(out, static_cast<uint32_t>(comment.size()), 1);
    out += comment;
    put_big_endian(out, checksum, 4);
    put_big_endian(out, static_cast<uint32_t>(design_size), 4);
    out += body_;
    if (post) {
        // post, then more of it up to a multiple of four bytes.
        do
            out += static_cast<char>(248);
        while (out.size() % 4);
    }
    // cut_at defaults to npos, so only a smaller value truncates; it applies after the padding, so
    // a cut can fall in the preamble, the body or the post bytes.
    if (cut_at < out.size())
        out.resize(cut_at);
    return out;
}
