// The fonts of included PostScript, as the section scan meets them: the comments
// at the top of a figure file define or reuse font descriptors, charge
// fonts and characters to the section like the page's own, replace the
// page's cost by the file's memory need, and split sections where the
// charges no longer fit; malformed comments are warned about and passed
// over.
//
// The font "f" has the letters a to z (123 + 298 = 421 bytes; 25 bytes a
// letter); "g" has codes 0 to 3, 254, 255 and A (20 bytes each); "big"
// has A to Z of 100 x 100 pixels (15 + 1300 bytes each).
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/page_list.h"
#include "dvi/glyph_marking.h"
#include "dvi/sectioning.h"
#include "fonts/font_costs.h"
#include "fonts/font_desc.h"
#include "output/included_fonts.h"
#include "support/document_pages.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/run_results.h"
#include "support/section_scan.h"
#include "support/tfm_writer.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "dvi/page_part.h"
#include "support/test_run.h"

namespace {

constexpr int32_t pt = 65536;
constexpr int f_cost = 123 + 298;
constexpr int letter_cost = 25;

// A figure file: its lines, and a body that is not a comment.
std::string figure(const std::string& comments)
{
    return "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 10 10\n" + comments + "0 0 moveto\n%*Font: f 10 10 7A:8\n";
}

class FigureFonts : public SectionScanTest {
protected:
    void SetUp() override
    {
        SectionScanTest::SetUp();
        files.write_font("f", 300, letters());
        std::vector<PkChar> g;
        for (int code : {0, 1, 2, 3, 254, 255, int{'A'}})
            g.push_back({.code = code, .glyph = Glyph(8, 5, true), .voff = 4, .dx = 9});
        files.write_font("g", 300, g);
        std::vector<PkChar> big;
        for (int code = 'A'; code <= 'Z'; ++code)
            big.push_back({.code = code, .glyph = Glyph(100, 100, true), .voff = 99, .dx = 101});
        files.write_font("big", 300, big);
        files.write_font("f", 360, letters());
    }

    // A document of these pages, the font "f" at 10pt defined as number 0.
    static DviWriter document(const std::vector<std::string>& pages)
    {
        return pages_document(pages, DviWriter().fnt_def(0, "f", 10 * pt).bytes());
    }

    static std::string special(const std::string& text) { return DviWriter().special(text).bytes(); }

    // "name:codes" of the section's fonts, "+" after those its figures use.
    static std::vector<std::string> sections()
    {
        std::vector<std::string> views;
        for (const Section* s : test_run.pages.sectioning.sections) {
            std::string v;
            for (const SectionFont* f = s->fonts; f; f = f->next)
                v += std::string(v.empty() ? "" : " ") + f->font->name + ":" + codes_of(*f) + (f->ps_used ? "+" : "");
            views.push_back(v);
        }
        return views;
    }

    static std::string joined(const std::vector<std::string>& views)
    {
        std::string text;
        for (const std::string& v : views)
            text += "[" + v + "] ";
        return text;
    }
};

} // namespace

// 9.96264 bp are the 10 points of the document's own f: the figure's
// characters join the page's in the one descriptor, and one unit of page
// cost each.
TEST_F(FigureFonts, ChargedLikeThePagesOwn)
{
    files.dir.write("fig.eps", figure("%*Font: f 9.96264 9.96264 61:E\n"));
    DviWriter dvi = document({DviWriter().fnt(0).set("z").bytes() + special("psfile=fig.eps")});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(joined(sections()), "[f:abcz+] ");
    EXPECT_EQ(test_run.pages.sectioning.page_cost, 4);
    FontDesc* f = font_named("f");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->scale_name, "9.96264");
    EXPECT_EQ(test_run.output.included_fonts.chain_count, 1);
    EXPECT_TRUE(test_run.output.included_fonts.included_fonts_used);
    // The size 20, the name 40 + 1: charged on entering the font.
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 150000 - f_cost - 4 * letter_cost - 20 - 41);
}

// A size of its own is a new descriptor at the head of the font list; the
// chain of the name lists the size entered last first.
TEST_F(FigureFonts, TwoSizesOfOneFont)
{
    files.dir.write("fig.eps", figure("%*Font: f 9.96264 9.96264 61:8\n%*Font: f 11.955168 9.96264 62:8\n"));
    Outcome o = divide(document({special("psfile=fig.eps")}));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(joined(sections()), "[f:b+ f:a+] ");
    ASSERT_EQ(test_run.output.included_fonts.chain_count, 1);
    const FontDesc* head = test_run.output.included_fonts.chains[0];
    EXPECT_STREQ(head->scale_name, "11.955168");
    EXPECT_EQ(head->dpi, 360);
    ASSERT_NE(head->next_size, nullptr);
    EXPECT_STREQ(head->next_size->scale_name, "9.96264");
    EXPECT_EQ(head->next_size->next_size, nullptr);
    // Met again, a size is only charged again through its characters.
    fresh_test_run("quill");
    SetUp();
    o = divide(document({special("psfile=fig.eps"), special("psfile=fig.eps")}));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(joined(sections()), "[f:b+ f:a+] ");
    EXPECT_EQ(test_run.output.included_fonts.chain_count, 1);
}

// The bits of the list mark codes from the first one upwards, and stop at
// 255.
TEST_F(FigureFonts, CharacterLists)
{
    const struct {
        const char* list;
        std::vector<int> codes;
    } cases[] = {
        {"00:F", {0, 1, 2, 3}},
        {"00:A", {0, 2}},
        {"FE:FF", {254, 255}},
        {"fe:ffff", {254, 255}},
        {"3F:2", {'A'}},
        {"40:0000", {}},
        // Codes without a glyph cost nothing and are not downloaded.
        {"04:FFFF", {}},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        files.dir.write("fig.eps", figure(std::string("%*Font: g 9.96264 9.96264 ") + c.list + "\n"));
        Outcome o = divide(document({special("psfile=fig.eps")}));
        ASSERT_EQ(o.exit_code, 0) << c.list << o.err;
        EXPECT_EQ(o.err, "") << c.list;
        std::string codes;
        for (int code : c.codes)
            codes += static_cast<char>(code);
        EXPECT_EQ(joined(sections()), "[g:" + codes + "+] ") << c.list;
    }
}

// The file's own figure for its memory replaces what its characters cost;
// the page's cost before the file stays.
TEST_F(FigureFonts, MemoryNeedOfTheFile)
{
    const struct {
        const char* comments;
        long cost;
        const char* err;
    } cases[] = {
        {"%*Font: f 9.96264 9.96264 61:F\n", 2 + 4, ""},
        {"%*Font: f 9.96264 9.96264 61:F\n%%VMusage: 3000 5000\n", 2 + 5000, ""},
        {"%%VMusage: 7000 100\n%*Font: f 9.96264 9.96264 61:F\n", 2 + 7000, ""},
        {"%%VMusage: 7000\n%%VMusage: 1000\n", 2 + 8000, ""},
        {"%%VMusage:\n%*Font: f 9.96264 9.96264 61:F\n", 2, "quill: Missing data in VMusage comment\n"},
        {"%%VMusage: many\n", 2, "quill: Missing data in VMusage comment\n"},
        {"%%VMusage\n", 2, "quill: Missing data in VMusage comment\n"},
        {"%%VMusage: 2147483647 2147483647\n", 2 + 2147483647L, "Page 1 may be too complex to print\n"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        files.dir.write("fig.eps", figure(c.comments));
        Outcome o = divide(document({DviWriter().fnt(0).set("yz").bytes() + special("psfile=fig.eps")}));
        EXPECT_EQ(o.err, c.err) << c.comments;
        EXPECT_EQ(test_run.pages.sectioning.page_cost, c.cost) << c.comments;
    }
}

// Only a figure's first keyword, psfile, has its file read, on pages that
// are scanned for output; reading stops at the first line that is not a
// comment of the kinds read.
TEST_F(FigureFonts, WhichFilesAreRead)
{
    files.dir.write("fig.eps", figure("%*Font: f 9.96264 9.96264 61:8\n"));
    files.dir.write("late.eps", "%!PS\n% a plain comment\n%*Font: f 9.96264 9.96264 61:8\n");
    files.dir.write("crlf.eps", "%!PS\r\n%%Title: x\r\n%*Font: f 9.96264 9.96264 61:8\r\n");
    const struct {
        std::vector<std::string> pages;
        const char* sections;
    } cases[] = {
        {{special("psfile=fig.eps")}, "[f:a+] "},
        {{special("psfile=\"fig.eps\" hscale=50")}, "[f:a+] "},
        {{special("PSFILE=fig.eps")}, "[f:a+] "},
        {{special("hscale=50 psfile=fig.eps")}, "[] "},
        {{special("ifffile=fig.eps")}, "[] "},
        {{special("\" psfile=fig.eps")}, "[] "},
        {{special("psfile=nosuch.eps")}, "[] "},
        {{special("psfile=late.eps")}, "[] "},
        {{special("psfile=crlf.eps")}, "[f:a+] "},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        Outcome o = divide(document(c.pages));
        ASSERT_EQ(o.exit_code, 0) << c.pages[0] << o.err;
        EXPECT_EQ(joined(sections()), c.sections) << c.pages[0];
        EXPECT_EQ(test_run.output.included_fonts.included_fonts_used, std::string(c.sections) != "[] ") << c.pages[0];
    }
    // A page left out by -pp is skipped, its figure unread.
    fresh_test_run("quill");
    SetUp();
    settings.page_list_given = true;
    ASSERT_EQ(parse_page_list(test_run, "1"), 0);
    Outcome o = divide(document({DviWriter().fnt(0).set("b").bytes(), special("psfile=fig.eps")}));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(joined(sections()), "[f:b] ");
}

// A page whose figure's fonts no longer fit the section starts the next
// one, where the figure's fonts are charged and marked again; in the
// section before, a font first charged on that page is listed with no
// characters and not marked.
TEST_F(FigureFonts, ChargesSplitSections)
{
    // 3200 bytes for fonts: the page's a (421 + 25), then the figure's big
    // font (91 + 298) with two of its letters (2 × 1315) no longer fit, but
    // do alone; f then no longer fits beside them (and is listed empty).
    test_run.facts.printer_memory = 33200;
    files.dir.write("fig.eps", figure("%*Font: big 9.96264 9.96264 41:C\n"));
    DviWriter dvi = document({DviWriter().fnt(0).set("a").bytes(), special("psfile=fig.eps"),
                              DviWriter().fnt(0).set("b").bytes()});
    Outcome o = divide(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(joined(sections()), "[big: f:a] [big:AB+ f:] [f:b] ");

    // The file's memory need alone does it too: 2600 bytes do not fit
    // beside the 446 of the first page, but do alone.
    fresh_test_run("quill");
    SetUp();
    test_run.facts.printer_memory = 33000;
    files.dir.write("vm.eps", figure("%%VMusage: 2000 2600\n"));
    o = divide(document({DviWriter().fnt(0).set("a").bytes(), special("psfile=vm.eps")}));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(sections().size(), 2u) << joined(sections());
}

// Malformed comment lines are warned about (after the item they concern)
// and passed over; the lines after them are still read.
TEST_F(FigureFonts, MalformedCommentsArePassedOver)
{
    const struct {
        std::string line;
        std::string err;
    } cases[] = {
        {"%*Font:", ""},
        {"%*Font:   ", ""},
        {"%*Font: sub/", ""},
        {"%*Font: f", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f 0 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f -10 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f 10pt 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f 1e1 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f 1.2.3 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f . 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: f 99999999999 10 61:8", "f\nquill: No scaled size for included font\n"},
        {"%*Font: dir/f 0.00001 10 61:8", "dir/f\nquill: No scaled size for included font\n"},
        {"%*Font: f 10", "f\nquill: No design size for included font\n"},
        {"%*Font: f 10 0", "f\nquill: No design size for included font\n"},
        {"%*Font: f 9.96264 9.96264", "\nquill: Bad syntax in included font usage table\n"},
        {"%*Font: f 9.96264 9.96264 6:8", "6:8\nquill: Bad syntax in included font usage table\n"},
        {"%*Font: f 9.96264 9.96264 61-8", "61-8\nquill: Bad syntax in included font usage table\n"},
        {"%*Font: f 9.96264 9.96264 61:8g", "61:8g\nquill: Bad syntax in included font usage table\n"},
        {"%*Font: f 9.96264 9.96264 61:", ""},
        {"%*Font: f\t9.96264\t9.96264\t61:8 and more", ""},
        {"%*Font: f 9.96264 9.96264 61:8" + std::string(600, '8'), ""},
        // Read to 499 characters: the name alone.
        {"%*Font: " + std::string(600, 'n'), std::string(491, 'n') + "\nquill: No scaled size for included font\n"},
        {std::string("%*Font: f 9.96264 9.96264 61:\0\x01", 31), "61:\nquill: Bad syntax in included font usage table\n"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        files.dir.write("fig.eps", figure(c.line + "\n%*Font: f 9.96264 9.96264 7A:8\n"));
        Outcome o = divide(document({special("psfile=fig.eps")}));
        EXPECT_EQ(o.exit_code, 0) << c.line;
        EXPECT_EQ(o.err, c.err) << c.line;
        // The next line is read: z is charged.
        EXPECT_NE(joined(sections()).find("z"), std::string::npos) << c.line << joined(sections());
    }
}

TEST_F(FigureFonts, AHundredFontNamesAtMost)
{
    files.dir.write("cmr10.tfm", TfmWriter().character('a', fix_word(0.5)).bytes());
    std::string comments;
    for (int i = 0; i < 100; ++i)
        comments += "%*Font: n" + std::to_string(i) + " 10 10 61:8\n";
    files.dir.write("hundred.eps", figure(comments));
    files.dir.write("more.eps", figure(comments + "%*Font: n100 10 10 61:8\n"));
    test_run.facts.printer_memory = 10000000;
    Outcome o = divide(document({special("psfile=hundred.eps")}));
    EXPECT_EQ(o.exit_code, 0) << o.err.substr(o.err.size() - 200);
    EXPECT_EQ(test_run.output.included_fonts.chain_count, 100);

    fresh_test_run("quill");
    SetUp();
    files.dir.write("cmr10.tfm", TfmWriter().character('a', fix_word(0.5)).bytes());
    test_run.facts.printer_memory = 10000000;
    o = divide(document({special("psfile=more.eps")}));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err.substr(o.err.rfind("quill:")), "quill: ! Too many fonts in included psfiles\n");
}

// With -a the glyph-marking pass marks a figure's characters of the fonts the
// document defines, so that their glyphs are kept; a font only the figure
// names is loaded whole by the section scan. Warnings come once.
TEST_F(FigureFonts, ConserveMemoryKeepsTheFiguresGlyphs)
{
    files.dir.write("fig.eps", figure("%*Font: f 9.96264 9.96264 61:8\n%*Font: g 9.96264 9.96264 3F:2\n"
                                      "%*Font: f 9.96264 9.96264 6:1\n%%VMusage:\n"));
    DviWriter dvi = document({DviWriter().fnt(0).set("z").bytes() + special("psfile=fig.eps")});
    for (bool conserve : {false, true}) {
        fresh_test_run("quill");
        SetUp();
        settings.conserve_memory = conserve;
        attach_dvi_bytes(dvi.bytes());
        Outcome o = capture([&] {
            if (settings.conserve_memory)
                mark_used_glyphs(test_run);
            scan_sections(test_run);
        });
        ASSERT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "6:1\nquill: Bad syntax in included font usage table\n"
                         "quill: Missing data in VMusage comment\n")
            << conserve;
        EXPECT_EQ(joined(sections()), "[g:A+ f:az+] ") << conserve;
        FontDesc* f = font_named("f");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(stored(*f), conserve ? "az" : "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(test_run.output.included_fonts.chain_count, 2) << conserve;
    }
}
