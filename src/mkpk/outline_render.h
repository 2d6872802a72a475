// Rendering a font's glyphs with FreeType into bitmaps at a size in pixels.
#pragma once

#include <string>

#include "mkpk/font_source.h"
#include "mkpk/pk_file.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

struct OutlineFont {
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    const OutlineSource* source = nullptr;   // must outlive the font
};

// Opens the outline at pixels_per_em pixels per em (fractions count), with
// the source's transformation. False, with FreeType's reason in `error`,
// when FreeType refuses the file or the size.
bool open_outline(OutlineFont& font, const OutlineSource& source, double pixels_per_em, std::string& error);

// Renders the glyph of a code into the glyph's bitmap and offsets (its
// metrics are left alone): the glyph named by the encoding vector, or
// without one the code's glyph in the font's own encoding. The bitmap is
// monochrome and cut to its black pixels (0 × 0 when there are none).
// False when the font has no glyph for the code.
bool render_glyph(OutlineFont& font, int code, PkGlyph& glyph);

void close_outline(OutlineFont& font);
