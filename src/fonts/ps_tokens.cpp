/*
 * Splits PostScript text into tokens by advancing pos through text. Each token is a view into
 * text, so it lives only as long as the text. ps_integer accepts an optional sign followed by at
 * most 9 digits, so the value fits even a 32-bit long.
 */
#include "fonts/ps_tokens.h"

#include <cstring>

namespace {

bool is_white(char c)
{
    // A NUL byte counts as white space.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool is_delimiter(char c)
{
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

} // namespace

std::string_view PsTokens::next()
{
    for (;;) {
        while (pos < text.size() && is_white(text[pos]))
            ++pos;
        if (pos >= text.size())
            return {};
        if (text[pos] != '%')
            break;
        // A comment runs from % to the end of the line.
        while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    }
    const size_t start = pos;
    const char c = text[pos++];
    if (c == '[' || c == ']' || c == '{' || c == '}')
        return text.substr(start, 1);
    if (c == '(') {
        // Strings nest their parentheses; a backslash escapes one.
        int depth = 1;
        while (pos < text.size() && depth > 0) {
            const char d = text[pos++];
            // The backslash skips the next character, so "(a\)b)" is one string.
            if (d == '\\')
                ++pos;
            else if (d == '(')
                ++depth;
            else if (d == ')')
                --depth;
        }
        // A backslash as the last character can push pos one past the end.
        if (pos > text.size())
            pos = text.size();
        return text.substr(start, pos - start);
    }
    if ((c == '<' || c == '>') && pos < text.size() && text[pos] == c) {
        ++pos;   // "<<" or ">>"
        return text.substr(start, 2);
    }
    if (c == '<') {
        // A hexadecimal string runs up to and including the first '>', or to the end of the text.
        while (pos < text.size() && text[pos - 1] != '>')
            ++pos;
        return text.substr(start, pos - start);
    }
    if (c == '>')
        return text.substr(start, 1);
    // An immediately evaluated name ("//name") keeps both slashes.
    if (c == '/' && pos < text.size() && text[pos] == '/')
        ++pos;
    while (pos < text.size() && !is_white(text[pos]) && !is_delimiter(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

bool ps_integer(std::string_view token, long& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';
    // Example: "1234567890" has ten digits and is refused.
    if (i == token.size() || token.size() - i > 9)
        return false;
    long v = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
        v = v * 10 + (token[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}
