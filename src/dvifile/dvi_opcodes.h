// The command bytes of the DVI format, and the one table that says for
// every command byte what the command does and how its parameters are
// read. Every reader of page contents decodes through it: the page
// interpreter, the page scans before output, the page skipper and the walk
// between pages.
#pragma once

#include <array>
#include <cstdint>

#include "dvifile/dvi_input.h"

enum DviOpcode : int {
    op_set_char_0 = 0,      // 0..127 set that character
    op_set1 = 128,          // set2..set4 follow
    op_set_rule = 132,
    op_put1 = 133,          // put2..put4 follow
    op_put_rule = 137,
    op_nop = 138,
    op_bop = 139,
    op_eop = 140,
    op_push = 141,
    op_pop = 142,
    op_right1 = 143,
    op_w0 = 147,
    op_w1 = 148,
    op_x0 = 152,
    op_x1 = 153,
    op_down1 = 157,
    op_y0 = 161,
    op_y1 = 162,
    op_z0 = 166,
    op_z1 = 167,
    op_fnt_num_0 = 171,     // 171..234 select fonts 0..63
    op_fnt1 = 235,
    op_xxx1 = 239,
    op_fnt_def1 = 243,
    op_pre = 247,
    op_post = 248,
    op_post_post = 249,
};

constexpr int dvi_id_byte = 2;

// Bytes of a bop after its command byte: ten counts and the back pointer.
constexpr long bop_parameter_bytes = 44;
// The part of them after \count0.
constexpr long bop_rest_bytes = 40;

// What a command does, whichever of its forms (1 to 4 parameter bytes) it
// comes in.
enum class DviKind : unsigned char {
    set_char,       // 0..127: the command byte is the character code
    set,            // set1: the code in one byte follows; then advance
    put,            // put1: likewise, without advance
    set_rule,       // height and width, two signed 4-byte values; then advance
    put_rule,
    nop,
    eop,
    push,
    pop,
    right,          // a horizontal movement follows
    w0,             // move by w
    w,              // w := the value that follows; move by it
    x0,
    x,
    down,           // a vertical movement follows
    y0,
    y,
    z0,
    z,
    fnt_num,        // fonts 0..63: the number is the command byte - op_fnt_num_0
    fnt,            // the font number follows
    xxx,            // the special's length follows, then its text
    fnt_def,        // the font number follows, then the rest of the definition
    not_in_page,    // bop, pre, post, post_post, set2..4, put2..4, 250..255
};

// Four bytes, so that an entry is one load.
struct alignas(4) DviCommand {
    DviKind kind;
    // Parameter bytes after the command byte. For xxx only the length
    // field, for fnt_def only the number field: the rest is variable.
    unsigned char bytes;
    // The parameter is a two's complement value (movements, rules).
    // Otherwise it is unsigned, except that a 4-byte value (fnt4's number,
    // xxx4's length, fnt_def4's number) is signed in every command.
    bool signed_value;
};

constexpr std::array<DviCommand, 256> build_dvi_commands()
{
    std::array<DviCommand, 256> table{};
    for (auto& command : table)
        command = {DviKind::not_in_page, 0, false};
    for (int c = op_set_char_0; c < op_set1; ++c)
        table[c] = {DviKind::set_char, 0, false};
    table[op_set1] = {DviKind::set, 1, false};
    table[op_put1] = {DviKind::put, 1, false};
    table[op_set_rule] = {DviKind::set_rule, 8, true};
    table[op_put_rule] = {DviKind::put_rule, 8, true};
    table[op_nop] = {DviKind::nop, 0, false};
    table[op_eop] = {DviKind::eop, 0, false};
    table[op_push] = {DviKind::push, 0, false};
    table[op_pop] = {DviKind::pop, 0, false};
    table[op_w0] = {DviKind::w0, 0, false};
    table[op_x0] = {DviKind::x0, 0, false};
    table[op_y0] = {DviKind::y0, 0, false};
    table[op_z0] = {DviKind::z0, 0, false};
    for (int k = 0; k < 4; ++k) {
        auto bytes = static_cast<unsigned char>(k + 1);
        table[op_right1 + k] = {DviKind::right, bytes, true};
        table[op_w1 + k] = {DviKind::w, bytes, true};
        table[op_x1 + k] = {DviKind::x, bytes, true};
        table[op_down1 + k] = {DviKind::down, bytes, true};
        table[op_y1 + k] = {DviKind::y, bytes, true};
        table[op_z1 + k] = {DviKind::z, bytes, true};
        table[op_fnt1 + k] = {DviKind::fnt, bytes, false};
        table[op_xxx1 + k] = {DviKind::xxx, bytes, false};
        table[op_fnt_def1 + k] = {DviKind::fnt_def, bytes, false};
    }
    for (int c = op_fnt_num_0; c < op_fnt1; ++c)
        table[c] = {DviKind::fnt_num, 0, false};
    return table;
}

// The command of every command byte.
inline constexpr std::array<DviCommand, 256> dvi_commands = build_dvi_commands();

// The parameter of a command (1 to 4 bytes) that starts at `at`, where at
// least four bytes can be read: they are taken as one big-endian word, and
// the parameter is its first bytes, shifted down (with the sign for a
// signed value; a 4-byte one is the word itself either way).
inline int32_t parameter_in_word(const DviCommand& command, const unsigned char* at)
{
    const uint32_t word = uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
    const int shift = 32 - 8 * command.bytes;
    if (command.signed_value)
        return static_cast<int32_t>(word) >> shift;
    return static_cast<int32_t>(word >> shift);
}

// Reads the one parameter of a command that has one (set1, put1, the
// movements, fnt, the length of xxx, the number of fnt_def). Outside
// packets four bytes are most often in the buffer already.
inline int32_t dvi_parameter(DviInput& in, const DviCommand& command)
{
    const int bytes = command.bytes;
    if (!in.packet_pos && bytes > 0 && in.buffer_end - in.buffer_pos >= 4) {
        const unsigned char* at = in.buffer_pos;
        in.buffer_pos += bytes;
        return parameter_in_word(command, at);
    }
    return command.signed_value ? dvi_signed_value(in, bytes) : dvi_length(in, bytes);
}
