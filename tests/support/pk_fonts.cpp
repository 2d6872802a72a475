/*
 * Test fixture support for loading PK fonts from a temporary directory. SetUp empties the
 * directory and sets the units and search paths, font registers a FontDesc in the run's font list,
 * write_pk and write_tfm put files where the paths look, and load runs load_font under capture. A
 * test writes its files before calling load.
 */
#include "support/pk_fonts.h"

#include <filesystem>

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_definition.h"
#include "fonts/pk_font.h"
#include "support/tfm_writer.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

void PkFontTest::SetUp()
{
    QuillTest::SetUp();
    // Removing the entries keeps the directory itself, which the PK and TFM paths name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        std::filesystem::remove_all(entry.path());
    test_run.dvi_input.conv = 1.0 / 65536;
    test_run.dvi_input.v_conv = 1.0 / 65536;
    test_run.dvi_input.alpha = 0.0625;
    test_run.dvi_input.font_size_tolerance = 66;
    test_run.dvi_input.mag = 1000;
    settings.pk_path = new_string(dir.path.string());
    settings.tfm_path = new_string(dir.path.string());
}

FontDesc* PkFontTest::font(const char* name, int dpi, int32_t checksum, const char* area)
{
    FontDesc* f = new_font_desc(test_run.fonts, checksum, 10 << 16, 10 << 16, new_string(name), new_string(area));
    // The loaded dpi starts equal to the wanted dpi.
    f->dpi = f->loaded_dpi = static_cast<uint16_t>(dpi);
    // New fonts go at the head of the list, so the latest is found first.
    f->next = test_run.fonts.font_tables.font_list;
    test_run.fonts.font_tables.font_list = f;
    return f;
}

void PkFontTest::write_pk(const std::string& name, int dpi, const PkWriter& pk) const
{
    // For "cmr" at 300 the file is "cmr.300pk".
    dir.write(name + "." + std::to_string(dpi) + "pk", pk.bytes());
}

void PkFontTest::write_tfm(const std::string& name) const
{
    TfmWriter tfm;
    // One character, 'A', half the design size wide.
    tfm.character('A', fix_word(0.5));
    dir.write(name + ".tfm", tfm.bytes());
}

Outcome PkFontTest::load(FontDesc* f)
{
    // The font is captured by pointer, so the FontDesc must outlive the call.
    return capture([f] { load_font(test_run.fonts, *f); });
}
