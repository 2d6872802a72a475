#include "output/primitives.h"

#include <array>
#include <cstdint>
#include <cstring>


namespace {

void out_newline(OutputState& o)
{
    out_char(o, '\n');
    o.line_pos = 0;
}

// Before a token: a line break when the line is full, else a blank unless
// the token follows a break or a literal.
[[gnu::always_inline]] inline void separate(OutputState& o, bool full)
{
    if (full) {
        out_newline(o);
        o.after_break = true;
    } else if (!o.after_break) {
        out_char(o, ' ');
        ++o.line_pos;
    }
}

// A one-letter command (sync_position's movements, a literal's "p").
// Always inline, with separate: sync_position writes one at nearly every
// word, and as calls they cost more than their own work.
[[gnu::always_inline]] inline void one_letter_cmd(OutputState& o, char c)
{
    separate(o, (!o.after_break && o.line_pos >= 52) || o.line_pos + 2 > output_line_length);
    out_char(o, c);
    ++o.line_pos;
    o.after_break = false;
}

// Writes the pending string literal in its parentheses (string_end).
inline void close_literal(OutputState& o)
{
    if (o.line_pos + o.pending_length >= 70)
        out_newline(o);
    // The literal's whole buffer is copied: a copy of fixed size takes no
    // library call, and what lies past the literal is overwritten next.
    constexpr size_t room = sizeof o.pending_string + 2;
    if (o.buffered + room > output_buffer_size)
        flush_output(o);
    char* at = o.buffer + o.buffered;
    at[0] = '(';
    std::memcpy(at + 1, o.pending_string, sizeof o.pending_string);
    at[o.pending_length + 1] = ')';
    o.buffered += static_cast<size_t>(o.pending_length) + 2;
    o.line_pos += o.pending_length + 2;
    o.after_break = true;
    o.pending_length = 0;
}

} // namespace

void show_pending(OutputState& o)
{
    if (o.pending_length) {
        close_literal(o);
        one_letter_cmd(o, 'p');
    }
}

void flush_output(OutputState& o)
{
    if (o.stream && o.buffered)
        fwrite_unlocked(o.buffer, 1, o.buffered, o.stream);
    o.buffered = 0;
}

void out_bytes(OutputState& o, const char* bytes, size_t count)
{
    if (count > output_buffer_size - o.buffered) {
        flush_output(o);
        if (count > output_buffer_size) {
            if (o.stream)
                fwrite_unlocked(bytes, 1, count, o.stream);
            return;
        }
    }
    std::memcpy(o.buffer + o.buffered, bytes, count);
    o.buffered += count;
}

void out_text(OutputState& o, const char* text)
{
    out_bytes(o, text, std::strlen(text));
}

void out_line(OutputState& o, const char* text)
{
    out_text(o, text);
    out_char(o, '\n');
}

namespace {

// A token of len characters, after a pending string literal is shown.
// With readable bytes past the text (at least copy_size from text on), a
// short token is copied as a block of that fixed size: no loop, no library
// call; the bytes beyond it are overwritten next.
template <size_t copy_size = 0>
[[gnu::always_inline]] inline void token_out(OutputState& o, const char* text, int len)
{
    show_pending(o);
    separate(o, (!o.after_break && o.line_pos >= 52) || o.line_pos + len >= output_line_length);
    if (copy_size != 0 && copy_size <= output_buffer_size - o.buffered) {
        std::memcpy(o.buffer + o.buffered, text, copy_size);
        o.buffered += static_cast<size_t>(len);
    } else if (static_cast<size_t>(len) <= output_buffer_size - o.buffered) {
        // Tokens are short (numbers, names): copied by hand, not by a
        // library call.
        char* at = o.buffer + o.buffered;
        for (int i = 0; i < len; ++i)
            at[i] = text[i];
        o.buffered += static_cast<size_t>(len);
    } else {
        out_bytes(o, text, static_cast<size_t>(len));
    }
    o.line_pos += len;
    o.after_break = false;
}

} // namespace

void cmd_out(OutputState& o, const char* text)
{
    cmd_out(o, text, static_cast<int>(std::strlen(text)));
}

void cmd_out(OutputState& o, const char* text, int length)
{
    token_out(o, text, length);
}

void char_cmd(OutputState& o, char c)
{
    one_letter_cmd(o, c);
}

void num_out(OutputState& o, long n)
{
    // Numbers are the most frequent tokens: formatted by hand, as "%ld" would,
    // and copied as one block of digit_room bytes (the buffer goes on past
    // the digits' end for that).
    constexpr size_t digit_room = 20;
    char buffer[2 * digit_room];
    char* const end = buffer + digit_room;
    char* at = end;
    unsigned long magnitude = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (n < 0)
        *--at = '-';
    token_out<digit_room>(o, at, static_cast<int>(end - at));
}

void float_out(OutputState& o, double x)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f", x);
    cmd_out(o, buffer);
}

void string_end(OutputState& o)
{
    close_literal(o);
}

namespace {

// The two digits of every byte value, high digit first.
constexpr std::array<std::array<char, 2>, 256> hex_pairs = [] {
    std::array<std::array<char, 2>, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = {hex_digits[b >> 4], hex_digits[b & 15]};
    return table;
}();

} // namespace

void hex_out(OutputState& o, const unsigned char* bytes, long count)
{
    // A line's worth at a time, copied from the table into the buffer: the
    // rows of a picture and the glyphs of a font pass here, byte by byte as
    // calls they cost more than the rest of their writing.
    while (count > 0) {
        if (o.line_pos > 70)
            out_newline(o);
        long k = (output_line_length - o.line_pos) / 2;
        if (k > count)
            k = count;
        o.line_pos += static_cast<int>(2 * k);
        count -= k;
        const size_t length = static_cast<size_t>(2 * k);
        if (length > output_buffer_size - o.buffered)
            flush_output(o);
        char* at = o.buffer + o.buffered;
        for (const unsigned char* end = bytes + k; bytes < end; ++bytes, at += 2)
            std::memcpy(at, hex_pairs[*bytes].data(), 2);
        o.buffered += length;
    }
}

void raw_char_out(OutputState& o, char c)
{
    if (o.line_pos >= output_line_length)
        out_newline(o);
    out_char(o, c);
    ++o.line_pos;
    o.after_break = true;
}

void make_ps_font_name(char* buffer, int n)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned k = static_cast<unsigned>(n) - 1;
    buffer[0] = static_cast<char>('F' + k / 62);
    buffer[1] = letters[k % 62];
    buffer[2] = '\0';
}

void font_cmd_out(OutputState& o, int font_number)
{
    char name[3];
    make_ps_font_name(name, font_number);
    token_out(o, name, 2);   // shows a pending string first
}

void new_line(OutputState& o)
{
    if (o.line_pos != 0)
        out_newline(o);
    o.after_break = true;
}

void line_cmd_out(OutputState& o, const char* text)
{
    new_line(o);
    cmd_out(o, text);
    new_line(o);
}

// Every case of sync_position. Apart from it, so that its common case makes
// no call and so saves no registers.
void sync_any(OutputState& o, PositionState& p)
{
    bool pending = o.pending_length != 0;
    if (p.out_v != p.cur_v) {
        if (pending || p.out_h != p.cur_h) {
            if (pending)
                close_literal(o);
            num_out(o, p.cur_h);
            num_out(o, p.cur_v);
            one_letter_cmd(o, pending ? 'y' : 'a');
        } else {
            num_out(o, static_cast<long>(p.cur_v) - p.out_v);
            one_letter_cmd(o, 'x');
        }
        p.out_v = p.cur_v;
    } else if (p.out_h != p.cur_h) {
        long delta = static_cast<long>(p.cur_h) - p.out_h;
        if (pending) {
            close_literal(o);
            if (delta > -5 && delta < 5) {
                one_letter_cmd(o, static_cast<char>('p' + delta));
            } else {
                long change = delta - p.last_delta;
                if (change > -5 && change < 5) {
                    one_letter_cmd(o, static_cast<char>('g' + change));
                } else {
                    num_out(o, delta);
                    one_letter_cmd(o, 'b');
                }
                p.last_delta = delta;
            }
        } else {
            num_out(o, delta);
            one_letter_cmd(o, 'w');
        }
    }
    p.out_h = p.cur_h;
}

void select_output_font(OutputState& o, PositionState& p, int font_number)
{
    font_cmd_out(o, font_number);
    p.last_font = font_number;
}

void draw_rule(OutputState& o, PositionState& p, int width, int height)
{
    num_out(o, p.cur_h);
    num_out(o, p.cur_v);
    if (width == p.last_rule_w && height == p.last_rule_h) {
        char_cmd(o, 'V');
    } else {
        num_out(o, width);
        num_out(o, height);
        char_cmd(o, 'v');
        p.last_rule_w = width;
        p.last_rule_h = height;
    }
}

void reset_positions(PositionState& p)
{
    p.out_h = p.out_v = p.last_rule_w = p.last_rule_h = unknown_position;
    p.last_font = -1;
}
