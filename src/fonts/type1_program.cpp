/*
 * Splits a Type 1 font file into cleartext, decrypted eexec text and trailer. read_type1_program
 * picks the PFB or PFA reader by the first byte. type1_output_text puts the parts back together as
 * PFA text. read_type1_private scans the decrypted text with Scanner and records the byte offsets
 * of lenIV, the Subrs entries and the CharStrings entries, which lets a caller copy entries by
 * range. read_builtin_encoding tokenizes the cleartext for the /Encoding array.
 */
#include "fonts/type1_program.h"

#include <cstdint>
#include <cstring>

#include "fonts/ps_tokens.h"
#include "fonts/type1_cipher.h"

namespace {

constexpr const char hex_digits[] = "0123456789ABCDEF";

// Reads four little-endian bytes: s[at + 3] goes in first and ends up highest. For example, 10 27
// 00 00 gives 0x2710, which is 10000.
uint32_t le32(std::string_view s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// PFB segments are: byte 128, a type, then (except for type 3) a four-byte length and the data.
// Text segments go to clear until the first binary segment and to trailer after it, and all binary
// segments are joined before one decryption.
bool read_pfb(std::string_view file, Type1Program& program, std::string& why)
{
    std::string encrypted;
    bool after_binary = false;
    size_t pos = 0;
    for (;;) {
        if (pos + 2 > file.size() || static_cast<unsigned char>(file[pos]) != 128) {
            why = "malformed segment header";
            return false;
        }
        const int type = static_cast<unsigned char>(file[pos + 1]);
        if (type == 3)
            break;
        if ((type != 1 && type != 2) || pos + 6 > file.size()) {
            why = "malformed segment header";
            return false;
        }
        const uint32_t length = le32(file, pos + 2);
        pos += 6;
        // The length is compared with what remains, so that pos + length cannot overflow.
        if (length > file.size() - pos) {
            why = "segment longer than the file";
            return false;
        }
        std::string_view data = file.substr(pos, length);
        pos += length;
        if (type == 2) {
            if (!program.trailer.empty()) {
                why = "binary segment after the trailer";
                return false;
            }
            encrypted.append(data);
            after_binary = true;
        } else {
            (after_binary ? program.trailer : program.clear).append(data);
        }
        // A file that ends without a type 3 segment is still accepted.
        if (pos == file.size())
            break;
    }
    // The decrypted eexec part starts with four random bytes, so fewer than four bytes cannot hold
    // any text.
    if (encrypted.size() < 4) {
        why = "no eexec part";
        return false;
    }
    program.eexec = type1_decrypt(encrypted, eexec_key);
    return true;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A PFA file: the cleartext through "eexec" and the white space after it,
// hexadecimal digits, then the trailer, which begins where the run of
// zeros before the last "cleartomark" begins.
bool read_pfa(std::string_view file, Type1Program& program, std::string& why)
{
    const size_t eexec = file.find("currentfile eexec");
    // The last cleartomark is used, so that the trailer is the file's final part.
    const size_t mark = file.rfind("cleartomark");
    if (eexec == std::string_view::npos || mark == std::string_view::npos || mark < eexec) {
        why = "no eexec part";
        return false;
    }
    size_t start = eexec + std::strlen("currentfile eexec");
    // Clear ends after the white space that follows "eexec", so the hexadecimal digits start at
    // start.
    while (start < file.size() && std::strchr(" \t\r\n", file[start]))
        ++start;
    size_t zeros = mark;
    while (zeros > start && std::strchr("0 \t\r\n", file[zeros - 1]))
        --zeros;
    std::string encrypted;
    int high = -1;
    for (size_t i = start; i < zeros; ++i) {
        const int v = hex_value(file[i]);
        if (v < 0) {
            if (std::strchr(" \t\r\n", file[i]))
                continue;
            why = "not hexadecimal in the eexec part";
            return false;
        }
        if (high < 0) {
            high = v;
        } else {
            encrypted += static_cast<char>(high << 4 | v);
            high = -1;
        }
    }
    if (encrypted.size() < 4) {
        why = "no eexec part";
        return false;
    }
    program.clear = std::string(file.substr(0, start));
    program.trailer = std::string(file.substr(zeros));
    program.eexec = type1_decrypt(encrypted, eexec_key);
    return true;
}

// Cleartext as copied: a carriage return is a line end.
void append_text(std::string& out, std::string_view text)
{
    for (char c : text)
        out += c == '\r' ? '\n' : c;
}

// A byte scanner over the eexec text, which mixes words with binary data.
struct Scanner {
    std::string_view text;
    size_t pos = 0;

    void skip_space()
    {
        // The text[pos] test is needed because strchr also matches the terminating NUL, which
        // would otherwise treat a zero byte as space.
        while (pos < text.size() && std::strchr(" \t\r\n", text[pos]) && text[pos])
            ++pos;
    }
    std::string_view word()
    {
        skip_space();
        const size_t start = pos;
        // Because strchr matches the terminating NUL, a zero byte also ends a word.
        while (pos < text.size() && !std::strchr(" \t\r\n{}[]()<>", text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    }
    bool integer(long& value) { return ps_integer(word(), value); }
    bool peek(std::string_view w)
    {
        size_t saved = pos;
        bool found = word() == w;
        pos = saved;
        return found;
    }
    // "<length> RD " then the data; after it the closing word or words.
    bool data(Type1Entry& entry, std::string_view close)
    {
        long length;
        if (!integer(length) || length < 0 || word().empty() || pos >= text.size())
            return false;
        // Exactly one byte separates RD from the data, and the data may itself begin with a blank.
        ++pos;   // the one blank after RD
        if (static_cast<size_t>(length) > text.size() - pos)
            return false;
        entry.data = pos;
        entry.length = static_cast<size_t>(length);
        pos += entry.length;
        std::string_view w = word();
        if (w == "noaccess")
            w = word() == close ? close : std::string_view{};
        return !w.empty();
    }
};

// The position after "/key <number> <word>", with the number, searching
// from `from`; npos when there is none.
size_t find_counted(std::string_view text, std::string_view key, std::string_view kind, size_t from, long& count,
                    size_t& count_begin, size_t& count_end)
{
    // The key must be followed by white space, so "/Subrs" does not match a longer name.
    // count_begin and count_end mark the digits so that a caller can replace the number.
    for (size_t at = text.find(key, from); at != std::string_view::npos; at = text.find(key, at + 1)) {
        Scanner s{text, at + key.size()};
        if (s.pos < text.size() && !std::strchr(" \t\r\n", text[s.pos]))
            continue;
        s.skip_space();
        count_begin = s.pos;
        if (!s.integer(count))
            continue;
        count_end = s.pos;
        if (s.word() == kind)
            return s.pos;
    }
    return std::string_view::npos;
}

} // namespace

bool looks_like_type1(std::string_view file)
{
    if (file.size() >= 2 && static_cast<unsigned char>(file[0]) == 128 && file[1] == 1)
        return true;
    return file.substr(0, 14) == "%!PS-AdobeFont" || file.substr(0, 11) == "%!FontType1";
}

bool read_type1_program(std::string_view file, Type1Program& program, std::string& why)
{
    program = Type1Program{};
    // Any file starting with byte 128 is read as PFB, whatever its segment type.
    if (!file.empty() && static_cast<unsigned char>(file[0]) == 128)
        return read_pfb(file, program, why);
    if (looks_like_type1(file))
        return read_pfa(file, program, why);
    why = "not a Type 1 font program";
    return false;
}

std::string type1_output_text(const Type1Program& program)
{
    std::string out;
    append_text(out, program.clear);
    out += '\n';
    const std::string encrypted = type1_encrypt(program.eexec, eexec_key);
    int digits = 0;
    for (char byte : encrypted) {
        const auto c = static_cast<unsigned char>(byte);
        out += hex_digits[c >> 4];
        out += hex_digits[c & 15];
        digits += 2;
        // 76 digits means 38 bytes per line.
        if (digits == 76) {
            out += '\n';
            digits = 0;
        }
    }
    if (digits != 0)
        out += '\n';
    append_text(out, program.trailer);
    return out;
}

bool read_type1_private(std::string_view eexec, Type1Private& info, std::string& why)
{
    info = Type1Private{};
    size_t unused_begin, unused_end;
    long len_iv;
    const size_t lenIV = eexec.find("/lenIV");
    if (lenIV != std::string_view::npos) {
        Scanner s{eexec, lenIV + 6};
        // Without /lenIV, the default of 4 stays.
        if (!s.integer(len_iv) || len_iv < -1 || len_iv > 64) {
            why = "unreadable lenIV";
            return false;
        }
        info.len_iv = len_iv;
    }

    size_t charstrings_from = 0;
    size_t subrs = find_counted(eexec, "/Subrs", "array", 0, info.subrs_count, unused_begin, unused_end);
    if (subrs != std::string_view::npos) {
        if (info.subrs_count < 0 || info.subrs_count > 65535) {
            why = "unreadable Subrs";
            return false;
        }
        Scanner s{eexec, subrs};
        for (;;) {
            s.skip_space();
            const size_t begin = s.pos;
            // Subrs entries continue while the next word is "dup"; the word after the array (such
            // as ND) ends the loop.
            if (!s.peek("dup"))
                break;
            s.word();
            Type1Entry entry;
            entry.begin = begin;
            if (!s.integer(entry.index) || entry.index < 0 || entry.index >= info.subrs_count ||
                !s.data(entry, "put")) {
                why = "unreadable Subrs entry";
                return false;
            }
            if (!info.subrs.empty())
                info.subrs.back().end = begin;
            entry.end = s.pos;
            info.subrs.push_back(entry);
        }
        // The CharStrings search starts after the Subrs, so that bytes inside subroutine data
        // cannot be taken for the key.
        charstrings_from = s.pos;
    }

    long count;
    const size_t dict = find_counted(eexec, "/CharStrings", "dict", charstrings_from, count,
                                     info.charstrings_count_begin, info.charstrings_count_end);
    if (dict == std::string_view::npos) {
        why = "no CharStrings";
        return false;
    }
    Scanner s{eexec, dict};
    if (s.word() != "dup" || s.word() != "begin") {
        why = "unreadable CharStrings";
        return false;
    }
    for (;;) {
        s.skip_space();
        const size_t begin = s.pos;
        // Entries start with a slash, and the first other word (such as "end") ends the
        // dictionary.
        if (s.pos >= eexec.size() || eexec[s.pos] != '/')
            break;
        ++s.pos;
        Type1Entry entry;
        entry.begin = begin;
        entry.key = s.word();
        if (entry.key.empty() || !s.data(entry, "def")) {
            why = "unreadable CharStrings entry";
            return false;
        }
        if (!info.charstrings.empty())
            info.charstrings.back().end = begin;
        entry.end = s.pos;
        info.charstrings.push_back(entry);
    }
    if (info.charstrings.empty()) {
        why = "no CharStrings";
        return false;
    }
    return true;
}

bool read_builtin_encoding(std::string_view clear, FontEncoding& encoding)
{
    PsTokens tokens{clear};
    std::string_view token;
    // Finds the first "/Encoding" token in the cleartext.
    while (!(token = tokens.next()).empty() && token != "/Encoding") {
    }
    if (token.empty())
        return false;
    token = tokens.next();
    if (token == "StandardEncoding") {
        encoding = standard_encoding();
        return true;
    }
    long size;
    if (!ps_integer(token, size) || tokens.next() != "array")
        return false;
    encoding.name.clear();
    encoding.glyphs.fill(".notdef");
    // The array is filled with ".notdef" in a loop, then entry by entry.
    while (!(token = tokens.next()).empty() && token != "def") {
        // Tokens other than "dup", such as the filling loop's, are skipped. A "dup" not followed
        // by an integer is skipped too.
        if (token != "dup")
            continue;
        long code;
        if (!ps_integer(tokens.next(), code))
            continue;
        std::string_view name = tokens.next();
        // The declared array size is not checked; codes must lie in 0..255, and each entry must
        // have the form "/name put".
        if (code < 0 || code > 255 || name.size() < 2 || name[0] != '/' || tokens.next() != "put")
            return false;
        encoding.glyphs[static_cast<size_t>(code)] = std::string(name.substr(1));
    }
    return token == "def";
}
