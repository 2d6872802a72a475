// Fonts made by hand in the font list, for scans that meet virtual fonts
// without reading VF files: a document's definition of the same name and
// size (10pt) reuses the descriptor.
//
//   HandMadeFonts fonts;
//   FontDesc* f = fonts.font("f");
//   FontDesc* v = fonts.virtual_font("v", {f});
//   fonts.packet(v, 'a', DviWriter().set('b').bytes());
#pragma once

#include <list>
#include <string>
#include <vector>

#include "fonts/font_desc.h"

struct HandMadeFonts {
    std::list<std::string> packets;   // the stored packets, alive as long as this

    // A descriptor of 10pt at the head of font_list.
    FontDesc* font(const char* name);
    // A virtual font whose font list holds these fonts, numbered 0, 1, ...
    // (none: set it with local_fonts later).
    FontDesc* virtual_font(const char* name, const std::vector<FontDesc*>& locals = {});
    void local_fonts(FontDesc* v, const std::vector<FontDesc*>& locals);
    // Gives a character of v a packet of these DVI commands.
    void packet(FontDesc* v, int code, const std::string& commands);
};
