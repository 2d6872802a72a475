// The glyph-marking pass of -a: which characters of which fonts the selected
// pages use, the page selection it shares with the section scan, fonts decided
// on first use, virtual characters, the faults a page can hold, and what
// the font loader and the section scan make of the marks afterwards.
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "config/resident_fonts.h"
#include "driver/options.h"
#include "driver/run.h"
#include "dvi/glyph_marking.h"
#include "dvi/sectioning.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_desc.h"
#include "output/document.h"
#include "output/headers.h"
#include "specials/specials.h"
#include "support/document_pages.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/hand_made_fonts.h"
#include "support/in_process.h"
#include "support/run_results.h"
#include "support/tfm_writer.h"
#include "output/output_part.h"
#include "dvi/page_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

namespace {

constexpr int32_t pt = 65536;

// Pages numbered by \count0 as given, the fonts 0 "f" and 1 "g" defined on
// the first; each page holds its own commands.
DviWriter dvi_document(const std::vector<int>& counts, const std::vector<std::string>& bodies)
{
    DviWriter dvi;
    dvi.preamble(tex_num, tex_den, 1000, " marked");
    for (size_t i = 0; i < counts.size(); ++i) {
        std::string body = i < bodies.size() ? bodies[i] : "";
        if (i == 0)
            body = DviWriter().fnt_def(0, "f", 10 * pt).fnt_def(1, "g", 10 * pt).bytes() + body;
        dvi.page(counts[i], body);
    }
    return dvi.postamble();
}

std::string text(int font, const std::string& letters)
{
    return DviWriter().fnt(font).set(letters).bytes();
}

class GlyphMarking : public QuillTest {
protected:
    DocumentFiles files;

    void SetUp() override
    {
        QuillTest::SetUp();
        setup_settings({});
        files.write_font("f", 300, letters());
        files.write_font("g", 300, letters());
    }

    // A fresh run with these options, the directory as font path.
    void setup_settings(const Words& options)
    {
        fresh_test_run("quill");
        Words words{"quill", "-a"};
        words.insert(words.end(), options.begin(), options.end());
        process_option_words(test_run, words);
        settings.quiet = true;
        settings.pk_path = new_string(files.dir.path.string());
        settings.tfm_path = settings.pk_path;
    }

    Outcome mark_glyphs(const DviWriter& dvi)
    {
        attach_dvi_bytes(dvi.bytes());
        return capture([] { mark_used_glyphs(test_run); });
    }
};

} // namespace

// Three characters used on the selected pages: only their glyphs are stored
// when the section scan loads the font; those of a page not selected are not.
TEST_F(GlyphMarking, OnlyTheCharactersOfSelectedPagesAreStored)
{
    setup_settings({"-pp", "2:3"});
    DviWriter dvi = dvi_document({1, 2, 3, 4}, {text(0, "xyz"), text(0, "ab"), text(0, "ca") + text(1, "q"),
                                            text(0, "w")});
    Outcome o = mark_glyphs(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    FontDesc* f = font_named("f");
    FontDesc* g = font_named("g");
    ASSERT_TRUE(f && g);
    EXPECT_EQ(f->load_state, load_glyphs_marked);
    EXPECT_EQ(marked(*f), "abc");
    EXPECT_EQ(marked(*g), "q");
    EXPECT_EQ(stored(*f), "") << "no font is loaded by the glyph-marking pass";
    EXPECT_FALSE(test_run.dvi_input.marking_glyphs);
    EXPECT_EQ(dvi_tell(test_run.dvi_input), 0) << "the file is back at its start";
    EXPECT_EQ(test_run.dvi_input.preamble_comment, "") << "the comment is skipped";

    o = capture([] { scan_sections(test_run); });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(f->load_state, load_loaded);
    EXPECT_EQ(stored(*f), "abc");
    EXPECT_EQ(stored(*g), "q");
    EXPECT_EQ(f->max_chars, 'c' + 1);
    EXPECT_EQ(f->chars['x'].pixel_width, 9) << "unused characters keep their widths";
    EXPECT_EQ(test_run.dvi_input.preamble_comment, " marked");
    ASSERT_FALSE(test_run.pages.sectioning.sections.empty());
    EXPECT_EQ(test_run.pages.sectioning.sections[0]->page_count, 2);
}

// The glyph-marking pass selects the pages that the section scan outputs, with counters of
// its own: the section scan that follows selects the same pages again.
TEST_F(GlyphMarking, SelectsThePagesTheSectionScanOutputs)
{
    const std::vector<int> counts = {-2, -1, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6};
    std::vector<std::string> bodies;
    for (size_t i = 0; i < counts.size(); ++i)
        bodies.push_back(text(0, std::string(1, static_cast<char>('a' + i))));
    const Words cases[] = {
        {},
        {"-p", "3"},
        {"-p", "3.1", "-l", "4.1"},
        {"-p", "3.1", "-l", "4"},
        {"-p", "=3", "-l", "=5"},
        {"-l", "4"},
        {"-n", "2"},
        {"-A", "-p", "2"},
        {"-B", "-n", "3"},
        {"-pp", "1,4-5", "-p", "3"},
    };
    for (const Words& options : cases) {
        std::string label;
        for (const std::string& w : options)
            label += w + " ";
        setup_settings(options);
        const int budget = settings.max_pages;
        Outcome o = mark_glyphs(dvi_document(counts, bodies));
        ASSERT_EQ(o.exit_code, 0) << label << o.err;
        EXPECT_EQ(settings.max_pages, budget) << label << "the setting is left alone";
        std::string expected;
        for (int position : walk_pages())
            expected += static_cast<char>('a' + position - 1);
        EXPECT_EQ(marked(*font_named("f")), expected) << label;
    }
}

// With -n 2 the glyph-marking pass stops after two selected pages and the section scan
// still outputs two.
TEST_F(GlyphMarking, PageCountOfBothScans)
{
    setup_settings({"-n", "2", "-B"});
    DviWriter dvi = dvi_document({1, 2, 3, 4, 5}, {text(0, "a"), text(0, "b"), text(0, "c"), text(0, "d"),
                                               text(0, "e")});
    ASSERT_EQ(mark_glyphs(dvi).exit_code, 0);
    Outcome o = capture([] { scan_sections(test_run); });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(test_run.output.document.total_pages, 2);
    EXPECT_EQ(stored(*font_named("f")), "bd");
}

// Fonts are decided on first use: a font of the resident map becomes
// resident at once (also one whose TFM file lists no character), every
// other one collects marks; specials are read past without effect; fonts
// that no selected page uses stay as defined.
TEST_F(GlyphMarking, FontsAndSpecials)
{
    files.dir.write("psfonts.map", "r Times-Roman\nempty Empty-PS\n");
    files.dir.write("r.tfm", TfmWriter().character('R', fix_word(0.5)).bytes());
    files.dir.write("empty.tfm", TfmWriter().bytes());
    setup_settings({});
    settings.config_path = settings.pk_path;
    read_font_maps(test_run.config);
    const std::string defs = DviWriter().fnt_def(2, "r", 10 * pt).fnt_def(3, "empty", 10 * pt).bytes();
    DviWriter dvi = dvi_document({1, 2}, {DviWriter().special("landscape").special("color push Red")
                                          .special("header=x.pro").bytes() + defs + text(2, "R") +
                                          text(3, "E") + text(0, "a"),
                                      DviWriter().special("! /x 1 def").bytes()});
    Outcome o = mark_glyphs(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(font_named("r")->load_state, load_loaded);
    EXPECT_NE(font_named("r")->resident, nullptr);
    EXPECT_EQ(font_named("empty")->load_state, load_loaded);
    EXPECT_NE(font_named("empty")->resident, nullptr);
    EXPECT_EQ(font_named("f")->load_state, load_glyphs_marked);
    EXPECT_EQ(font_named("g")->load_state, load_defined);
    EXPECT_FALSE(test_run.facts.landscape);
    EXPECT_FALSE(test_run.specials.specials.special_header_needed);
    EXPECT_FALSE(test_run.specials.specials.color_header_needed);
    EXPECT_EQ(test_run.specials.specials.header_specials, nullptr);
    EXPECT_TRUE(test_run.output.header_list.headers.empty());

    o = capture([] { scan_sections(test_run); });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(test_run.facts.landscape) << "the section scan interprets the specials";
    EXPECT_TRUE(test_run.specials.specials.color_header_needed);
    EXPECT_NE(test_run.specials.specials.header_specials, nullptr);
    EXPECT_FALSE(test_run.output.header_list.headers.empty());
    EXPECT_EQ(stored(*font_named("f")), "a");
}

TEST_F(GlyphMarking, TracesPagesButNotTheirBops)
{
    settings.debug_flags = debug_pages;
    settings.even_pages_only = true;
    DviWriter dvi = dvi_document({1, 2, 3, 4}, {});
    Outcome o = mark_glyphs(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const auto& bops = dvi.bop_positions();
    EXPECT_EQ(o.err, "bop at " + std::to_string(bops[0]) + "\nSkipping page 1\nbop at " + std::to_string(bops[1]) +
                         "\nPPrescanning page 2\nSkipping page 3\nPPrescanning page 4\n");
}

TEST_F(GlyphMarking, Faults)
{
    struct Case {
        Words options;
        std::string page;
        std::string err;
        std::string out;
    };
    const Case cases[] = {
        {{}, "a", "quill: ! Bad DVI file: no font selected\n", ""},
        // Only the fatal line: "Font number ... not found" is the section scan's.
        {{}, DviWriter().fnt(5).bytes(), "quill: ! no font selected\n", ""},
        {{}, DviWriter().fnt(300, 2).bytes(), "quill: ! no font selected\n", ""},
        {{}, DviWriter().fnt(0).raw({129, 1, 44}).bytes(), "quill: ! DVI file contains unexpected command (129)\n",
         ""},
        {{}, DviWriter().raw({139}).bytes(), "quill: ! DVI file contains unexpected command (139)\n", ""},
        {{}, DviWriter().raw({247}).bytes(), "quill: ! DVI file contains unexpected command (247)\n", ""},
        {{}, DviWriter().raw({250}).bytes(), "quill: ! DVI file contains unexpected command (250)\n", ""},
        {{"-p", "7"}, "", "quill: ! End of document before first specified page\n", ""},
        {{}, DviWriter().eop().raw({0}).bytes(), "quill: ! Bad DVI file: expected bop\n", ""},
    };
    for (const Case& c : cases) {
        setup_settings(c.options);
        DviWriter dvi;
        dvi.preamble().bop(1).fnt_def(0, "f", 10 * pt).raw(c.page).eop().postamble();
        ::testing::internal::CaptureStdout();
        Outcome o = mark_glyphs(dvi);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(o.exit_code, 1) << c.err;
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(out, c.out);
    }
}

// Characters of a virtual font mark the characters its packets set in the
// fonts they select; the virtual font itself stays as it is. Virtual fonts
// are made here before the glyph-marking pass, under the name and size the document
// defines.
TEST_F(GlyphMarking, VirtualCharactersMarkTheFontsTheyUse)
{
    HandMadeFonts fonts;
    // Each run starts afresh, with the virtual font made again: its font
    // list holds "f" and itself.
    auto run = [&](const std::string& page) {
        setup_settings({});
        FontDesc* v = fonts.virtual_font("v");
        fonts.local_fonts(v, {fonts.font("f"), v});
        fonts.packet(v, 'v', "a");
        fonts.packet(v, 'w', DviWriter().right(1 << 20).set('b').push().put('c').pop().bytes());
        fonts.packet(v, 'r', DviWriter().fnt(1).set('r').bytes());
        DviWriter dvi;
        dvi.preamble().bop(1).fnt_def(0, "f", 10 * pt).fnt_def(2, "v", 10 * pt).fnt(2).raw(page).eop().postamble();
        ::testing::internal::CaptureStdout();
        Outcome o = mark_glyphs(dvi);
        ::testing::internal::GetCapturedStdout();
        return o;
    };

    Outcome o = run(DviWriter().set("vw").fnt(0).set('d').bytes());
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(marked(*font_named("f")), "abcd");
    EXPECT_EQ(font_named("v")->load_state, load_virtual);
    EXPECT_EQ(marked(*font_named("v")), "rvw");

    o = run("x");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! a non-existent virtual char is being used; check vf/tfm files\n");
    o = run("r");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! virtual recursion stack overflow\n");
}
