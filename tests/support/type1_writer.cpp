/*
 * Writes Type 1 fonts for tests. cs_num, cs_op and cs_esc encode charstring numbers and operators,
 * and box_glyph and sample_type1_recipe build charstrings out of them. type1_parts turns a recipe
 * into the clear text, the private text to be encrypted and the trailer. pfb_file and pfa_file
 * encrypt the private part and wrap all three parts in binary segments or in hex lines.
 */
#include "support/type1_writer.h"

namespace {

std::string encrypt(const std::string& plain, unsigned key)
{
    std::string out;
    for (char p : plain) {
        // Each cipher byte is the plain byte XORed with the high byte of the key. The key then
        // advances from the cipher byte, modulo 65536, so decryption needs the same starting key.
        const unsigned c = (static_cast<unsigned char>(p) ^ (key >> 8)) & 0xFF;
        out += static_cast<char>(c);
        key = ((c + key) * 52845 + 22719) & 0xFFFF;
    }
    return out;
}

// Writes n as four little-endian bytes. For example, 300 becomes 2C 01 00 00.
std::string le32(size_t n)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// "<length> RD <bytes>" of a charstring, encrypted unless lenIV is -1.
std::string rd(const std::string& plain, int len_iv)
{
    // With a non-negative lenIV, that many filler bytes go in front of the charstring before it is
    // encrypted with key 4330. The written length counts those bytes too.
    const std::string data = len_iv < 0 ? plain : encrypt(std::string(len_iv, 'q') + plain, 4330);
    return std::to_string(data.size()) + " RD " + data;
}

} // namespace

std::string cs_num(int v)
{
    std::string s;
    // Values from -107 to 107 take one byte, for example 5 becomes 144. Values from 108 to 1131
    // take two bytes, for example 200 becomes 247 and 92, and -200 becomes 251 and 92. Anything
    // else takes 255 followed by four big-endian bytes.
    if (v >= -107 && v <= 107) {
        s += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        s += static_cast<char>((v - 108) / 256 + 247);
        s += static_cast<char>((v - 108) % 256);
    } else if (v <= -108 && v >= -1131) {
        s += static_cast<char>((-v - 108) / 256 + 251);
        s += static_cast<char>((-v - 108) % 256);
    } else {
        s += static_cast<char>(255);
        for (int i = 3; i >= 0; --i)
            s += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    }
    return s;
}

std::string cs_op(int op)
{
    return std::string(1, static_cast<char>(op));
}

std::string cs_esc(int op)
{
    // Two-byte operators are the escape byte 12 followed by the operator code.
    return std::string(1, '\x0c') + static_cast<char>(op);
}

std::vector<std::string> standard_subrs()
{
    return {
        cs_num(3) + cs_num(0) + cs_esc(cs_callothersubr) + cs_esc(cs_pop) + cs_esc(cs_pop) + cs_esc(33) +
            cs_op(cs_return),
        cs_num(0) + cs_num(1) + cs_esc(cs_callothersubr) + cs_op(cs_return),
        cs_num(0) + cs_num(2) + cs_esc(cs_callothersubr) + cs_op(cs_return),
        cs_op(cs_return),
    };
}

std::string box_glyph(int wx, int x, int y, int w, int h)
{
    // Sets sidebearing 0 and width wx, moves to (x, y), then draws right by w, up by h and left by
    // w before closing the path. For example, box_glyph(500, 50, 0, 400, 450) gives a box from
    // (50, 0) to (450, 450).
    return cs_num(0) + cs_num(wx) + cs_op(cs_hsbw) + cs_num(x) + cs_num(y) + cs_op(cs_rmoveto) + cs_num(w) +
        cs_num(0) + cs_op(cs_rlineto) + cs_num(0) + cs_num(h) + cs_op(cs_rlineto) + cs_num(-w) + cs_num(0) +
        cs_op(cs_rlineto) + cs_op(cs_closepath) + cs_op(cs_endchar);
}

Type1Parts type1_parts(const Type1Recipe& recipe)
{
    Type1Parts parts;
    std::string& c = parts.clear;
    c = "%!PS-AdobeFont-1.0: " + recipe.font_name + " 001.000\n";
    c += "11 dict begin\n/FontInfo 1 dict dup begin /FullName (" + recipe.font_name + ") readonly def end readonly def\n";
    c += "/FontName /" + recipe.font_name + " def\n";
    // With an empty encoding map the font uses StandardEncoding. Otherwise it gets a 256-entry
    // array of .notdef with the listed codes overwritten.
    if (recipe.encoding.empty()) {
        c += "/Encoding StandardEncoding def\n";
    } else {
        c += "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
        for (const auto& [code, name] : recipe.encoding)
            c += "dup " + std::to_string(code) + " /" + name + " put\n";
        c += "readonly def\n";
    }
    c += "/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n";
    c += "/FontBBox {0 -250 1000 1000} readonly def\ncurrentdict end\ncurrentfile eexec\n";

    std::string& e = parts.eexec;
    e = "dup /Private 9 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n";
    e += "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n";
    e += "/BlueValues [-10 0 500 510] def\n/MinFeature {16 16} def\n/password 5839 def\n";
    // A lenIV of 4 is left unwritten, since rd uses it the same way as a written one.
    if (recipe.len_iv != 4)
        e += "/lenIV " + std::to_string(recipe.len_iv) + " def\n";
    // Subrs is written only when the recipe has subroutines, and each one is encrypted with the
    // same lenIV as the glyphs.
    if (!recipe.subrs.empty()) {
        e += "/Subrs " + std::to_string(recipe.subrs.size()) + " array\n";
        for (size_t i = 0; i < recipe.subrs.size(); ++i)
            e += "dup " + std::to_string(i) + " " + rd(recipe.subrs[i], recipe.len_iv) + " NP\n";
        e += "ND\n";
    }
    e += "2 index /CharStrings " + std::to_string(recipe.glyphs.size()) + " dict dup begin\n";
    for (const Type1Glyph& g : recipe.glyphs)
        e += "/" + g.name + " " + rd(g.charstring, recipe.len_iv) + " ND\n";
    e += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";

    // The trailer is eight lines of 64 zeros, followed by cleartomark.
    for (int i = 0; i < 8; ++i)
        parts.trailer += std::string(64, '0') + "\n";
    parts.trailer += "cleartomark\n";
    return parts;
}

std::string type1_encrypted(const std::string& eexec_plain)
{
    // Four lead bytes go in front of the private text, which is then encrypted with key 55665.
    return encrypt("\x01\x02\x03\x04" + eexec_plain, 55665);
}

std::string pfb_file(const Type1Parts& parts)
{
    const std::string binary = type1_encrypted(parts.eexec);
    // Three segments follow, each introduced by 0x80 and a type byte with a little-endian length:
    // the clear text as type 1, the encrypted part as type 2 and the trailer as type 1. The file
    // ends with 0x80 and type 3.
    return "\x80\x01" + le32(parts.clear.size()) + parts.clear + "\x80\x02" + le32(binary.size()) + binary +
        "\x80\x01" + le32(parts.trailer.size()) + parts.trailer + "\x80\x03";
}

std::string pfa_file(const Type1Parts& parts)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = parts.clear;
    int column = 0;
    for (char b : type1_encrypted(parts.eexec)) {
        // Masking the high nibble keeps this correct even where char is signed.
        out += digits[(b >> 4) & 15];
        out += digits[b & 15];
        // Each line holds 32 cipher bytes, which is 64 hex digits.
        if (++column == 32) {
            out += '\n';
            column = 0;
        }
    }
    return out + "\n" + parts.trailer;
}

// Subroutines: 0-3 the standard ones; 4 hint replacement; 5 a box; 6 calls
// 7, a box; 8 only an unused glyph calls; 9 the hints that C switches to.
Type1Recipe sample_type1_recipe()
{
    Type1Recipe recipe;
    recipe.subrs = standard_subrs();
    recipe.subrs.push_back(cs_num(1) + cs_num(3) + cs_esc(cs_callothersubr) + cs_esc(cs_pop) + cs_op(cs_callsubr) +
                         cs_op(cs_return));
    recipe.subrs.push_back(cs_num(100) + cs_num(0) + cs_op(cs_rlineto) + cs_op(cs_return));
    recipe.subrs.push_back(cs_num(7) + cs_op(cs_callsubr) + cs_op(cs_return));
    recipe.subrs.push_back(cs_num(0) + cs_num(300) + cs_op(cs_rlineto) + cs_op(cs_return));
    recipe.subrs.push_back(cs_num(0) + cs_num(50) + cs_op(cs_rlineto) + cs_op(cs_return));
    recipe.subrs.push_back(cs_num(0) + cs_num(20) + cs_op(1) + cs_op(cs_return));
    // Every glyph from A to X shares this start and this end, and differs only in the subroutine
    // call between them.
    const std::string start = cs_num(0) + cs_num(600) + cs_op(cs_hsbw) + cs_num(100) + cs_num(0) + cs_op(cs_rmoveto);
    const std::string end = cs_num(-100) + cs_num(200) + cs_op(cs_rlineto) + cs_op(cs_closepath) + cs_op(cs_endchar);
    recipe.glyphs = {
        {".notdef", cs_num(0) + cs_num(500) + cs_op(cs_hsbw) + cs_op(cs_endchar)},
        {"A", start + cs_num(5) + cs_op(cs_callsubr) + end},
        {"B", start + cs_num(6) + cs_op(cs_callsubr) + end},
        {"C", start + cs_num(9) + cs_num(4) + cs_op(cs_callsubr) + end},
        {"D", start + cs_num(8) + cs_op(cs_callsubr) + end},
        {"X", start + cs_num(1) + cs_num(0) + cs_esc(cs_callothersubr) + cs_esc(cs_pop) + cs_op(cs_callsubr) + end},
        {"e", box_glyph(500, 50, 0, 400, 450)},
        {"acute", box_glyph(300, 100, 550, 150, 150)},
        {"eacute", cs_num(0) + cs_num(500) + cs_op(cs_hsbw) + cs_num(0) + cs_num(100) + cs_num(0) +
                       cs_num('e') + cs_num(194) + cs_esc(cs_seac)},
    };
    return recipe;
}

