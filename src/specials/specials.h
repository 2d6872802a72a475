// The \special texts of a DVI file: every special is seen twice, by the
// pre-scan (predospecial, while the pages are scanned or skipped before any
// output) and at its place on the page being output (dospecial).
#pragma once

#include <cstdint>

// A literal header text (a special that begins with "!"), kept for the run.
struct HeaderSpecial {
    HeaderSpecial* next;
    char* text;                  // the text after the "!"
};

struct SpecialState {
    HeaderSpecial* header_specials = nullptr;   // newest first
    int16_t special_errors_left = 20;
    int16_t warnings_left = 50;                 // Warning specials still shown
    bool special_header_needed = false;         // the output needs "special.pro"
    bool color_header_needed = false;           // the output needs "color.pro"
};

extern SpecialState specials;

// The longest special text read; longer ones are skipped with a message.
constexpr int32_t max_special_length = 32767;

// length is the byte count of the xxx command; the text is read with the DVI
// byte readers, so the input stands after the special on return. full_scan
// is 1 for pages that are output (and for the special pre-scan), 0 for pages
// being skipped.
void predospecial(int32_t length, int full_scan);

// At output time, with the wanted position cur_h, cur_v at the special's
// reference point.
void dospecial(int32_t length);

// The literal header texts, oldest first, in a block run by the special
// prologue; nothing when there are none. Called after every open_output.
void emit_header_specials();

// A rate-limited warning about a special: the first 20 are shown, then one
// line saying that the rest are being ignored.
void special_error(const char* message);

// Reports the message while left is above 0, counting it down; when it has
// reached 0, reports the closing line once instead; after that nothing.
void limited_report(int16_t& left, const char* message, const char* closing);

// Writes text as literal PostScript on lines of its own, breaking lines at
// blanks after column 65 outside parenthesised strings.
void emit_literal_ps(const char* text);

// Whether a character counts as blank in specials: its code, taken as a
// signed byte, is at most 32 (so bytes 128..255 are blanks too).
inline bool special_blank(char c)
{
    return static_cast<signed char>(c) <= 32;
}

// Skips blanks, stopping at the end of the text.
inline char* skip_special_blanks(char* p)
{
    while (*p && special_blank(*p))
        ++p;
    return p;
}

// Skips up to n characters, never past the end of the text.
inline char* skip_characters(char* p, int n)
{
    while (n-- > 0 && *p)
        ++p;
    return p;
}
