/*
 * Reads the keywords of a figure special one at a time. Each keyword and value is ended with a
 * zero byte in place, and the place where the next one starts is returned. A word not in the table
 * comes back with index -1, and no value is read for it. Number values go through sscanf; a
 * failure or a non-finite result is reported and becomes 0.
 */
#include "specials/figure_keywords.h"

#include <cmath>
#include <cstdio>

#include "base/diagnostics.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"

const Keyword keyword_table[keyword_count] = {
    {"psfile", file_value, nullptr},   {"ifffile", file_value, "iff2ps"}, {"tekfile", file_value, "tek2ps"},
    {"hsize", number_value, nullptr},  {"vsize", number_value, nullptr},  {"hoffset", number_value, nullptr},
    {"voffset", number_value, nullptr}, {"hscale", number_value, nullptr}, {"vscale", number_value, nullptr},
    {"angle", number_value, nullptr},  {"llx", number_value, nullptr},    {"lly", number_value, nullptr},
    {"urx", number_value, nullptr},    {"ury", number_value, nullptr},    {"rwi", number_value, nullptr},
    {"rhi", number_value, nullptr},    {"clip", no_value, nullptr},
};

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Each letter of the word is lowered before it is compared with the lower-case table names, and a
// match needs both to end together: "HScale" finds hscale, but "hscal" finds nothing.
int find_keyword(const char* word)
{
    for (int i = 0; i < keyword_count; ++i) {
        const char* a = word;
        const char* b = keyword_table[i].name;
        while (*a && lower(*a) == *b)
            ++a, ++b;
        if (!*a && !*b)
            return i;
    }
    return -1;
}

// "%f" reads infinities and NaN too; neither can be passed on.
void read_keyword_number(const SpecialContext& ctx, KeywordResult& k)
{
    if (std::sscanf(k.value_text, "%f", &k.value_num) != 1 || !std::isfinite(k.value_num)) {
        special_error(ctx, format_text("Non-numeric value (%.100s) given for keyword %.100s", k.value_text,
                                  k.keyword_text)
                          .c_str());
        k.value_num = 0;
    }
}

} // namespace

KeywordResult parse_keyword(const SpecialContext& ctx, char* p)
{
    KeywordResult k;
    p = skip_special_blanks(p);
    if (!*p)
        return k;
    k.keyword_text = p;
    while (*p && !special_blank(*p) && *p != '=')
        ++p;
    // Kept before it is overwritten, because it tells whether '=' came right after the keyword.
    char terminator = *p;
    if (*p)
        *p++ = '\0';
    k.cursor = p;
    k.index = find_keyword(k.keyword_text);
    if (k.index < 0)
        return k;   // a value after it is parsed as the next keyword
    const KeywordKind kind = keyword_table[k.index].kind;
    if (kind == no_value)
        return k;
    // If blanks are followed by anything other than '=', the keyword has no value. A number
    // keyword then reads the empty text and is reported: "hscale 50" gives 0, and "50" becomes an
    // unknown keyword.
    if (terminator && terminator != '=') {
        p = skip_special_blanks(p);
        if (*p == '=') {
            ++p;
            terminator = '=';
        }
    }
    if (terminator == '=') {
        p = skip_special_blanks(p);
        char close = ' ';
        if (*p == '\'' || *p == '"')
            close = *p++;
        k.value_text = p;
        while (*p && *p != close)
            ++p;
        if (*p)
            *p++ = '\0';
    }
    k.cursor = p;
    if (kind == number_value)
        read_keyword_number(ctx, k);
    return k;
}
