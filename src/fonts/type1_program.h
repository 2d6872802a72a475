// Type 1 font programs as files hold them: the cleartext part, the eexec
// part (binary segments of an MS-DOS font file, PFB, or hexadecimal digits
// in a PFA file) and the trailer of zeros and cleartomark; and the parts of
// the decrypted eexec text that a subset rewrites: the Subrs array and the
// CharStrings dictionary, entry by entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_encoding.h"

struct Type1Program {
    std::string clear;     // the cleartext part as in the file, through "eexec" and its line end
    std::string eexec;     // the eexec part, decrypted: four random bytes, then the private text
    std::string trailer;   // what follows the eexec part
};

// True when the bytes start like a font program: a PFB segment header, or
// the "%!PS-AdobeFont" / "%!FontType1" line of a PFA file.
bool looks_like_type1(std::string_view file);

// Splits a PFB or PFA file into its parts and decrypts the eexec part.
// False with the reason when it is neither or is malformed.
bool read_type1_program(std::string_view file, Type1Program& program, std::string& why);

// The program as it goes into PostScript output: the cleartext with
// carriage returns as newlines, a newline, the eexec part encrypted again
// in lines of 76 hexadecimal digits, a newline, and the trailer.
std::string type1_output_text(const Type1Program& program);

// One Subrs or CharStrings entry of the eexec text: "dup 5 23 RD <23
// bytes> NP" or "/A 23 RD <23 bytes> ND".
struct Type1Entry {
    std::string_view key;   // the glyph name without its slash; empty for a subroutine
    long index = 0;         // the subroutine number
    size_t begin = 0;       // where the entry starts ("dup" or the name)
    size_t end = 0;         // where the next entry (or the text after the last) starts
    size_t data = 0;        // the encrypted charstring's first byte
    size_t length = 0;      // and its length
};

struct Type1Private {
    long len_iv = 4;                   // random bytes before each charstring; -1: not encrypted
    long subrs_count = 0;
    std::vector<Type1Entry> subrs;     // in file order
    size_t charstrings_count_begin = 0;   // the number after "/CharStrings"
    size_t charstrings_count_end = 0;
    std::vector<Type1Entry> charstrings;  // in file order
};

// Finds lenIV, the Subrs entries and the CharStrings entries of the
// decrypted eexec text. False with the reason when their form is not the
// one fonts are written in.
bool read_type1_private(std::string_view eexec, Type1Private& info, std::string& why);

// The font's own encoding from its cleartext ("StandardEncoding" or an
// array filled with "dup code /name put"); false when it has another form.
bool read_builtin_encoding(std::string_view clear, FontEncoding& encoding);
