// The text of a font download: names, the df/dfs head, one entry per
// character in the small and big forms, D and I, the split of huge glyphs,
// the resident form; and the printer memory charged for fonts and
// characters.
#include <algorithm>
#include <cctype>
#include <string>

#include "base/settings.h"
#include "config/resident_fonts.h"
#include "dvifile/dvi_input.h"
#include "fonts/char_set.h"
#include "fonts/font_costs.h"
#include "fonts/font_download.h"
#include "fonts/pk_font.h"
#include "output/primitives.h"
#include "support/output_capture.h"
#include "support/pk_fonts.h"
#include "support/tfm_writer.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

class Download : public PkFontTest {
protected:
    // Loads cmr.300pk written from pk.
    FontDesc* loaded(const PkWriter& pk, int dpi = 300)
    {
        // The file is always written as the 300 dpi font, so a request at another resolution, such
        // as 329 in AScaledFontIsRescaledOnce, finds it only through the last-resort sizes and
        // gets it scaled.
        write_pk("cmr", 300, pk);
        FontDesc* f = font("cmr", dpi);
        Outcome o = load(f);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return f;
    }

    // n is the font number handed to download_font. The captured text covers only this call;
    // new_line closes a line still open, so non-empty output ends with a newline, while an empty
    // set leaves the text empty.
    static std::string download(FontDesc& f, std::initializer_list<int> codes, int n = 1)
    {
        CharSet set;
        for (int code : codes)
            set.add(code);
        OutputCapture out;
        download_font(test_run.fonts, test_run.output, f, set, n);
        new_line(test_run.output.output_state);
        return out.text();
    }
};

// A 1 × 1 black glyph with escapement dx, small enough for the small entry form.
PkChar dot(int code, int dx = 3)
{
    return {.code = code, .glyph = Glyph(1, 1, true), .dx = dx};
}

// The writer breaks lines between tokens, as the expected texts show, so comparisons drop all
// whitespace; the cast keeps isspace defined for bytes above 127.
std::string without_blanks(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }),
               text.end());
    return text;
}

} // namespace

TEST_F(Download, FontNumbersAreNames)
{
    FontDesc* f = loaded(PkWriter().character(dot('a')));
    // Numbers 62 and 63 give names with different first letters, and each call leaves its number
    // in ps_font_number.
    EXPECT_EQ(download(*f, {'a'}, 62).substr(0, 4), "/F9 ");
    EXPECT_EQ(download(*f, {'a'}, 63).substr(0, 4), "/Ga ");
    EXPECT_EQ(f->ps_font_number, 63);
}

TEST_F(Download, ConsecutiveCodesUseI)
{
    FontDesc* f = loaded(PkWriter().character(dot(65)).character(dot(66)).character(dot(68)).character(dot(69)));
    // A 1x1 glyph: its row byte, then w h hoff+128 voff+128 width.
    EXPECT_EQ(download(*f, {65, 66, 68}),
              "/Fa 3 69 df<800101808003>65 D<800101808003>I<800101808003>68\nD E\n");
    EXPECT_EQ(f->ps_font_number, 1);
    for (int code : {65, 66, 68})
        EXPECT_NE(f->chars[code].flags & char_exists, 0) << code;
    EXPECT_EQ(f->chars[69].flags & char_exists, 0) << "stored, but not in this download";
}

TEST_F(Download, AnEmptySetWritesNothing)
{
    FontDesc* f = loaded(PkWriter().character(dot(65)));
    f->chars[65].flags |= char_exists;
    // An empty set writes no head at all, yet the font number is still recorded and existing flags
    // are left alone.
    EXPECT_EQ(download(*f, {}, 3), "");
    EXPECT_EQ(f->ps_font_number, 3);
    EXPECT_EQ(f->chars[65].flags & char_exists, char_exists) << "nothing touched";
}

TEST_F(Download, SmallAndBigEntries)
{
    PkWriter pk;
    pk.character({.code = 'a', .glyph = Glyph(0, 0), .hoff = 2, .voff = -1, .dx = 4});
    pk.character({.code = 'b', .glyph = Glyph(0, 0), .hoff = 2, .voff = -1, .dx = 4, .form = PkForm::extended});
    pk.character({.code = 'c', .glyph = Glyph({"#################", "................#"}), .hoff = -3, .voff = 9, .dx = 18});
    pk.character({.code = 'd', .glyph = Glyph({"################", "#..............#"}), .hoff = 127, .voff = -128,
                  .dx = 255});
    pk.character({.code = 'e', .glyph = Glyph({"##", ".#"}), .hoff = -300, .voff = 1000, .dx = 2,
                  .form = PkForm::long_form});
    FontDesc* f = loaded(pk);
    // A code with no packet still gets a 1 × 1 entry that keeps its pixel width 7.
    f->chars['z'] = {0, nullptr, 7, 0};   // no glyph at all
    // 'a' and 'b' carry the same metrics, but 'b' was stored in the extended PK form and comes out
    // big, so the stored form, not only the numbers, picks the entry. The small entry stores
    // hoff+128 and voff+128 as bytes: 'd' sits at the limits 255 and 0, with dx 255. Big entries
    // write the offsets as numbers: 'e' gives -300+128 = -172 and 1000+128 = 1128.
    const struct {
        int code;
        std::string entry;
    } cases[] = {
        {'a', "<00010182 7F04>"},                      // 0x0 becomes one white pixel
        {'b', "[<00>1 1 130 127 4"},                   // the same, big
        {'c', "<FFFF80 000080 11 02 7D 89 12>"},       // 17 pixels: three bytes a row
        {'d', "<FFFF 8001 10 02 FF 00 FF>"},           // 16 pixels: whole words
        {'e', "[<C0 40>2 2 -172 1128 2"},              // metrics as numbers
        {'z', "<00010180 8007>"},
    };
    for (const auto& c : cases) {
        std::string text = download(*f, {c.code});
        // A single-character download reads "/Fa", 1, code+1, "df", the entry, the code, "D" and
        // "E"; for 'a' that is "/Fa198df…97DE" once blanks are gone.
        std::string expected = "/Fa1" + std::to_string(c.code + 1) + "df" + without_blanks(c.entry) +
                               std::to_string(c.code) + "DE";
        EXPECT_EQ(without_blanks(text), expected) << char(c.code) << "\n" << text;
    }
}

TEST_F(Download, HugeGlyphsAreSplitBetweenRows)
{
    Glyph big(800, 700);
    for (int y = 0; y < 700; ++y)
        big.set((y * 13) % 800, y);
    FontDesc* f = loaded(PkWriter().character({.code = 'H', .glyph = big, .dx = 800}));
    std::string text = without_blanks(download(*f, {'H'}));
    size_t open = text.find("[<");
    ASSERT_NE(open, std::string::npos) << text.substr(0, 200);
    size_t middle = text.find("><", open);
    size_t close = text.find('>', middle + 2);
    ASSERT_NE(middle, std::string::npos);
    // Each row of 800 pixels is 100 bytes, 200 hex digits; 655 rows make 65500 bytes and a 656th
    // would pass 65535, so the first string stops there and the other 45 rows follow in a second.
    EXPECT_EQ(middle - open - 2, 655u * 100 * 2) << "655 rows of 100 bytes";
    EXPECT_EQ(close - middle - 2, 45u * 100 * 2);
    // After the strings come width 800, height 700, both offsets as 0+128, escapement 800 and the
    // code 72.
    EXPECT_EQ(text.substr(close), ">800700128128800" + std::to_string('H') + "DE");
    // Every row comes through: its one black pixel and nothing else.
    std::string hex = text.substr(open + 2, middle - open - 2) + text.substr(middle + 2, close - middle - 2);
    // Every seventh row is checked: at y = 7, x = 91, so hex digit 22 must be 1 (position 91 % 4 =
    // 3 of its nibble) and the other 199 digits 0.
    for (int y = 0; y < 700; y += 7) {
        int x = (y * 13) % 800;
        std::string row = hex.substr(static_cast<size_t>(y) * 200, 200);
        std::string expected(200, '0');
        expected[static_cast<size_t>(x / 4)] = "8421"[x % 4];
        EXPECT_EQ(row, expected) << "row " << y;
    }
}

TEST_F(Download, AScaledFontIsRescaledOnce)
{
    int sizes[] = {300, 32000};
    // Only these sizes are tried, so the 329 dpi request falls back to the stored 300 dpi file.
    std::copy(std::begin(sizes), std::end(sizes), settings.last_resort_sizes);
    PkWriter pk;
    pk.character(dot('A', 10)).character(dot('B', 0));
    FontDesc* f = loaded(pk, 329);
    ASSERT_EQ(f->loaded_dpi, 300);
    // (2 × 10 × 329 + 300) div 600 = 11.
    const std::string expected = "/Fa 2 67 329 300 dfs[<80>1 1 128 128 11 65 D[<80>1 1\n128 128 0 I E\n";
    // The head names both resolutions, 329 asked and 300 loaded, and uses dfs. A second scaling of
    // 11 would give (2 × 11 × 329 + 300) div 600 = 12, so the unchanged text and already_scaled
    // show the widths are scaled once.
    EXPECT_EQ(download(*f, {'A', 'B'}), expected);
    EXPECT_EQ(f->already_scaled, 1);
    EXPECT_EQ(download(*f, {'A', 'B'}), expected) << "the next section rescales nothing";
    EXPECT_EQ(f->chars['A'].pixel_width, 11);
}

TEST_F(Download, CompressedGlyphsGoOutAsStored)
{
    settings.compress_fonts = true;
    FontDesc f{};
    // A re-packed 8 x 1 glyph: flag and dimensions, the stream length, the
    // stream (a literal byte 255 ending the row), room for the metrics.
    unsigned char packet[] = {0, 8, 1, 0, 0, 0, 0, 0, 2, 18, 255, 0, 0, 0, 0, 0};
    f.chars['x'] = {0, packet, 7, char_repacked, sizeof packet};
    unsigned char empty[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    f.chars['y'] = {0, empty, 2, char_repacked, sizeof empty};
    // The stream bytes 18 and 255 lead the entry as 12FF, ahead of the dimensions, with the width
    // 7 last; the all-zero packet of 'y' still comes out as a one-pixel entry with its width 2.
    EXPECT_EQ(download(f, {'x', 'y'}), "/Fa 2 122 df<12FF0801808007>120 D<FC000101808002>I E\n");
}

TEST_F(Download, ResidentFonts)
{
    ResidentFont times{nullptr, "ptmr", "Times-Roman", "ptmr", "TeXBase1Encoding ReEncodeFont", nullptr};
    FontDesc f{};
    f.resident = &times;
    f.scaled_size = 2 * 655360;
    test_run.dvi_input.mag = 7200;   // scale: 2 × 1 × 300
    test_run.dvi_input.num = 25400000;   // TeX's units: scaled points
    test_run.dvi_input.den = 473628672;
    for (int code = 0; code < 256; ++code)
        f.chars[code] = {0, nullptr, static_cast<int16_t>(code % 50), char_exists};
    // A resident font writes its widths, the map's instructions in braces and its size in pixels,
    // then its PostScript name and rf.
    EXPECT_EQ(download(f, {0}), "/Fa 255[0{TeXBase1Encoding ReEncodeFont}1 600.000000\n/Times-Roman rf\n");

    times.instructions = nullptr;
    // Without instructions the braces are empty; codes 65, 66 and 200 carry widths 15, 16 and 0
    // (code % 50).
    EXPECT_EQ(download(f, {65, 66, 200}, 2), "/Fb 55[0 133[16 15 65[{}3 600.000000 /Times-Roman rf\n");
    // Every flag set before is reset: only the three codes of this last set keep char_exists.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(f.chars[code].flags & char_exists, code == 65 || code == 66 || code == 200 ? char_exists : 0)
            << code;
}

// groff counts 57816 units to the inch: a 10pt font is 8000 of them and must
// get the same size as TeX's 655360 scaled points.
TEST_F(Download, ResidentSizeInAnyDviUnits)
{
    ResidentFont times{nullptr, "ptmr", "Times-Roman", "ptmr", nullptr, nullptr};
    FontDesc f{};
    f.resident = &times;
    test_run.dvi_input.mag = 1000;
    settings.h_dpi = 600;
    const struct {
        int num, den, scaled_size;
        const char* size;
    } cases[] = {
        {25400000, 473628672, 655360, "83.333336"},
        {254000, 57816, 8000, "83.333336"},
    };
    // Both unit systems describe the same ten-point size, so the size written before the name must
    // match.
    for (const auto& c : cases) {
        test_run.dvi_input.num = c.num;
        test_run.dvi_input.den = c.den;
        f.scaled_size = c.scaled_size;
        std::string text = download(f, {65});
        EXPECT_NE(text.find(std::string(" ") + c.size + " /Times-Roman rf"), std::string::npos) << text;
    }
}

TEST_F(Download, MemoryCosts)
{
    PkWriter pk;
    pk.character({.code = 'a', .glyph = Glyph(10, 7, true), .dx = 10});                           // 7 rows of 2 bytes
    pk.character({.code = 'b', .glyph = Glyph(17, 3, true), .dx = 10, .form = PkForm::extended}); // big
    FontDesc* f = loaded(pk);
    f->chars['c'] = {0, nullptr, 5, 0};
    unsigned char repacked[] = {0, 8, 1, 0, 0, 0, 0, 0, 30};
    CharDesc packed{0, repacked, 8, char_repacked, sizeof repacked};
    CharDesc packed_big{0, repacked, 8, char_repacked | char_big, sizeof repacked};
    // A small entry costs 15 plus its raster: 10 pixels round up to 2 bytes a row, times 7 rows. A
    // big entry adds 43, here on 17 pixels = 3 bytes a row. A character without a packet costs
    // nothing.
    EXPECT_EQ(char_memory_cost(*f, f->chars['a']), 15 + 7 * 2);
    EXPECT_EQ(char_memory_cost(*f, f->chars['b']), 15 + 3 * 3 + 43);
    EXPECT_EQ(char_memory_cost(*f, f->chars['c']), 0);
    // A re-packed character costs 15 plus its stream length, the 30 stored at byte 8.
    EXPECT_EQ(char_memory_cost(*f, packed), 15 + 30);
    EXPECT_EQ(char_memory_cost(*f, packed_big), 15 + 30 + 43);

    // A font costs its highest code plus one plus 298, and 48 more once it is scaled from another
    // resolution.
    EXPECT_EQ(font_memory_cost(*f), 'b' + 1 + 298);
    f->loaded_dpi = 300;
    f->dpi = 329;
    EXPECT_EQ(font_memory_cost(*f), 'b' + 1 + 298 + 48);

    ResidentFont times{nullptr, "ptmr", "Times-Roman", "ptmr", nullptr, nullptr};
    FontDesc resident{};
    resident.resident = &times;
    resident.load_state = load_loaded;
    // Resident fonts have fixed costs, 1100 a font and 20 a character; a virtual font costs
    // nothing.
    EXPECT_EQ(font_memory_cost(resident), 1100);
    EXPECT_EQ(char_memory_cost(resident, resident.chars['a']), 20);
    FontDesc virtual_font{};
    virtual_font.load_state = load_virtual;
    EXPECT_EQ(font_memory_cost(virtual_font), 0);
}
