#include "mkpk/outline_render.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// FreeType's own texts for its error codes (the library may be built
// without FT_Error_String).
struct FreetypeError {
    int code;
    const char* text;
};

#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
constexpr FreetypeError freetype_errors[] =
#include FT_ERRORS_H

std::string freetype_reason(FT_Error error)
{
    for (const FreetypeError& e : freetype_errors)
        if (e.text && e.code == error)
            return e.text;
    return "FreeType error " + std::to_string(error);
}

FT_Fixed fixed(double value)
{
    return static_cast<FT_Fixed>(std::lround(value * 65536));
}

// A charmap of the font's own encoding (Type 1 and CFF fonts carry one),
// else Unicode; codes then go to glyphs through it.
void choose_charmap(FT_Face face)
{
    for (FT_Encoding wanted : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT,
                               FT_ENCODING_ADOBE_LATIN_1, FT_ENCODING_MS_SYMBOL, FT_ENCODING_UNICODE})
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->encoding == wanted) {
                FT_Set_Charmap(face, face->charmaps[i]);
                return;
            }
}

FT_UInt glyph_index(const OutlineFont& font, int code)
{
    FT_Face face = font.face;
    if (!font.source->re_encoded)
        return face->charmap ? FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) : 0;
    const std::string& name = font.source->encoding[static_cast<size_t>(code)];
    if (name == ".notdef" || !FT_HAS_GLYPH_NAMES(face))
        return 0;
    return FT_Get_Name_Index(face, name.c_str());
}

// The row y (from the top) of a monochrome bitmap; a negative pitch keeps
// the bottom row first.
const unsigned char* bitmap_row(const FT_Bitmap& b, int y)
{
    const int pitch = b.pitch;
    const int row = pitch >= 0 ? y : static_cast<int>(b.rows) - 1 - y;
    return b.buffer + static_cast<long>(row) * std::abs(pitch);
}

void copy_bitmap(const FT_GlyphSlot slot, PkGlyph& glyph)
{
    const FT_Bitmap& b = slot->bitmap;
    const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
    auto black = [&](int x, int y) { return (bitmap_row(b, y)[x / 8] >> (7 - x % 8)) & 1; };
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (black(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    glyph.pixels.clear();
    if (right < 0) {
        glyph.width = glyph.height = glyph.hoff = glyph.voff = 0;
        return;
    }
    glyph.width = right - left + 1;
    glyph.height = bottom - top + 1;
    // FreeType's offsets run from the origin to the bitmap's left edge and
    // up to its top edge; PK's from the top-left pixel to the origin.
    glyph.hoff = -(slot->bitmap_left + left);
    glyph.voff = slot->bitmap_top - top - 1;
    glyph.pixels.reserve(static_cast<size_t>(glyph.width) * glyph.height);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            glyph.pixels.push_back(static_cast<uint8_t>(black(x, y)));
}

} // namespace

bool open_outline(OutlineFont& font, const OutlineSource& source, double pixels_per_em, std::string& error)
{
    font.source = &source;
    FT_Library library = nullptr;
    FT_Error e = FT_Init_FreeType(&library);
    if (e) {
        error = freetype_reason(e);
        return false;
    }
    font.library = library;
    FT_Face face = nullptr;
    e = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(source.outline_bytes.data()),
                           static_cast<FT_Long>(source.outline_bytes.size()), 0, &face);
    if (!e) {
        font.face = face;
        e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixels_per_em * 64)), 72, 72);
    }
    if (e) {
        error = freetype_reason(e);
        close_outline(font);
        return false;
    }
    const FontMatrix& m = source.matrix;
    if (m.xx != 1 || m.xy != 0 || m.yx != 0 || m.yy != 1) {
        FT_Matrix matrix{fixed(m.xx), fixed(m.xy), fixed(m.yx), fixed(m.yy)};
        FT_Set_Transform(face, &matrix, nullptr);
    }
    if (!source.re_encoded)
        choose_charmap(face);
    return true;
}

bool render_glyph(OutlineFont& font, int code, PkGlyph& glyph)
{
    const FT_UInt index = glyph_index(font, code);
    if (index == 0)
        return false;
    FT_Face face = font.face;
    // Unhinted, as a printer draws the outline: at 300 dpi the hinter moves
    // accents over capitals by two pixels and more.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    copy_bitmap(face->glyph, glyph);
    return true;
}

void close_outline(OutlineFont& font)
{
    if (font.face)
        FT_Done_Face(font.face);
    if (font.library)
        FT_Done_FreeType(font.library);
    font.face = nullptr;
    font.library = nullptr;
}
