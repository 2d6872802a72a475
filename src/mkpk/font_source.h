// Where the font maker finds a font's outline: through the font's line in
// the resident-font map (its outline file, its encoding vector, and the
// SlantFont and ExtendFont of its instructions) or, when the map has no
// line for it, in a file named after the font (".pfb", then ".otf"). Files
// are looked for along the header path, where quill finds the same files
// when it downloads the font.
#pragma once

#include <array>
#include <string>

#include "mkpk/encoding.h"

struct ConfigPart;

// x' = xx x + xy y, y' = yx x + yy y, in the font's own units.
struct FontMatrix {
    double xx = 1, xy = 0, yx = 0, yy = 1;
};

struct OutlineSource {
    std::string outline_name;    // the file as found, for messages
    std::string outline_bytes;   // the whole file
    bool re_encoded = false;     // glyph names come from `encoding`
    GlyphNames encoding;
    FontMatrix matrix;
};

// The outline of a font, with its map line's encoding and transformation.
// A file that the map line names and that is not found, a missing outline,
// and an encoding file without a vector end the run with a fatal message.
OutlineSource find_outline(ConfigPart& config, const char* font_name);

// The transformation that a map line's instructions ask for: each
// "<number> SlantFont" (x' = x + number × y) and "<number> ExtendFont"
// (x' = number × x) applied after the ones before it; other words (the
// re-encoding, for one) change nothing.
FontMatrix instruction_matrix(const char* instructions);
