// Tests that load PK fonts from a directory of their own:
//
//   class MyTest : public PkFontTest {};
//   TEST_F(MyTest, Something) {
//       write_pk("cmr", 300, PkWriter().character({.code = 'A', .glyph = Glyph(3, 3, true)}));
//       FontDesc* f = font("cmr");
//       Outcome o = load(f);
//   }
#pragma once

#include <string>

#include "fonts/font_desc.h"
#include "support/in_process.h"
#include "support/pk_writer.h"
#include "support/programs.h"

class PkFontTest : public QuillTest {
protected:
    TempDir dir;

    // TeX's units with one pixel per point (conv 1/65536, alpha 1/16), a
    // magnification of 1000 at 300 dpi, and the directory as PK and TFM
    // path. The directory starts empty (again, when a table of cases
    // calls SetUp for each).
    void SetUp() override;

    // A font of 10pt at 10pt design size, wanted at dpi.
    FontDesc* font(const char* name, int dpi = 300, int32_t checksum = 0, const char* area = "");

    // Writes "<name>.<dpi>pk" (in a subdirectory when name has one).
    void write_pk(const std::string& name, int dpi, const PkWriter& pk) const;
    // A TFM file for fonts whose PK file is missing.
    void write_tfm(const std::string& name) const;

    // load_font, its end and its messages.
    static Outcome load(FontDesc* f);
};
