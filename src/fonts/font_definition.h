// DVI font definitions and the rule by which a definition reuses a font
// descriptor that already exists.
#pragma once

#include <cstdint>
#include <string_view>

#include "fonts/font_desc.h"

struct DviInput;
struct FontPart;

// Reads one fnt_def from `in` after its command byte; number_bytes is 1 to 4.
// A number defined before is ignored; otherwise the number is bound to a matching or
// new descriptor in dvi_fonts (and fast_fonts for 0..255).
void define_font(FontPart& fonts, DviInput& in, int number_bytes);

// The descriptor a definition (of the DVI file or of a virtual font) binds
// its number to. The area and name (at most 255 bytes each) are copied into
// the current string-pool block, each followed by a zero; the block is not
// extended for them ("! out of string space" when they pass its limit). A
// descriptor that match_font finds is reused and takes the checksum (the
// name's copy goes back to the pool); otherwise a new one is put at the head
// of font_list.
FontDesc* font_of_definition(FontPart& fonts, int32_t checksum, int32_t scaled_size, int32_t design_size, std::string_view area,
                             std::string_view name);

// A new descriptor, not yet linked into font_list.
FontDesc* new_font_desc(FontPart& fonts, int32_t checksum, int32_t scaled_size, int32_t design_size,
                        const char* name, const char* area);

// The first descriptor of font_list with this name and area at a size within
// the tolerance: one from included PostScript (with a scale name) matches
// any such size, others only the exact size; with a scale name given, a
// descriptor matches that has no scale name or the same one. None when no
// descriptor matches.
FontDesc* match_font(FontPart& fonts, const char* name, const char* area, int32_t scaled_size, const char* scale_name);
