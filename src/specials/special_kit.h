// The kit that the special families share: the state they set, the
// rate-limited warnings about faulty specials and the blanks of special
// texts. The families include this and never the dispatcher (specials.h).
#pragma once

#include <cstdint>
#include <string>

#include "output/run_parts.h"

struct Settings;
struct SpecialPart;

// What a special family reaches of the run it works in: handed by the
// dispatcher to every row action and page hook, and by them to what they
// call, so that a family names the state it changes.
struct SpecialContext {
    SpecialPart& specials;       // the families' own state
    OutputPart& output;          // the output buffer and positions
    ConfigPart& config;          // the path search (found file names)
    FontPart& fonts;             // fonts of included PostScript, the memory budget
    RunFacts& facts;             // the output name and the paper in force
    DviInput& dvi_input;         // the special's text, the magnification, the page
    const Settings& settings;

    // The parts below the specials, for what the output floor writes.
    RunParts parts() const { return {facts, config, fonts, output, dvi_input}; }
};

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
    long keyword_steps = 0;                     // specials read for a figure's fonts at scan time
    // The text of the special being handled, owned by the dispatcher: it
    // stays in place whatever its handler allocates. Kept from special to
    // special, so that reading one allocates nothing once it is long enough.
    std::string text;
};


// A rate-limited warning about a special: the first 20 are shown, then one
// line saying that the rest are being ignored.
void special_error(const SpecialContext& ctx, const char* message);

// A fault of a special that ends the run (fatal_error) while special errors
// are still shown; once they are used up it counts as one of them.
void special_fatal_error(const SpecialContext& ctx, const char* message);

// Reports the message while left is above 0, counting it down; when it has
// reached 0, reports the closing line once instead; after that nothing.
void limited_report(int16_t& left, const char* message, const char* closing);

// A line width in page pixels, held to what the page can hold: at most
// twice the diagonal of the paper (of the default paper while none is
// chosen). A line of that width that touches the page already covers it
// from edge to edge across its length, as any wider one would; far wider
// widths stop the PostScript interpreter ("limitcheck") when it strokes.
double page_line_width(const SpecialContext& ctx, double pixels);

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

// Whether the text begins with the word. Letter by letter, inline: the
// text's end differs from any letter of the word, so nothing past it is read.
inline bool starts_with(const char* text, const char* word)
{
    for (; *word; ++text, ++word)
        if (*text != *word)
            return false;
    return true;
}

// Skips up to n characters, never past the end of the text.
inline char* skip_characters(char* p, int n)
{
    while (n-- > 0 && *p)
        ++p;
    return p;
}
