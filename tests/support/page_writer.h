// Writing a whole output file of one section with one page through the
// real document code, for tests that render what a page draws.
#pragma once

#include <filesystem>
#include <functional>

// Settings for a page written into dir as "page.ps" (from "page.dvi", at
// magnification 1000, quietly), with headers searched in dir first; the
// box font is written there as "testfont.pro".
void prepare_page_output(const std::filesystem::path& dir);

// The prologue, @start, the section's font downloads (written inside
// TeXDict), the setup, one page with the given content and the trailer.
// The output must be named in the settings; errors end as in a run.
void write_one_page(const std::function<void()>& downloads, const std::function<void()>& content);

// A Type 3 font for "Fa": character code c is a 3 x 3 pixel square whose
// bottom-left corner is the reference point, with an advance of c - 64
// pixels (so "J" advances 10). Written as a header file.
extern const char* const box_font_header;
