// A writer of small Type 1 fonts (PFB and PFA) from charstrings given as
// operators and numbers, with its own eexec and charstring cipher: glyphs
// that call subroutines, replace hints, or are built from two others with
// seac, for the subsetter's tests and the fuzz seeds.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Charstring pieces, in their plain (unencrypted) byte form.
std::string cs_num(int value);
std::string cs_op(int op);           // a one-byte operator (hsbw 13, callsubr 10, ...)
std::string cs_esc(int op);          // 12 and a byte (seac 6, callothersubr 16, pop 17, ...)

// Common charstring operators.
enum : int {
    cs_rlineto = 5, cs_closepath = 9, cs_callsubr = 10, cs_return = 11, cs_hsbw = 13,
    cs_endchar = 14, cs_rmoveto = 21,
};
enum : int { cs_seac = 6, cs_callothersubr = 16, cs_pop = 17 };

struct Type1Glyph {
    std::string name;
    std::string charstring;   // plain bytes, without the random lead
};

struct Type1Recipe {
    std::string font_name = "QuillTest";
    int len_iv = 4;
    std::vector<std::string> subrs;   // plain bytes; index = subroutine number
    std::vector<Type1Glyph> glyphs;
    // Codes of the built-in encoding; empty: StandardEncoding.
    std::vector<std::pair<int, std::string>> encoding;
};

// The standard first four subroutines (flex and hint replacement) and the
// charstring of a filled box from (x, y), w by h, with advance width wx.
std::vector<std::string> standard_subrs();
std::string box_glyph(int wx, int x, int y, int w, int h);

// The font QuillTest: subroutines 0-3 the standard ones, 4 hint
// replacement, 5 a line, 6 a call of 7 (a line), 8 a line only glyph D
// calls, 9 a hint that C switches to through 4; glyphs .notdef, A (calls
// 5), B (calls 6), C, D, X (calls a subroutine whose number PostScript
// computes), e and acute (boxes), eacute (seac of e and acute).
Type1Recipe sample_type1_recipe();

// The parts of a font program: cleartext, the eexec part's plain text
// (without its four random bytes), the trailer.
struct Type1Parts {
    std::string clear;
    std::string eexec;
    std::string trailer;
};
Type1Parts type1_parts(const Type1Recipe& recipe);

// The eexec part encrypted (four random bytes first).
std::string type1_encrypted(const std::string& eexec_plain);

// A font file: PFB (segments) or PFA (hexadecimal).
std::string pfb_file(const Type1Parts& parts);
std::string pfa_file(const Type1Parts& parts);
