// Subsets of Type 1 fonts: the font program with only the glyphs a
// document uses, everything they reach (the pieces of accented characters
// built with seac, the subroutines they call) and nothing else, in the
// form the whole program takes in the output.
#pragma once

#include <set>
#include <string>
#include <string_view>

struct Type1SubsetResult {
    std::string text;        // the subset program, as type1_output_text writes it
    size_t glyphs = 0;       // CharStrings entries kept, .notdef included
    size_t subrs = 0;        // Subrs entries kept
    bool all_subrs = false;  // the subroutines reached could not be proved: all kept
};

// Subsets a PFB or PFA font program to the named glyphs and .notdef (names
// the font lacks are passed over). False with the reason when the program
// cannot be read: a malformed file, an eexec part or charstring that does
// not decrypt to the expected form, an accent whose pieces are not named by
// numbers.
bool subset_type1(std::string_view file, const std::set<std::string>& glyphs, Type1SubsetResult& result,
                  std::string& why);
