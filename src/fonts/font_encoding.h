// Encoding vectors of PostScript fonts: the 256 glyph names that the codes
// of a font select. Encoding files (".enc", as font map lines name them)
// define one vector; Type 1 fonts carry their own or name the standard one.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct FontEncoding {
    std::string name;                    // the vector's PostScript name, without the slash
    std::array<std::string, 256> glyphs; // ".notdef" where a code selects nothing
};

// The standard encoding of PostScript; seac names its pieces by it.
const FontEncoding& standard_encoding();

// Reads an encoding file: "/name [ /glyph ... ] def" (at most 256 names,
// comments allowed). False when the text is not such a file.
bool read_encoding_file(std::string_view text, FontEncoding& encoding);
