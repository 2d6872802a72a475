// The section scan: pages grouped into sections whose fonts fit the printer's
// memory, fonts and characters charged once per section, pages that do
// not fit or are too complex, -S, -r, filtered pages, virtual characters
// and the faults a page can hold.
//
// The font "f" has codes up to 'z' (123 + 298 = 421 bytes); a small
// letter costs 15 + 10 rows of one byte = 25, a capital 15 + 100 rows of
// 10 bytes = 1015.
#include <climits>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "config/resident_fonts.h"
#include "driver/run.h"
#include "dvi/sectioning.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_costs.h"
#include "fonts/font_desc.h"
#include "output/document.h"
#include "support/document_pages.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/hand_made_fonts.h"
#include "support/in_process.h"
#include "support/run_results.h"
#include "support/section_scan.h"
#include "support/tfm_writer.h"
#include "fonts/font_part.h"
#include "dvi/page_part.h"
#include "support/test_run.h"

namespace {

constexpr int32_t pt = 65536;
constexpr int font_cost = 123 + 298;
constexpr int small_cost = 25;
constexpr int capital_cost = 1015;

std::vector<PkChar> costly_characters()
{
    std::vector<PkChar> chars;
    for (int code = 'a'; code <= 'z'; ++code)
        chars.push_back({.code = code, .glyph = Glyph(8, 10, true), .voff = 10, .dx = 9});
    for (int code = 'A'; code <= 'Z'; ++code)
        chars.push_back({.code = code, .glyph = Glyph(80, 100, true), .voff = 100, .dx = 81});
    return chars;
}

struct SectionView {
    long pages;
    long start;
    std::string fonts;   // "name:codes" of each font entry
};

class SectionScan : public SectionScanTest {
protected:
    void SetUp() override
    {
        SectionScanTest::SetUp();
        files.write_font("f", 300, costly_characters());
        files.write_font("g", 300, costly_characters());
    }

    // A document whose pages hold these commands, numbered 1, 2, ...,
    // with the definitions (by default fonts 0 "f" and 1 "g") on the first.
    static DviWriter document(const std::vector<std::string>& pages,
                              const std::string& definitions = DviWriter().fnt_def(0, "f", 10 * pt)
                                                                   .fnt_def(1, "g", 10 * pt).bytes())
    {
        return pages_document(pages, definitions);
    }

    static std::string text(int font, const std::string& letters)
    {
        return DviWriter().fnt(font).set(letters).bytes();
    }

    static std::vector<SectionView> sections()
    {
        std::vector<SectionView> views;
        for (const Section* s : test_run.pages.sectioning.sections) {
            SectionView v{s->page_count, s->start, ""};
            for (const SectionFont* f = s->fonts; f; f = f->next)
                v.fonts += std::string(v.fonts.empty() ? "" : " ") + f->font->name + ":" + codes_of(*f);
            views.push_back(v);
        }
        return views;
    }
};

std::string describe(const std::vector<SectionView>& views)
{
    std::string text;
    for (const SectionView& v : views)
        text += "[" + std::to_string(v.pages) + " at " + std::to_string(v.start) + ": " + v.fonts + "] ";
    return text;
}

} // namespace

TEST_F(SectionScan, EverySectionStartsWith150000Bytes)
{
    DviWriter dvi = document({text(0, "ab"), text(0, "bc")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 150000 - font_cost - 3 * small_cost);
    auto views = sections();
    ASSERT_EQ(views.size(), 1u) << describe(views);
    EXPECT_EQ(views[0].pages, 2);
    EXPECT_EQ(views[0].start, dvi.bop_positions()[0]);
    EXPECT_EQ(views[0].fonts, "f:abc") << "an unused font is not downloaded";
    EXPECT_EQ(test_run.output.document.total_pages, 2);
}

TEST_F(SectionScan, TooLittlePrinterMemory)
{
    test_run.facts.printer_memory = 31000;
    Outcome o = divide(document({text(0, "a")}));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Too little VM in printer\n");

    fresh_test_run("quill");
    SetUp();
    test_run.facts.printer_memory = 31001;
    o = divide(document({text(0, "a")}));
    EXPECT_EQ(o.exit_code, 0) << "1001 bytes are enough to try";

    // A configuration may ask for absurdly little: the reserve is taken
    // off without overflowing.
    fresh_test_run("quill");
    SetUp();
    test_run.facts.printer_memory = INT_MIN;
    o = divide(document({text(0, "a")}));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Too little VM in printer\n");
}

// 3000 bytes for fonts: "B" and "C" fit after "a", "D" no longer does.
TEST_F(SectionScan, APageThatOverflowsStartsTheNextSection)
{
    test_run.facts.printer_memory = 33000;
    DviWriter dvi = document({text(0, "aB"), text(0, "C"), text(0, "Da"), text(0, "a")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    auto views = sections();
    ASSERT_EQ(views.size(), 2u) << describe(views);
    EXPECT_EQ(views[0].pages, 2);
    EXPECT_EQ(views[0].fonts, "f:BCa");
    EXPECT_EQ(views[1].pages, 2);
    EXPECT_EQ(views[1].start, dvi.bop_positions()[2]);
    EXPECT_EQ(views[1].fonts, "f:Da") << "charged again in the new section";
}

// Page 2 needs more than the whole budget: a section of its own, with the
// warning; a font first used on it is listed, empty, in the section before.
TEST_F(SectionScan, ATooComplexPageIsASectionOfItsOwn)
{
    test_run.facts.printer_memory = 33000;
    DviWriter dvi = document({text(0, "a"), text(1, "a") + text(0, "BCD"), text(0, "a")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "Page 2 may be too complex to print\n");
    auto views = sections();
    ASSERT_EQ(views.size(), 3u) << describe(views);
    EXPECT_EQ(views[0].fonts, "g: f:a");
    EXPECT_EQ(views[1].fonts, "g:a f:BCD");
    EXPECT_EQ(views[1].start, dvi.bop_positions()[1]);
    EXPECT_EQ(views[2].fonts, "f:a");
    EXPECT_EQ(test_run.output.document.total_pages, 3);
}

TEST_F(SectionScan, OneSectionPerPageWithItsOwnCharacters)
{
    settings.max_section_pages = 1;
    Outcome o = divide(document({text(0, "ab"), text(0, "bc") + text(1, "z"), text(0, "a")}));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    auto views = sections();
    ASSERT_EQ(views.size(), 3u) << describe(views);
    EXPECT_EQ(views[0].fonts, "f:ab");
    EXPECT_EQ(views[1].fonts, "g:z f:bc");
    EXPECT_EQ(views[2].fonts, "f:a");
}

// The traces show each section's memory: the font and "a" once per section.
TEST_F(SectionScan, CharactersChargedOncePerSection)
{
    settings.max_section_pages = 2;
    settings.debug_flags = debug_pages;
    DviWriter dvi = document({text(0, "aa"), text(0, "a"), text(0, "a"), text(0, "ab")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const auto& bops = dvi.bop_positions();
    std::string expected = "bop at " + std::to_string(bops[0]) + "\nScanning page 1\n";
    for (int page = 2; page <= 4; ++page) {
        expected += "bop at " + std::to_string(bops[page - 1]) + "\n";
        if (page == 3)
            expected += "Have a section: 2 pages at " + std::to_string(bops[0]) + " fontmem " +
                        std::to_string(font_cost + small_cost) + "\n";
        expected += "Scanning page " + std::to_string(page) + "\n";
    }
    expected += "Have a section: 2 pages at " + std::to_string(bops[2]) + " fontmem " +
                std::to_string(font_cost + 2 * small_cost) + "\n";
    EXPECT_EQ(o.err, expected);
}

TEST_F(SectionScan, ReverseOrderPutsSectionsFirstFromTheirLastPage)
{
    settings.max_section_pages = 2;
    settings.reverse_order = true;
    DviWriter dvi = document({text(0, "a"), text(0, "b"), text(0, "c"), text(0, "d"), text(0, "e"), text(0, "f")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    auto views = sections();
    ASSERT_EQ(views.size(), 3u) << describe(views);
    const auto& bops = dvi.bop_positions();
    EXPECT_EQ(views[0].start, bops[5]);
    EXPECT_EQ(views[0].fonts, "f:ef");
    EXPECT_EQ(views[1].start, bops[3]);
    EXPECT_EQ(views[2].start, bops[1]);
    EXPECT_EQ(views[2].fonts, "f:ab");
}

// Even pages filtered out are read past inside the sections; they are not
// counted, and a font they define is known on later pages.
TEST_F(SectionScan, FilteredPagesAreSkippedNotCounted)
{
    settings.odd_pages_only = true;
    settings.max_section_pages = 2;
    settings.debug_flags = debug_pages;
    DviWriter dvi = document({text(0, "a"), DviWriter().fnt_def(9, "g", 10 * pt).bytes() + text(0, "b"),
                              text(9, "c"), text(0, "d"), text(0, "e")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    auto views = sections();
    ASSERT_EQ(views.size(), 2u) << describe(views);
    EXPECT_EQ(views[0].pages, 2);
    EXPECT_EQ(views[0].fonts, "g:c f:a");
    EXPECT_EQ(views[1].pages, 1);
    EXPECT_EQ(views[1].start, dvi.bop_positions()[3]) << "a section may start at a filtered page";
    EXPECT_EQ(views[1].fonts, "f:e");
    EXPECT_EQ(test_run.output.document.total_pages, 3);
    EXPECT_NE(o.err.find("Skipping page 2\n"), std::string::npos) << o.err;

    fresh_test_run("quill");
    SetUp();
    settings.max_pages = 0;
    o = divide(dvi);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(test_run.pages.sectioning.sections.empty()) << "-n 0: no section";
}

// A font of the resident map is resident on first use, also one whose TFM
// file lists no character: it is not searched for as a bitmap font too.
TEST_F(SectionScan, ResidentFontsAreNotLoadedAgainAsBitmapFonts)
{
    files.dir.write("psfonts.map", "r Times-Roman\nempty Empty-PS\n");
    files.dir.write("r.tfm", TfmWriter().character('R', fix_word(0.5)).bytes());
    files.dir.write("empty.tfm", TfmWriter().bytes());
    settings.config_path = settings.pk_path;
    read_font_maps(test_run.config);
    Outcome o = divide(document({text(2, "R") + text(3, "E") + text(0, "a")},
                                DviWriter().fnt_def(0, "f", 10 * pt).fnt_def(2, "r", 10 * pt)
                                    .fnt_def(3, "empty", 10 * pt).bytes()));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    auto views = sections();
    ASSERT_EQ(views.size(), 1u) << describe(views);
    EXPECT_EQ(views[0].fonts, "empty:E r:R f:a") << "every character of a resident font is charged";
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 150000 - 2 * 1100 - 2 * 20 - font_cost - small_cost);
}

TEST_F(SectionScan, FaultsInPages)
{
    struct Case {
        std::string page;
        std::string err;
        std::string out;
    };
    const Case cases[] = {
        {"a", "quill: ! Bad DVI file: no font selected\n", ""},
        {DviWriter().fnt(5).bytes(), "quill: ! no font selected\n", "Font number 5 not found\n"},
        {DviWriter().fnt(300).bytes(), "quill: ! no font selected\n", "Font number 300 not found\n"},
        {DviWriter().fnt_def(0, "f", 10 * pt).fnt(0).raw({129, 1, 44}).bytes(),
         "quill: ! DVI file contains unexpected command (129)\n", ""},
        {DviWriter().raw({139}).bytes(), "quill: ! DVI file contains unexpected command (139)\n", ""},
        {DviWriter().raw({255}).bytes(), "quill: ! DVI file contains unexpected command (255)\n", ""},
    };
    for (const Case& c : cases) {
        fresh_test_run("quill");
        SetUp();
        DviWriter dvi;
        dvi.preamble().bop(1).raw(c.page).eop().postamble();
        ::testing::internal::CaptureStdout();
        Outcome o = divide(dvi);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(o.exit_code, 1) << c.err;
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(out, c.out);
    }
}

// A virtual font is charged nothing itself; the fonts its packets use are
// loaded and charged like the page's own. Virtual fonts are made here
// before the scan, under the name and size the document defines.
TEST_F(SectionScan, VirtualCharactersChargeTheFontsTheyUse)
{
    HandMadeFonts fonts;
    // Each run starts afresh, with the virtual font made again: its font
    // list holds "f" and itself.
    auto start = [&] {
        fresh_test_run("quill");
        SetUp();
        test_run.dvi_input.mag = 1000;
        FontDesc* v = fonts.virtual_font("v");
        fonts.local_fonts(v, {fonts.font("f"), v});
        fonts.packet(v, 'v', "a");
        fonts.packet(v, 'w', DviWriter().right(1 << 20).set('b').push().set('B').pop().bytes());
        fonts.packet(v, 'W', "BCD");
        fonts.packet(v, 'r', DviWriter().fnt(1).set('r').bytes());
    };

    // Pages set in the virtual font.
    auto divide_pages = [&](std::vector<std::string> pages) {
        for (std::string& page : pages)
            page = DviWriter().fnt(2).bytes() + page;
        return divide(document(pages, DviWriter().fnt_def(0, "f", 10 * pt).fnt_def(2, "v", 10 * pt).bytes()));
    };

    start();
    Outcome o = divide_pages({"vw"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    auto views = sections();
    ASSERT_EQ(views.size(), 1u) << describe(views);
    EXPECT_EQ(views[0].fonts, "f:Bab") << "the virtual font itself is not downloaded";
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 150000 - font_cost - 2 * small_cost - capital_cost);

    // The packet of "W" overflows the section: the page is scanned again,
    // from the page level, as a section of its own.
    start();
    test_run.facts.printer_memory = 33000;
    o = divide_pages({"v", "W", "w"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "Page 2 may be too complex to print\n");
    views = sections();
    ASSERT_EQ(views.size(), 3u) << describe(views);
    EXPECT_EQ(views[1].fonts, "f:BCD");
    EXPECT_EQ(views[2].fonts, "f:Bb");

    start();
    o = divide_pages({"x"});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! a non-existent virtual character is being used; check vf/tfm files\n");
    start();
    o = divide_pages({"r"});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! virtual recursion stack overflow\n");
}

// The scan takes the letters of words and the movements, rules and pushes
// between them straight from the buffer: every letter is counted in the
// page's cost, each new one charged once, whatever stands between them.
TEST_F(SectionScan, LettersAreCountedWhateverStandsBetweenWords)
{
    struct Case {
        const char* what;
        std::string page;
        long letters;
        int charged;   // small letters charged
        const char* fonts;
    };
    // Words of one to seven letters over more than one read-ahead buffer
    // of the file (16384 bytes), so that words and movements are split at
    // its end.
    DviWriter long_page;
    long_page.fnt(0);
    long long_letters = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string word = std::string("abcabca").substr(0, 1 + i % 7);
        long_page.set(word).w0();
        long_letters += static_cast<long>(word.size());
    }
    const Case cases[] = {
        {"one word", text(0, "abca"), 4, 3, "f:abc"},
        {"words across the end of the file's buffer", long_page.bytes(), long_letters, 3, "f:abc"},
        {"movements of every width between words",
         DviWriter().fnt(0).set("ab").w(5 * pt, 1).set("cab").w0().x(3 * pt, 3).set("b").right(-2 * pt, 4)
             .down(pt, 2).y0().z(pt, 4).z0().set("d").bytes(),
         7, 4, "f:abcd"},
        {"pushes, pops, rules and nops between words",
         DviWriter().fnt(0).set("ab").push().set("aa").pop().set_rule(pt, pt).set("c").nop().put_rule(pt, pt)
             .set("e").bytes(),
         6, 4, "f:abce"},
        {"a movement at the end of the page", DviWriter().fnt(0).set("ab").w(pt, 2).bytes(), 2, 2, "f:ab"},
        {"fonts and specials between words",
         DviWriter().fnt(0).set("ab").w0().fnt(1).set("cd").x(pt, 1).special("src:1 x.tex").set("c").fnt(0)
             .set("a").bytes(),
         6, 4, "g:cd f:ab"},
    };
    for (const Case& c : cases) {
        SetUp();
        Outcome o = divide(document({c.page}));
        ASSERT_EQ(o.exit_code, 0) << c.what << ": " << o.err;
        EXPECT_EQ(test_run.pages.sectioning.page_cost, c.letters) << c.what;
        auto views = sections();
        ASSERT_EQ(views.size(), 1u) << c.what << ": " << describe(views);
        EXPECT_EQ(views[0].fonts, c.fonts) << c.what;
        int fonts_used = std::string(c.fonts).find(' ') == std::string::npos ? 1 : 2;
        EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 150000 - fonts_used * font_cost - c.charged * small_cost)
            << c.what;
    }
}
