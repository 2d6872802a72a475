// Font subsets of the run (-j): which glyphs of each downloaded Type 1 font
// program the document uses, gathered once every section has been scanned,
// and the subset that is copied in place of the whole program.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fonts/char_set.h"
#include "fonts/font_desc.h"

struct FontPart;

// The characters of a resident font that the sections send.
struct FontUse {
    const FontDesc* font;
    CharSet codes;
    bool figures;   // included PostScript sets text in it: any glyph may be shown
};

// One font file that a resident font downloads.
struct SubsetPlan {
    std::set<std::string> glyphs;   // names, through the font's encoding
    std::string whole_reason;       // not empty: the file is sent whole, and why
    bool whole_silently = false;    // a header in its own right, or a figure's font: sent whole
    bool made = false;              // text (or the decision to send it whole) is ready
    bool subset = false;
    std::string text;
};

struct FontSubsets {
    std::map<std::string, SubsetPlan> plans;   // by header name
};


// Plans the subsets of the font files that the used resident fonts
// download: the codes of every size and section, through the encoding of
// each map entry (its encoding file, or the font's own). A file
// that is not among downloaded_only (the headers that resident fonts
// download and no one asked for in their own right), and the files of a
// font that figures use (their character lists may be missing), go whole.
void plan_font_subsets(FontPart& fonts, const std::vector<FontUse>& uses, const std::set<std::string>& downloaded_only);

// The text to copy for a header in place of the file: true with the subset
// when one is planned and could be made; false when the file is to be
// copied whole (with a warning, once, when its subset could not be made).
bool font_subset_text(FontPart& fonts, const char* name, std::string& text);
