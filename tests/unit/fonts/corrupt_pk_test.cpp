// Damaged PK files, cut short at every byte and changed at random places,
// are loaded and all their characters downloaded: each either works or ends
// the run with a fatal message, never touching memory it does not own (the
// sanitizer build proves that part).
#include <random>
#include <string>

#include "fonts/char_set.h"
#include "fonts/font_download.h"
#include "fonts/pk_font.h"
#include "support/output_capture.h"
#include "support/pk_fonts.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

class CorruptPk : public PkFontTest {
protected:
    // Loads the file as cmr.300pk and downloads every character stored.
    Outcome load_and_download(const std::string& bytes)
    {
        SetUp();
        dir.write("cmr.300pk", bytes);
        FontDesc* f = font("cmr");
        OutputCapture out;
        return capture([f] {
            load_font(test_run.fonts, *f);
            CharSet stored;
            for (int code = 0; code < 256; ++code)
                if (f->chars[code].packet)
                    stored.add(code);
            download_font(test_run.fonts, test_run.output, *f, stored, 1);
        });
    }

    void expect_clean_end(const Outcome& o, const std::string& what)
    {
        EXPECT_TRUE(o.exit_code == 0 || o.exit_code == 1) << what;
        // Warnings may come first; the last line is the fatal one.
        if (o.exit_code == 1) {
            size_t last_line = o.err.rfind('\n', o.err.size() - 2);
            last_line = last_line == std::string::npos ? 0 : last_line + 1;
            EXPECT_EQ(o.err.compare(last_line, 8, "quill: !"), 0) << what << ": " << o.err;
        }
    }
};

std::string damaged_font_source()
{
    Glyph ring({"..####..", ".#....#.", "#......#", "#......#", "#......#", ".#....#.", "..####.."});
    Glyph wide(70, 9);
    for (int x = 0; x < 70; ++x)
        wide.set(x, x % 9);
    PkWriter pk;
    pk.character({.code = 'o', .glyph = ring, .hoff = 1, .voff = 6, .dx = 9});
    pk.character({.code = 'b', .glyph = ring, .dx = 9, .encoding = PkRaster::bitmap});
    pk.special("x");
    pk.character({.code = 'w', .glyph = wide, .dx = 70, .form = PkForm::extended});
    pk.character({.code = 'L', .glyph = Glyph(17, 20, true), .hoff = -2, .voff = 25, .dx = 18,
                  .form = PkForm::long_form});
    return pk.bytes();
}

} // namespace

TEST_F(CorruptPk, CutShortAnywhere)
{
    std::string good = damaged_font_source();
    Outcome whole = load_and_download(good);
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    // Up to post every byte matters; the padding after it does not.
    size_t post = good.rfind('\xf5');
    for (size_t cut = 0; cut <= post; ++cut) {
        Outcome o = load_and_download(good.substr(0, cut));
        expect_clean_end(o, "cut at " + std::to_string(cut));
        EXPECT_EQ(o.exit_code, 1) << "cut at " << cut;
    }
}

TEST_F(CorruptPk, ChangedAnywhere)
{
    std::string good = damaged_font_source();
    std::mt19937 random(1989);
    for (int i = 0; i < 400; ++i) {
        std::string bytes = good;
        int changes = 1 + random() % 4;
        for (int k = 0; k < changes; ++k)
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        expect_clean_end(load_and_download(bytes), "variant " + std::to_string(i));
    }
}
