// Encoding vectors: the PostScript files ("name.enc") that give a glyph name
// for each of the 256 codes of a re-encoded font.
#pragma once

#include <array>
#include <string>
#include <string_view>

using GlyphNames = std::array<std::string, 256>;

// Reads the first array of an encoding file: "/vector [ /name /name ... ]",
// comments ("%" to the end of the line) skipped. Codes beyond the array's
// end are ".notdef"; names beyond the 256th are ignored. False when the
// text holds no such array (no "[", or no "]" after it).
bool parse_encoding(std::string_view text, GlyphNames& names);
