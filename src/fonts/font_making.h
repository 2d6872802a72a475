// Making a PK font that the search did not find.
#pragma once

// Called once by the PK search, for a font without a directory of its own,
// before its last search at the wanted resolution.
void make_font(const char* font_name, int dpi, int base_dpi);
