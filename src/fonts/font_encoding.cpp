/*
 * Builds the PostScript standard encoding once, on first request, and parses encoding files into a
 * FontEncoding. Both start every code at ".notdef", so a code that neither the table nor the file
 * reaches selects nothing. read_encoding_file gives the names to codes in order from 0. It accepts
 * the text only when a closing "]" is followed by "def" or "readonly".
 */
#include "fonts/font_encoding.h"

#include "fonts/ps_tokens.h"

namespace {

// One code and its glyph name; any code not in the table below, and not a letter or digit, stays
// ".notdef".
struct StandardGlyph {
    int code;
    const char* name;
};

// The codes of the standard encoding outside the letters and digits.
constexpr StandardGlyph standard_glyphs[] = {
    {32, "space"}, {33, "exclam"}, {34, "quotedbl"}, {35, "numbersign"}, {36, "dollar"},
    {37, "percent"}, {38, "ampersand"}, {39, "quoteright"}, {40, "parenleft"}, {41, "parenright"},
    {42, "asterisk"}, {43, "plus"}, {44, "comma"}, {45, "hyphen"}, {46, "period"}, {47, "slash"},
    {58, "colon"}, {59, "semicolon"}, {60, "less"}, {61, "equal"}, {62, "greater"}, {63, "question"},
    {64, "at"}, {91, "bracketleft"}, {92, "backslash"}, {93, "bracketright"}, {94, "asciicircum"},
    {95, "underscore"}, {96, "quoteleft"}, {123, "braceleft"}, {124, "bar"}, {125, "braceright"},
    {126, "asciitilde"}, {161, "exclamdown"}, {162, "cent"}, {163, "sterling"}, {164, "fraction"},
    {165, "yen"}, {166, "florin"}, {167, "section"}, {168, "currency"}, {169, "quotesingle"},
    {170, "quotedblleft"}, {171, "guillemotleft"}, {172, "guilsinglleft"}, {173, "guilsinglright"},
    {174, "fi"}, {175, "fl"}, {177, "endash"}, {178, "dagger"}, {179, "daggerdbl"},
    {180, "periodcentered"}, {182, "paragraph"}, {183, "bullet"}, {184, "quotesinglbase"},
    {185, "quotedblbase"}, {186, "quotedblright"}, {187, "guillemotright"}, {188, "ellipsis"},
    {189, "perthousand"}, {191, "questiondown"}, {193, "grave"}, {194, "acute"}, {195, "circumflex"},
    {196, "tilde"}, {197, "macron"}, {198, "breve"}, {199, "dotaccent"}, {200, "dieresis"},
    {202, "ring"}, {203, "cedilla"}, {205, "hungarumlaut"}, {206, "ogonek"}, {207, "caron"},
    {208, "emdash"}, {225, "AE"}, {227, "ordfeminine"}, {232, "Lslash"}, {233, "Oslash"}, {234, "OE"},
    {235, "ordmasculine"}, {241, "ae"}, {245, "dotlessi"}, {248, "lslash"}, {249, "oslash"},
    {250, "oe"}, {251, "germandbls"},
};

// Fills all 256 slots with ".notdef", then the table, then digits and letters. A digit takes its
// English name and a letter names itself: code 48 gets "zero" and code 65 gets "A".
FontEncoding make_standard_encoding()
{
    static const char* const digits[] = {"zero", "one", "two", "three", "four",
                                         "five", "six", "seven", "eight", "nine"};
    FontEncoding e;
    e.name = "StandardEncoding";
    e.glyphs.fill(".notdef");
    for (const StandardGlyph& g : standard_glyphs)
        e.glyphs[g.code] = g.name;
    for (int i = 0; i < 10; ++i)
        e.glyphs['0' + i] = digits[i];
    for (int i = 0; i < 26; ++i) {
        e.glyphs['A' + i] = std::string(1, static_cast<char>('A' + i));
        e.glyphs['a' + i] = std::string(1, static_cast<char>('a' + i));
    }
    return e;
}

} // namespace

const FontEncoding& standard_encoding()
{
    // A function-local static is built on the first call only; every later call returns the same
    // object.
    static const FontEncoding encoding = make_standard_encoding();
    return encoding;
}

// The first token must be "/name" with at least one character after the slash, and the second must
// be "[". A false return can leave encoding already changed, since its name and glyphs are written
// while reading.
bool read_encoding_file(std::string_view text, FontEncoding& encoding)
{
    PsTokens tokens{text};
    std::string_view name = tokens.next();
    if (name.size() < 2 || name[0] != '/' || tokens.next() != "[")
        return false;
    encoding.name = std::string(name.substr(1));
    encoding.glyphs.fill(".notdef");
    // The loop ends only through a return. Each token before "]" takes the next code, so the first
    // glyph name goes to code 0.
    for (size_t code = 0;; ++code) {
        std::string_view token = tokens.next();
        if (token == "]") {
            // Only the one token after "]" is checked; nothing after it is read.
            const std::string_view after = tokens.next();
            return after == "def" || after == "readonly";
        }
        // A token that is not a "/glyph" name fails, and so does a 257th name, whose code would be
        // 256.
        if (token.size() < 2 || token[0] != '/' || code >= 256)
            return false;
        encoding.glyphs[code] = std::string(token.substr(1));
    }
}
