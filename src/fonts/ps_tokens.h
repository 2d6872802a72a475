// A reader of PostScript tokens in text that is PostScript program (font
// programs' cleartext, encoding files, the instructions of font map lines):
// enough to pick names, numbers and brackets out of it, not to run it.
#pragma once

#include <string_view>

struct PsTokens {
    std::string_view text;
    size_t pos = 0;

    // The next token, comments and white space skipped: a name ("/A"), a
    // bracket or brace, a string or hexadecimal string whole, or a word;
    // empty at the end of the text.
    std::string_view next();
};

// Reads a decimal integer token; false when the token is none.
bool ps_integer(std::string_view token, long& value);
