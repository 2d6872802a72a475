/*
 * Builds a test font of 26 lowercase letters, finds a loaded font of the test run by name, lists a
 * font's character codes as strings, and checks that a run ended in an accepted way.
 */
#include "support/run_results.h"

#include <gtest/gtest.h>

#include "support/programs.h"
#include "fonts/font_part.h"
#include "support/test_run.h"

std::vector<PkChar> letters()
{
    std::vector<PkChar> chars;
    for (int code = 'a'; code <= 'z'; ++code)
        chars.push_back({.code = code, .glyph = Glyph(8, 10, true), .voff = 10, .dx = 9});
    return chars;
}

FontDesc* font_named(const char* name)
{
    // Walks test_run's font list in order; the first font with that name wins, and nullptr comes
    // back when none matches.
    for (FontDesc* f = test_run.fonts.font_tables.font_list; f; f = f->next)
        if (std::string(f->name) == name)
            return f;
    return nullptr;
}

std::string marked(const FontDesc& f)
{
    std::string codes;
    // Codes come out in ascending order, one char each, so code 97 appears as 'a'.
    for (int c = 0; c < 256; ++c)
        if (f.chars[c].flags & char_exists)
            codes += static_cast<char>(c);
    return codes;
}

std::string stored(const FontDesc& f)
{
    std::string codes;
    for (int c = 0; c < 256; ++c)
        if (f.chars[c].packet)
            codes += static_cast<char>(c);
    return codes;
}

std::string codes_of(const SectionFont& f)
{
    std::string codes;
    for (int c = 0; c < 256; ++c)
        if (f.codes.contains(c))
            codes += static_cast<char>(c);
    return codes;
}

void expect_clean_end(const Outcome& o, const std::filesystem::path& output, const std::string& label)
{
    // Exit 1 passes only when the last "quill: " message, searched before the final character of
    // standard error, starts "quill: !". Any output file must end with the "%%EOF" line.
    ASSERT_TRUE(o.exit_code == 0 || o.exit_code == 1) << label;
    if (o.exit_code == 1) {
        size_t last = o.err.rfind("quill: ", o.err.size() - 2);
        ASSERT_NE(last, std::string::npos) << label << o.err;
        EXPECT_EQ(o.err.substr(last, 8), "quill: !") << label << o.err;
    }
    if (std::filesystem::exists(output)) {
        std::string ps = read_file(output);
        EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n") << label;
    }
}
