// Resident fonts: reading map files, the precedence between the maps, and
// the decision on first use with its headers, document fonts and metrics.
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "config/resident_fonts.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_definition.h"
#include "fonts/font_loading.h"
#include "output/document.h"
#include "output/headers.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/record_names.h"
#include "support/scoped.h"
#include "support/tfm_writer.h"
#include "config/config_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// The characters a resident font's TFM file lists: those marked as existing.
int listed_characters(const FontDesc& font)
{
    // Counts only the entries whose flags carry char_exists, so other flags do not count. In
    // DecidingOnFirstUse, 'Z' is preset with char_big only and then cleared, which leaves 2 for
    // 'A' and 'B'.
    int count = 0;
    for (const CharDesc& c : font.chars)
        count += (c.flags & char_exists) != 0;
    return count;
}

// Each test gets its own temporary directory, which serves as both the configuration path and the
// TFM path. Maps and TFM files written there are found by read_font_maps and resident_font, and
// they vanish with the fixture.
class FontMaps : public QuillTest {
protected:
    TempDir dir;

    void SetUp() override
    {
        QuillTest::SetUp();
        settings.config_path = new_string(dir.path.string());
        settings.tfm_path = new_string(dir.path.string());
        // One DVI unit is one scaled point; one pixel is one point.
        test_run.dvi_input.conv = 1.0 / 65536;
        // With a DVI unit of one scaled point, this setting turns a width of 0.5 in a 10-point
        // font into 5 pixels, as DecidingOnFirstUse checks for 'A'.
        test_run.dvi_input.alpha = 0.0625;
    }

    // Reads the text as the main map.
    void read_main_map(const std::string& text)
    {
        dir.write("main.map", text);
        // The name is resolved against config_path, which is the temporary directory, so setting
        // it before read_font_maps selects the file just written.
        settings.font_map_name = "main.map";
        read_font_maps(test_run.config);
    }

    FontDesc* font(const char* name, const char* area = "")
    {
        // Both sizes are 10 points in scaled points (10 << 16 = 655360). An empty area means the
        // definition names no directory, which DecidingOnFirstUse shows is needed for a font to
        // become resident.
        return new_font_desc(test_run.fonts, 0, 10 << 16, 10 << 16, new_string(name), new_string(area));
    }

    // Decides a font: when it became resident, the number of characters
    // its TFM file lists (0 when it did not), and the error stream.
    std::pair<int, std::string> decide(FontDesc* f)
    {
        bool resident = false;
        // capture turns an exit into exit_code and collects stderr. The return value is checked
        // against f->resident so the two ways of reporting residency cannot disagree.
        Outcome o = capture([&] { resident = resident_font(run_parts(test_run), *f); });
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(resident, f->resident != nullptr) << f->name;
        // A non-resident font reports 0, so callers compare one number; a resident font with an
        // empty TFM file also gives 0, which is why blank is checked through f->resident as well.
        return {resident ? listed_characters(*f) : 0, o.err};
    }
};

const char* text_or_none(const char* text)
{
    // Null fields become "(none)", so EXPECT_STREQ compares absent values and failure messages
    // stay readable.
    return text ? text : "(none)";
}

} // namespace

TEST_F(FontMaps, MapLines)
{
    // The length makes the whole line "long \"...\" LongPS" exactly 499 characters: 499 minus the
    // 14 characters around the text.
    const std::string long_text(499 - std::string("long \"\" LongPS").size(), 'x');
    // The line reaches 499 characters inside an unclosed quote, so "tail TailPS" past that point
    // is read as a line of its own and the quote ends at the cut.
    const std::string cut_text(499 - std::string("cut CutPS \"").size(), 'y');
    // The cases cover these map forms: a lone TeX name takes itself as the PostScript name, and in
    // "a b c" the last bare word wins. Spaces and tabs after '<' are skipped, an unclosed quote
    // runs to the end of the line, and a bare '<' adds no download. A line starting with a space,
    // '*', '#', ';' or '%', a blank line, or one whose first word is quoted gives no entry.
    read_main_map("ptmr8r Times-Roman \"TeXBase1Encoding ReEncodeFont\" <8r.enc\n"
                  "cmr10\n"
                  "a b c\n"
                  "x\tX-PS   \" .167 SlantFont \"  <  \t x.enc <y.pfb\n"
                  "q Q \"unclosed text\n"
                  "s S <\n"
                  " indented Comment\n*star S\n#hash H\n;semi S\n%percent P\n\n"
                  "\"only an instruction\" <only.pfb\n"
                  "long \"" + long_text + "\" LongPS\n"
                  "cut CutPS \"" + cut_text + "tail TailPS\n");
    const struct {
        const char* tex_name;
        const char* ps_name;
        const char* instructions;
        const char* download;
    } cases[] = {
        {"ptmr8r", "Times-Roman", "TeXBase1Encoding ReEncodeFont", "8r.enc"},
        {"cmr10", "cmr10", nullptr, nullptr},
        {"a", "c", nullptr, nullptr},
        {"x", "X-PS", " .167 SlantFont ", "x.enc y.pfb"},
        {"q", "Q", "unclosed text", nullptr},
        {"s", "S", nullptr, nullptr},
        {"long", "LongPS", nullptr, nullptr},
        {"cut", "CutPS", nullptr, nullptr},
        {"tail", "TailPS", nullptr, nullptr},   // the rest of a line past 499 characters
    };
    for (const auto& c : cases) {
        const ResidentFont* e = find_resident(test_run.config.resident_fonts, c.tex_name);
        ASSERT_NE(e, nullptr) << c.tex_name;
        EXPECT_STREQ(e->key, c.tex_name);
        EXPECT_STREQ(e->tex_name, c.tex_name);
        EXPECT_STREQ(e->ps_name, c.ps_name);
        // The two long instruction texts are compared in full below, as std::string, to keep these
        // messages short.
        if (std::string(c.tex_name) != "long" && std::string(c.tex_name) != "cut") {
            EXPECT_STREQ(text_or_none(e->instructions), text_or_none(c.instructions)) << c.tex_name;
        }
        EXPECT_STREQ(text_or_none(e->download), text_or_none(c.download)) << c.tex_name;
    }
    EXPECT_EQ(std::string(find_resident(test_run.config.resident_fonts, "long")->instructions), long_text);
    EXPECT_EQ(std::string(find_resident(test_run.config.resident_fonts, "cut")->instructions), cut_text);
    // The comment lines, the quoted-first line and the middle word of "a b c" must leave no entry
    // under any spelling.
    for (const char* absent : {"indented", "*star", "star", "#hash", ";semi", "%percent", "only", "\"only", "b"})
        EXPECT_EQ(find_resident(test_run.config.resident_fonts, absent), nullptr) << absent;
}

TEST_F(FontMaps, MissingMapIsSilent)
{
    // Neither a missing main map nor a missing named map prints anything or ends the run.
    Outcome o = capture([&] {
        settings.font_map_name = "nowhere.map";
        read_font_maps(test_run.config);
        read_font_map(test_run.config, "elsewhere.map");
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(find_resident(test_run.config.resident_fonts, "cmr10"), nullptr);
}

// After the maps the pool block has room again for the names that the DVI
// file's font definitions write straight into it.
TEST_F(FontMaps, PoolHasRoomAfterTheMaps)
{
    settings.font_map_name = "nowhere.map";
    // Fills the current pool block with a 13000-character string, so the block is more than half
    // used when the maps are read.
    new_string(std::string(13000, 'x'));
    const char* full_block = storage.string_pool.block;
    read_font_maps(test_run.config);
    // Reading the maps moved the pool to a new block, and at most one byte of it is in use.
    EXPECT_NE(storage.string_pool.block, full_block);
    EXPECT_LE(storage.string_pool.next_string - storage.string_pool.block, 1);

    // A block less than half used stays.
    const char* block = storage.string_pool.block;
    read_font_maps(test_run.config);
    // The second reading keeps the block, because the new block was left less than half used.
    EXPECT_EQ(storage.string_pool.block, block);
}

// Additional maps ("p +" lines) beat the main map, a later additional map
// an earlier one, and within an additional map the last line wins; within
// the main map the first line wins. The run reads them itself.
TEST_F(FontMaps, PrecedenceBetweenMaps)
{
    // Only lines with '+' name additional maps; the plain "p main.map" replaces the main map name.
    dir.write("config.ps", "p +extra1.map\np +extra2.map\np main.map\n");
    dir.write("main.map", "f MainFirst\nf MainSecond\ng MainG\nh MainH\nk MainK\n");
    dir.write("extra1.map", "g Extra1G\nh Extra1H\nk Extra1K-first\nk Extra1K-last\n");
    dir.write("extra2.map", "h Extra2H\n");
    // TEXCONFIG, HOME and the working directory all point at the temporary directory and PRINTER
    // is unset, so the run reads this config.ps and no other.
    ScopedEnv texconfig("TEXCONFIG", dir.path.c_str());
    ScopedEnv home("HOME", dir.path.c_str());
    ScopedEnv printer("PRINTER", nullptr);
    ScopedDirectory here(dir.path);
    // The run reads the maps before it fails on the missing DVI file, so exit code 1 still leaves
    // the map entries to inspect.
    Outcome o = run_words({"-q", "missing.dvi"});
    EXPECT_EQ(o.exit_code, 1) << "the DVI file is missing";
    const struct {
        const char* tex_name;
        const char* ps_name;
    } cases[] = {{"f", "MainFirst"}, {"g", "Extra1G"}, {"h", "Extra2H"}, {"k", "Extra1K-last"}};
    for (const auto& c : cases) {
        const ResidentFont* e = find_resident(test_run.config.resident_fonts, c.tex_name);
        ASSERT_NE(e, nullptr) << c.tex_name;
        EXPECT_STREQ(e->ps_name, c.ps_name) << c.tex_name;
    }
}

TEST_F(FontMaps, DecidingOnFirstUse)
{
    read_main_map("cmr10\n"
                  "ptmr8r Times-Roman \"TeXBase1Encoding ReEncodeFont\" <8r.enc <ptmr8a.pfb\n"
                  "ptmr8x Times-Roman <8r.enc\n"
                  "blank BlankPS\n");
    TfmWriter tfm;
    // These widths are fix_word fractions of the design size: 'A' is half of 10 points, 'B' a
    // quarter.
    tfm.character('A', fix_word(0.5)).character('B', fix_word(0.25));
    for (const char* name : {"cmr10", "ptmr8r", "ptmr8x", "cmbx10"})
        dir.write(std::string(name) + ".tfm", tfm.bytes());
    dir.write("blank.tfm", TfmWriter{}.bytes());

    // A directory in the definition, or a name the maps do not hold.
    for (FontDesc* f : {font("cmr10", "/fonts/"), font("cmbx10")}) {
        auto [result, err] = decide(f);
        EXPECT_EQ(result, 0) << f->name;
        EXPECT_EQ(f->resident, nullptr) << f->name;
        EXPECT_EQ(err, "");
    }
    EXPECT_FALSE(test_run.config.resident_fonts.resident_fonts_used);

    FontDesc* times = font("ptmr8r");
    // A stale character is preset so the test can show that deciding clears all characters before
    // reading the TFM file.
    times->chars['Z'] = {77, nullptr, 7, char_big};
    auto [result, err] = decide(times);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(err, "");
    EXPECT_EQ(times->resident, find_resident(test_run.config.resident_fonts, "ptmr8r"));
    // This compares pointers: the font's name is replaced by the map entry's own string.
    EXPECT_EQ(times->name, times->resident->tex_name);
    EXPECT_EQ(times->load_state, load_loaded);
    EXPECT_EQ(times->chars['A'].flags, char_exists);
    // 0.5 times 10 points is 5 points, and one pixel is one point here, so the width is 5.
    EXPECT_EQ(times->chars['A'].pixel_width, 5);
    EXPECT_EQ(times->chars['B'].flags, char_exists);
    EXPECT_EQ(times->chars['Z'].flags, 0) << "the characters are cleared first";
    EXPECT_EQ(times->chars['Z'].pixel_width, 0);
    EXPECT_TRUE(test_run.config.resident_fonts.resident_fonts_used);

    // The same PostScript font under another TeX name, and a printer font.
    EXPECT_EQ(decide(font("ptmr8x")).first, 2);
    EXPECT_EQ(decide(font("cmr10")).first, 2);
    // Resident, but its TFM file lists no character.
    FontDesc* blank = font("blank");
    EXPECT_EQ(decide(blank).first, 0);
    EXPECT_NE(blank->resident, nullptr);

    // Document fonts are listed in order of first use, with each PostScript name once, even though
    // two TeX names lead to Times-Roman.
    EXPECT_EQ(names_of(test_run.output.document.document_fonts), (std::vector<std::string>{"Times-Roman", "cmr10", "BlankPS"}));
    std::vector<std::pair<std::string, std::string>> headers;
    for (const HeaderRecord* h : test_run.output.header_list.headers)
        headers.emplace_back(h->name, text_or_none(h->font_name));
    // Only two headers are recorded, so the <8r.enc of ptmr8x does not add a second one. The
    // encoding carries the font's PostScript name and the .pfb carries none.
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"8r.enc", "Times-Roman"},
                                                                         {"ptmr8a.pfb", "(none)"}}));
}

// -V prints fonts that would be downloaded as bitmap fonts; the traces come
// with debug bit 4.
TEST_F(FontMaps, PkInsteadOfDownloadedFonts)
{
    read_main_map("cmr10\nptmr8r Times-Roman <8r.enc <ptmr8a.pfb\n");
    TfmWriter tfm;
    tfm.character('A', fix_word(0.5));
    dir.write("cmr10.tfm", tfm.bytes());
    // This is the setting behind -V: fonts that would need downloads are left to bitmap fonts
    // instead.
    settings.ps_fonts_as_pk = true;
    FontDesc* times = font("ptmr8r");
    FontDesc* roman = font("cmr10");
    settings.debug_flags = debug_fonts;

    // ptmr8r has downloads, so it is refused and the debug trace names both the TeX and the
    // PostScript name.
    auto [times_result, times_err] = decide(times);
    EXPECT_EQ(times_result, 0);
    EXPECT_EQ(times->resident, nullptr);
    EXPECT_EQ(times_err, "Using PK font ptmr8r for <Times-Roman>.\n");

    auto [roman_result, roman_err] = decide(roman);
    // cmr10 has no download, so it stays resident even with the setting; its TFM file lists one
    // character.
    EXPECT_EQ(roman_result, 1);
    EXPECT_NE(roman->resident, nullptr);
    EXPECT_EQ(roman_err, "Font cmr10 <cmr10> is resident.\n");

    EXPECT_EQ(names_of(test_run.output.document.document_fonts), std::vector<std::string>{"cmr10"});
    // The refused font leaves neither a document font nor a header behind.
    EXPECT_TRUE(test_run.output.header_list.headers.empty());
}

TEST_F(FontMaps, DocumentFontsNameEachFontOnce)
{
    std::string map, expected = "%%DocumentFonts:";
    const char* names[] = {"Downloaded-Font-01", "Printer-Font-02", "Downloaded-Font-03", "Printer-Font-04"};
    TfmWriter tfm;
    tfm.character('A', fix_word(0.5));
    for (int i = 0; i < 4; ++i) {
        std::string tex = "f" + std::to_string(i);
        // Even i get a download and odd i are printer fonts. Each "again" line maps a second TeX
        // name to the same PostScript name without a download.
        map += tex + " " + names[i] + (i % 2 ? "\n" : " <" + tex + ".pfb\n");
        map += tex + "again " + names[i] + "\n";
        dir.write(tex + ".tfm", tfm.bytes());
        dir.write(tex + "again.tfm", tfm.bytes());
    }
    read_main_map(map);
    for (int i = 0; i < 4; ++i) {
        decide(font(new_string("f" + std::to_string(i))));
        decide(font(new_string("f" + std::to_string(i) + "again")));
    }
    test_run.facts.output_name = new_string((dir.path / "doc.ps").string());
    settings.input_name = new_string("doc.dvi");
    // With headers turned off, the missing .pfb files are not looked for while the output is
    // written.
    settings.no_headers = true;   // the font programs are not there
    Outcome o = capture([] {
        open_output(run_parts(test_run), 1);
        finish_output(run_parts(test_run));
    });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    std::string text = read_file(dir.path / "doc.ps");
    // Each of the four names appears once, although two TeX fonts use each, and the fourth name
    // goes on a "%%+" continuation line.
    EXPECT_NE(text.find("%%DocumentFonts: Downloaded-Font-01 Printer-Font-02 Downloaded-Font-03\n"
                        "%%+ Printer-Font-04\n"),
              std::string::npos)
        << text;
}
