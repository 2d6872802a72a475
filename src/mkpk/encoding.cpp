#include "mkpk/encoding.h"

#include <cctype>
#include <cstring>

namespace {

// The PostScript delimiters end a name, as white space does.
bool ends_name(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || std::strchr("/[]{}()<>%", c);
}

// The text without its comments; a comment ends at the end of its line.
std::string without_comments(std::string_view text)
{
    std::string kept;
    bool comment = false;
    for (char c : text) {
        if (c == '%')
            comment = true;
        else if (c == '\n' || c == '\r')
            comment = false;
        if (!comment)
            kept += c;
    }
    return kept;
}

} // namespace

bool parse_encoding(std::string_view text, GlyphNames& names)
{
    const std::string code = without_comments(text);
    size_t open = code.find('[');
    if (open == std::string::npos)
        return false;
    size_t close = code.find(']', open);
    if (close == std::string::npos)
        return false;
    names.fill(".notdef");
    size_t count = 0;
    for (size_t i = open + 1; i < close;) {
        if (code[i] != '/') {
            ++i;
            continue;
        }
        size_t end = ++i;
        while (end < close && !ends_name(code[end]))
            ++end;
        if (count < names.size())
            names[count++] = code.substr(i, end - i);
        i = end;
    }
    return true;
}
