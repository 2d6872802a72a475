// Loading a font on its first use, in one order for every pass that meets
// fonts: a font the printer holds (the resident-font map), else a virtual
// font, else a bitmap font from its PK file, else the TFM widths alone (its
// characters print as blanks).
#pragma once

#include "fonts/font_desc.h"

struct RunParts;

// What first use makes of a bitmap font (one neither resident nor virtual).
enum class BitmapFonts : unsigned char {
    load,            // loaded now: the PK file, or the TFM widths alone
    collect_marks,   // the glyph-marking pass (-a): every character unmarked and the load
                     // state marked; the marks of the characters used are
                     // collected, and its next first use loads their glyphs
};

// Loads the font unless it is loaded already: fonts in load state defined,
// and with BitmapFonts::load also marked ones, are decided in the
// order above; resident, virtual and loaded fonts are left as they are.
// A resident font whose TFM file lists no character is resident all the
// same.
// The check is inline: the scans call it at every font selection, and
// nearly always the font is decided already.
void decide_font_loading(const RunParts& run, FontDesc& font, BitmapFonts bitmaps);

inline void load_font_for_use(const RunParts& run, FontDesc& font, BitmapFonts bitmaps)
{
    const bool undecided = font.load_state == load_defined ||
        (font.load_state == load_glyphs_marked && bitmaps == BitmapFonts::load);
    if (undecided)
        decide_font_loading(run, font, bitmaps);
}

// The first step: when the resident-font map lists the font (a font with
// an area never is resident), unless its entry downloads font files and -V
// asks for PK fonts instead, the font becomes resident: its TFM widths are
// loaded, its PostScript name is listed for the document and its font
// files go out as headers (a resident font whose TFM file lists no
// character is resident all the same). True when the font became resident.
bool resident_font(const RunParts& run, FontDesc& font);
