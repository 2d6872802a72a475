// Sending a section's fonts to the printer: bitmap fonts as PostScript
// fonts of their used characters ("df" or "dfs", one entry per character,
// "E"), printer-resident fonts re-encoded with the used characters' widths
// ("rf"). Both are named Fa, Fb, ... in the order of the section's fonts.
#pragma once

#include "fonts/char_set.h"
#include "fonts/font_desc.h"

struct FontPart;
struct OutputPart;

struct DownloadState {
    int last_code = -5;   // the code of the character sent last in this font
};


// Writes font number n (1, 2, ... within the section) with the characters
// of codes, sets its ps_font_number to n and the exists flags of exactly
// those characters. A bitmap font with no code writes nothing. A font
// loaded at another resolution than it is wanted at (a last resort) is
// written with "dfs", and its escapements are rescaled once per run.
void download_font(FontPart& fonts, OutputPart& output, FontDesc& font, const CharSet& codes, int n);

// Writes one character of a bitmap font: its raster as hexadecimal (the
// re-packed stream with -Z), with its metrics inside the string (small
// form) or as numbers after it ("[" ... w h hoff+128 voff+128 width, for
// big characters); then "I" when it follows the previous code, else
// "code D". A character without packet or pixels goes out as one white
// pixel.
void download_char(FontPart& fonts, OutputPart& output, CharDesc& c, int code);
