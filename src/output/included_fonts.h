// The fonts that an included PostScript figure uses. Such a file declares
// them in comment lines at its top:
//
//   %*Font: cmr10 10 9.96 41:E
//   %%VMusage: 3000 5000
//
// a font name (with an optional directory part ending in "/"), its size and
// its design size in big points, and the characters used: two hexadecimal
// digits (the first code), ":", then hexadecimal digits whose bits, most
// significant first, mark the codes from the first one upwards; and the
// printer memory the file needs. Before any output the section scan reads
// them (scan_included_fonts), defines or reuses a font descriptor for each
// font and size, and charges fonts and characters to the section like the
// page's own; each section then tells its figures which downloaded font
// stands for which font and size (store_included_fonts: "fstore" calls,
// defined with the figure's side, "ffont", in the prologue finclude.pro).
#pragma once

#include "fonts/font_desc.h"

struct RunParts;

// How a scan charges what a figure uses. The scan's current font is the
// same after each call.
struct IncludedFontCharges {
    void* context;                                              // handed to both calls: the scan's run
    bool (*use_font)(void* context, FontDesc& font);            // the font, loaded on first use
    bool (*use_char)(void* context, FontDesc& font, int code);  // a character, one unit of page cost with it
    long* page_cost;                            // the cost of the page being scanned
    // The glyph-marking pass of -a: the fonts are defined and decided and
    // their characters marked, so that their glyphs are kept; nothing is
    // entered, charged or reported (the section scan does that).
    bool marks_only;
};

// Distinct pairs of font name and directory that figures may name.
constexpr int max_included_font_names = 100;

struct IncludedFonts {
    // One chain per font name and directory, in order of creation: the
    // descriptors of its sizes through next_size, the size entered last
    // first.
    FontDesc* chains[max_included_font_names] = {};
    int chain_count = 0;
    bool included_fonts_used = false;   // a font comment was read: finclude.pro is needed
    // Set by the section scan while it runs; none: figures are not scanned.
    const IncludedFontCharges* charges = nullptr;
};


// Reads the comments at the top of the figure file found along the figure
// path (nothing when there is none): "%*Font:" and "%%VMusage:" lines, up
// to the first line that does not begin with "%!", "%%" or "%*"; lines are
// read to 499 characters. A VMusage comment makes the page's cost its value
// before the file plus the larger of the comment's numbers, in place of a
// unit per character of the file. Malformed lines are warned about and
// passed over: "No scaled size for included font" and "No design size for
// included font" (after the font's name; a size must be a positive decimal
// number), "Bad syntax in included font usage table" (after the list; a
// line without a list charges the font alone), "Missing data in VMusage
// comment". More than 100 font names are fatal ("! Too many fonts in
// included psfiles").
void scan_included_fonts(const RunParts& run, const char* name);

// For every font name that the section's figures use, after the section's
// downloads: the name, then for each of its sizes that the section
// downloaded (ps_used marked ps_used_download) the size as the comment wrote
// it and the downloaded font's name, then the number of pairs and "fstore".
void store_included_fonts(const RunParts& run);
