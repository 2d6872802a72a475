// What a run of the program inside the test process leaves behind: its
// fonts, its sections and its output (unit tests only: this uses the
// library).
//
//   Outcome o = run_words({"-q", "doc"});
//   EXPECT_EQ(stored(*font_named("f")), "abc");
//   expect_clean_end(o, dir / "doc.ps", "label");
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dvi/sectioning.h"
#include "fonts/font_desc.h"
#include "support/in_process.h"
#include "support/pk_writer.h"

// The letters a to z as black boxes of 8 by 10 pixels, each 9 wide.
std::vector<PkChar> letters();

// The newest descriptor of that name in font_list, or none.
FontDesc* font_named(const char* name);

// The codes of a font whose characters carry the exists mark, and those
// that have a stored glyph.
std::string marked(const FontDesc& f);
std::string stored(const FontDesc& f);

// The codes a section downloads of a font.
std::string codes_of(const SectionFont& f);

// The run ended normally or with a fatal message as its last line, and its
// output, if it was written, ends as every finished output does.
void expect_clean_end(const Outcome& o, const std::filesystem::path& output, const std::string& label);
