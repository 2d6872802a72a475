// Reading a page as the scans before output do (the section scan and the
// glyph-marking pass): no positions are kept, characters and font selections
// go to the scan's own handlers, and virtual characters are entered and
// left here.
#pragma once

#include "fonts/font_desc.h"

struct Run;

struct PageScanner {
    // A font selected, at page level or inside a virtual character (the
    // first font of the virtual font's list); false stops the scan.
    bool (*use_font)(Run& run, FontDesc& font);
    // A character of the current font when that font is not virtual and
    // the character has none of the flags charged_flags; false stops the scan.
    bool (*use_char)(Run& run, FontDesc& font, int code);
    // Counts every character of a font that is not virtual (the page's
    // cost), charged or not.
    long* characters;
    // Flags of a character that is charged already (CharDesc::flags):
    // such a character is only counted; use_char is not called. 0: every
    // character goes to use_char.
    uint8_t charged_flags;
    // Fatal message for a character of a virtual font that has no packet.
    const char* missing_packet;
    // An undefined font number is fatal ("! no font selected"); when set,
    // "Font number %d not found" goes to standard output first.
    bool names_missing_font;
};

// Starts at page level with no font, calls the page hooks of the special
// families (specials_page_begin without output) and reads the page whose
// bop parameters have just been read up to its eop (then
// specials_page_end). Font numbers are looked up as they stand, so that a
// definition earlier on the page counts. True at the eop; false when a
// handler stopped the scan (back at page level then, somewhere inside the
// page).
bool scan_page_commands(Run& run, const PageScanner& scanner);
