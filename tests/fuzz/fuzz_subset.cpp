// The Type 1 subsetter: a font file (PFB or PFA) cut to a few glyphs, read
// for its own encoding, and read as an encoding file.
#include <set>
#include <string>
#include <string_view>

#include "fonts/font_encoding.h"
#include "fonts/type1_program.h"
#include "fonts/type1_subset.h"
#include "fuzz/fuzz_targets.h"

void fuzz_subset(const uint8_t* data, size_t size)
{
    static const std::set<std::string> glyphs = {"A", "a", "e", "eacute", "Aring", "udieresis", "one", "fi"};
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    Type1SubsetResult result;
    std::string why;
    subset_type1(file, glyphs, result, why);
    FontEncoding encoding;
    Type1Program program;
    if (read_type1_program(file, program, why))
        read_builtin_encoding(program.clear, encoding);
    read_encoding_file(file, encoding);
}
