// The output primitives: every PostScript token the program writes itself
// goes through here. Tokens are separated by single blanks and kept in lines
// of at most 72 columns; consecutive characters of a font are collected into
// one string literal; positions are turned into the shortest of the
// one-letter movement commands the main prologue defines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "fonts/font_desc.h"
#include "platform/file_io.h"

constexpr int output_line_length = 72;
// A pending string literal is closed before it would pass this length.
constexpr int string_split_length = 66;
// The output is collected here and handed to the stream in blocks of this
// size: one library call per block instead of one per token or character.
constexpr size_t output_buffer_size = 32768;

struct OutputState {
    FileHandle file;             // the PostScript output, open between open_output and finish_output
    FILE* stream = nullptr;      // file->fp, or none while no output is open
    int line_pos = 0;            // characters on the current output line
    bool after_break = true;     // last written: a line break or a string literal
    // The string literal being collected, escapes included; 0: none open.
    char pending_string[string_split_length + 8] = {};
    int pending_length = 0;
    // Written but not yet handed to the stream (flush_output).
    size_t buffered = 0;
    char buffer[output_buffer_size];
};

// The position the page wants and the position the emitted commands left the
// PostScript current point at, in printer pixels (v grows downwards).
struct PositionState {
    int cur_h = 0;
    int cur_v = 0;
    int out_h = 0;
    int out_v = 0;
    // The last large move after a string (the letters c..k, b), as the
    // prologue remembers it; as wide as the move itself (the difference of
    // two positions), so that both sides agree.
    long last_delta = 0;
    int last_rule_w = 0;
    int last_rule_h = 0;
    int last_font = -1;          // PostScript number of the selected font; -1: none
};


constexpr char hex_digits[] = "0123456789ABCDEF";

// Stands for "not emitted yet": the next position or rule goes out in full.
constexpr int unknown_position = -314159265;

// Hands the buffered output to the stream. Whoever writes to the stream
// or closes it other than through these functions flushes first. Without
// a stream the bytes are dropped.
void flush_output(OutputState& o);

// Direct writes for structuring comments and copied files; they leave the
// column counter alone (callers reset it after whole lines).
inline void out_char(OutputState& o, int c)
{
    if (o.buffered == output_buffer_size)
        flush_output(o);
    o.buffer[o.buffered++] = static_cast<char>(c);
}
void out_bytes(OutputState& o, const char* bytes, size_t count);
void out_text(OutputState& o, const char* text);
void out_line(OutputState& o, const char* text);   // the text and a newline

void cmd_out(OutputState& o, const char* text);
// A token of length characters (no zero byte ends it).
void cmd_out(OutputState& o, const char* text, int length);
void char_cmd(OutputState& o, char c);
void num_out(OutputState& o, long n);
void float_out(OutputState& o, double x);
void string_end(OutputState& o);
// Closes a pending string literal, if any, and shows it with p.
void show_pending(OutputState& o);

// How a byte stands inside a string literal: itself, or escaped with a
// backslash (the parentheses and the backslash) or as three octal digits
// (bytes below 32, 127 and above, and "%", which a line-based reader of
// the file could take for a comment).
struct StringByte {
    char text[4];
    int length;
};

constexpr std::array<StringByte, 256> build_string_bytes()
{
    std::array<StringByte, 256> table{};
    for (int c = 0; c < 256; ++c) {
        StringByte& b = table[c];
        if (c < 32 || c >= 127 || c == '%') {
            b = {{'\\', static_cast<char>('0' + ((c >> 6) & 3)), static_cast<char>('0' + ((c >> 3) & 7)),
                  static_cast<char>('0' + (c & 7))},
                 4};
        } else if (c == '(' || c == ')' || c == '\\') {
            b = {{'\\', static_cast<char>(c), 0, 0}, 2};
        } else {
            b = {{static_cast<char>(c), 0, 0, 0}, 1};
        }
    }
    return table;
}

inline constexpr std::array<StringByte, 256> string_bytes = build_string_bytes();

// Adds a byte to the pending string literal, first closing one that is
// full. Every character of the page passes here: the form is copied whole
// from the table (the literal's buffer has room for it).
inline void string_char_out(OutputState& o, unsigned char c)
{
    if (o.pending_length > string_split_length)
        show_pending(o);
    const StringByte& b = string_bytes[c];
    std::memcpy(o.pending_string + o.pending_length, b.text, sizeof b.text);
    o.pending_length += b.length;
}
void hex_out(OutputState& o, const unsigned char* bytes, long count);
void raw_char_out(OutputState& o, char c);
void font_cmd_out(OutputState& o, int font_number);
void new_line(OutputState& o);
void line_cmd_out(OutputState& o, const char* text);
// Every case of sync_position.
void sync_any(OutputState& o, PositionState& p);

// Moves the PostScript current point to the wanted position (cur_h, cur_v)
// with the shortest command, showing an open literal on the way. Inline:
// draw_char calls it at nearly every word, where as a call it costs a
// quarter of its own work again.
inline void sync_position(OutputState& o, PositionState& p)
{
    // Nearly every word: on the line of the word before, whose literal is
    // open, at a distance that one letter writes. Where the output line and
    // the buffer hold the literal and the letter, they are written here as
    // close_literal and one_letter_cmd write them when neither breaks the
    // line nor flushes the buffer: the literal in its parentheses, then the
    // letter with no blank.
    const int pending = o.pending_length;
    if (p.out_v == p.cur_v && p.out_h != p.cur_h && pending != 0 &&
        o.line_pos + pending + 4 <= output_line_length &&
        o.buffered + sizeof o.pending_string + 3 <= output_buffer_size) {
        const long delta = static_cast<long>(p.cur_h) - p.out_h;
        const long change = delta - p.last_delta;
        char letter;
        if (delta > -5 && delta < 5) {
            letter = static_cast<char>('p' + delta);
        } else if (change > -5 && change < 5) {
            letter = static_cast<char>('g' + change);
            p.last_delta = delta;
        } else {
            sync_any(o, p);
            return;
        }
        char* at = o.buffer + o.buffered;
        at[0] = '(';
        std::memcpy(at + 1, o.pending_string, sizeof o.pending_string);
        at[pending + 1] = ')';
        at[pending + 2] = letter;
        o.buffered += static_cast<size_t>(pending) + 3;
        o.line_pos += pending + 3;
        o.after_break = false;
        o.pending_length = 0;
        p.out_h = p.cur_h;
        return;
    }
    sync_any(o, p);
}

// Selects a font in the output (font_cmd_out) and remembers it as the last.
void select_output_font(OutputState& o, PositionState& p, int font_number);

// Sets character c (code) of a downloaded or resident font at the wanted
// position; the PostScript current point then lies its pixel width further.
// Inline: the letters of a word cost no more than adding each to the
// string literal.
inline void draw_char(OutputState& o, PositionState& p, const FontDesc& font, const CharDesc& c,
                      unsigned char code)
{
    if (p.out_h != p.cur_h || p.out_v != p.cur_v)
        sync_position(o, p);
    if (font.ps_font_number != p.last_font)
        select_output_font(o, p, font.ps_font_number);
    string_char_out(o, code);
    // Wrapped as the page interpreter wraps the position it advances.
    p.out_h = static_cast<int32_t>(int64_t{p.cur_h} + c.pixel_width);
}
void draw_rule(OutputState& o, PositionState& p, int width, int height);
void reset_positions(PositionState& p);

// The two-character PostScript name of downloaded font n (1: Fa, 26: Fz,
// 27: FA, 62: F9, 63: Ga); buffer holds at least 3 characters.
void make_ps_font_name(char* buffer, int n);
