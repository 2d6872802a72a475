// The output primitives: every PostScript token the program writes itself
// goes through here. Tokens are separated by single blanks and kept in lines
// of at most 72 columns; consecutive characters of a font are collected into
// one string literal; positions are turned into the shortest of the
// one-letter movement commands the main prologue defines.
#pragma once

#include <cstdio>

#include "fonts/font_desc.h"
#include "platform/file_io.h"

constexpr int output_line_length = 72;
// A pending string literal is closed before it would pass this length.
constexpr int string_split_length = 66;

struct OutputState {
    FileHandle file;             // the PostScript output, open between open_output and finish_output
    FILE* stream = nullptr;      // file->fp, or none while no output is open
    int line_pos = 0;            // characters on the current output line
    bool after_break = true;     // last written: a line break or a string literal
    // The string literal being collected, escapes included; 0: none open.
    char pending_string[string_split_length + 8] = {};
    int pending_length = 0;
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

extern OutputState output_state;
extern PositionState positions;

constexpr char hex_digits[] = "0123456789ABCDEF";

// Stands for "not emitted yet": the next position or rule goes out in full.
constexpr int unknown_position = -314159265;

// Direct writes for structuring comments and copied files; they leave the
// column counter alone (callers reset it after whole lines).
inline void out_char(int c)
{
    putc_unlocked(c, output_state.stream);
}
void out_text(const char* text);
void out_line(const char* text);   // the text and a newline

void cmd_out(const char* text);
void char_cmd(char c);
void num_out(long n);
void float_out(double x);
void string_char_out(unsigned char c);
void string_end();
// Closes a pending string literal, if any, and shows it with p.
void show_pending();
void hex_out(const unsigned char* bytes, long count);
void raw_char_out(char c);
void font_cmd_out(int font_number);
void new_line();
void line_cmd_out(const char* text);
void sync_position();
// Sets character c (code) of a downloaded or resident font at the wanted
// position; the PostScript current point then lies its pixel width further.
void draw_char(const FontDesc& font, const CharDesc& c, unsigned char code);
void draw_rule(int width, int height);
void reset_positions();

// The two-character PostScript name of downloaded font n (1: Fa, 26: Fz,
// 27: FA, 62: F9, 63: Ga); buffer holds at least 3 characters.
void make_ps_font_name(char* buffer, int n);
