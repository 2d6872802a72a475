// The page interpreter on pages assembled in the test: the drift of the
// pixel position, the limit between small and large movements, the
// position stack, impossible commands, and virtual characters run from
// packets built here. One DVI unit is a thousandth of a pixel at 300 dpi,
// so 0.025 inch is 7500 units and a font of 60000 units has a thin space
// of 10 pixels.
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/page_interpreter.h"
#include "dvifile/dvi_input.h"
#include "dvifile/preamble.h"
#include "fonts/font_definition.h"
#include "output/primitives.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

constexpr int32_t px = 1000;   // DVI units per pixel

class Interpreter : public QuillTest {
protected:
    OutputCapture output;
    std::list<std::string> packets;   // kept in place while pages read them
    FontDesc* font = nullptr;           // number 0, 60000 units

    void SetUp() override
    {
        QuillTest::SetUp();
        test_run.output.output_state.stream = output.stream;   // the reset let go of it
        settings.quiet = true;
        test_run.facts.max_drift = 3;
        test_run.facts.v_max_drift = 3;
        attach_dvi_bytes(DviWriter().preamble(127, 150).bytes());
        read_dvi_preamble(test_run.dvi_input, test_run.facts);
        font = real_font(0, 60 * px);
        // Ten pixels exactly, and wider or narrower in pixels than exactly.
        character(font, 'c', 10 * px, 12);
        character(font, 'a', 10500, 11);
        character(font, 'n', 10600, 10);
        character(font, 'e', 10 * px, 10);
    }

    static FontDesc* new_font(int32_t size)
    {
        FontDesc* f = new_font_desc(test_run.fonts, 0, size, size, new_string("f"), storage.string_pool.empty_string);
        f->next = test_run.fonts.font_tables.font_list;
        test_run.fonts.font_tables.font_list = f;
        f->load_state = load_loaded;
        f->ps_font_number = 1;
        return f;
    }

    static FontMapEntry* entry(int32_t number, FontDesc* f, FontMapEntry* next = nullptr)
    {
        FontMapEntry* e = allocate_record<FontMapEntry>();
        e->number = number;
        e->font = f;
        e->next = next;
        return e;
    }

    static FontDesc* real_font(int32_t number, int32_t size)
    {
        FontDesc* f = new_font(size);
        test_run.fonts.font_tables.dvi_fonts = entry(number, f, test_run.fonts.font_tables.dvi_fonts);
        if (number >= 0 && number <= 255)
            test_run.fonts.font_tables.fast_fonts[number] = f;
        return f;
    }

    static void character(FontDesc* f, int code, int32_t tfm_width, int pixel_width)
    {
        f->chars[code] = {tfm_width, nullptr, static_cast<int16_t>(pixel_width), char_exists, 0};
    }

    // A virtual font of 60000 units with the given local fonts; numbered
    // `number` in the DVI file.
    FontDesc* virtual_font(int32_t number, FontMapEntry* local_fonts)
    {
        FontDesc* v = real_font(number, 60 * px);
        v->load_state = load_virtual;
        v->local_fonts = local_fonts;
        return v;
    }

    // A character of a virtual font whose packet holds the commands.
    void virtual_character(FontDesc* v, int code, int32_t tfm_width, int pixel_width, const DviWriter& commands)
    {
        const std::string& body = commands.bytes();
        std::string packet;
        packet += static_cast<char>(body.size() >> 8);
        packet += static_cast<char>(body.size() & 255);
        packets.push_back(packet + body);
        const std::string& stored = packets.back();
        v->chars[code] = {tfm_width, reinterpret_cast<unsigned char*>(const_cast<char*>(stored.data())),
                          static_cast<int16_t>(pixel_width), char_exists, static_cast<uint32_t>(stored.size())};
    }

    // Interprets a page of these commands (the eop is added).
    Outcome page(const DviWriter& commands)
    {
        attach_dvi_bytes(commands.bytes() + "\x8c");
        return capture([] { interpret_page(test_run); });
    }

    // The horizontal pixel position after a page of these commands.
    int h_after(const DviWriter& commands)
    {
        Outcome o = page(commands);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return page_pixel_position(test_run).h;
    }
    int v_after(const DviWriter& commands)
    {
        Outcome o = page(commands);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return page_pixel_position(test_run).v;
    }
};

DviWriter commands()
{
    return DviWriter();
}

} // namespace

// Letters wider in pixels than exactly keep their pixel widths until the
// exact position is max_drift pixels behind, then stay exactly that far.
TEST_F(Interpreter, DriftIsClampedAtMaxDrift)
{
    for (int k = 1; k <= 10; ++k) {
        DviWriter word = commands().fnt(0);
        for (int i = 0; i < k; ++i)
            word.set('a');
        int exact = (10500 * k + 500) / 1000;   // 10.5 pixels a letter, rounded
        EXPECT_EQ(h_after(word), std::min(11 * k, exact + 3)) << k << " letters of 11 pixels";

        word = commands().fnt(0);
        for (int i = 0; i < k; ++i)
            word.set('n');
        exact = (10600 * k + 500) / 1000;
        EXPECT_EQ(h_after(word), std::max(10 * k, exact - 3)) << k << " letters of 10 pixels";
    }
    // Letters of 10 and 11 pixels in turn keep the sum of their widths.
    DviWriter word = commands().fnt(0);
    character(font, 'b', 10500, 10);
    for (int i = 0; i < 20; ++i)
        word.set('a').set('b');
    EXPECT_EQ(h_after(word), 20 * 21);

    test_run.facts.max_drift = 0;
    EXPECT_EQ(h_after(commands().fnt(0).set('a').set('a').set('a')), 32) << "31.5 rounded";
}

TEST_F(Interpreter, VerticalDriftIsClampedAtItsOwnLimit)
{
    for (int k = 1; k <= 12; ++k) {
        DviWriter moves;
        for (int i = 0; i < k; ++i)
            moves.down(1600);
        int exact = (1600 * k + 500) / 1000;
        EXPECT_EQ(v_after(moves), std::min(2 * k, exact + 3)) << k << " moves of 1.6 pixels";
    }
    test_run.facts.v_max_drift = 1;
    EXPECT_EQ(v_after(commands().down(1600).down(1600).down(1600)), 6) << "4.8 rounded, one more";
}

// After 'c' the pixel position is 2 ahead of the exact one (12 for 10): a
// small movement keeps the difference, a large one drops it.
TEST_F(Interpreter, SmallAndLargeMovements)
{
    struct Case {
        const char* what;
        int32_t d;
        int once, twice;   // after one movement and after two
    };
    const Case cases[] = {
        {"a thin space is large", 10 * px, 20, 30},
        {"one unit less is small", 10 * px - 1, 22, 32},
        {"five thin spaces left are small", -50 * px, -38, -88},
        {"six thin spaces left are large", -60 * px, -50, -110},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h_after(commands().fnt(0).set('c').right(c.d)), c.once) << c.what;
        EXPECT_EQ(h_after(commands().fnt(0).set('c').w(c.d)), c.once) << c.what;
        EXPECT_EQ(h_after(commands().fnt(0).set('c').x(c.d).x0()), c.twice) << c.what;
    }

    // Vertically the limit is 0.025 inch both ways; four moves of 1.6
    // pixels leave the position 2 below the exact one.
    DviWriter drifted = commands().down(1600).down(1600).down(1600).down(1600);
    EXPECT_EQ(v_after(DviWriter(drifted).down(7500)), 14);
    EXPECT_EQ(v_after(DviWriter(drifted).down(7499)), 15);
    EXPECT_EQ(v_after(DviWriter(drifted).down(-7500)), -1);
    EXPECT_EQ(v_after(DviWriter(drifted).z(-7499).z0()), 1 - 7);
}

// Before any font the limit is 0.025 inch; a font brings its thin space.
TEST_F(Interpreter, ThinLimitBeforeAndAfterTheFirstFont)
{
    EXPECT_EQ(page_thin_limit(test_run.dvi_input), 7500);
    EXPECT_EQ(page_v_small_limit(test_run.dvi_input), 7500);
    // Two rules of 1.1 pixels are drawn 2 pixels wide each: 4 against 2.2.
    DviWriter rules = commands().set_rule(px, 1100).set_rule(px, 1100);
    EXPECT_EQ(h_after(DviWriter(rules).right(7500)), 10) << "large without a font";
    EXPECT_EQ(h_after(DviWriter(rules).right(7499)), 11) << "small without a font";
    EXPECT_EQ(h_after(DviWriter(rules).right(8000)), 10);
    EXPECT_EQ(h_after(DviWriter(rules).fnt(0).right(8000)), 12) << "small under a thin space of 10 pixels";
}

TEST_F(Interpreter, RulesRoundUpAndMoveOn)
{
    Outcome o = page(commands().right(100 * px).down(200 * px).set_rule(2001, 30001).set_rule(0, 5000).put_rule(
        5000, -1).put_rule(1, 1).set_rule(-3, 7000));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    std::string ps = output.text();
    // 31 pixels for 30.001; the empty rule moves 5 exactly, which leaves
    // the pixel position 4 behind: drift correction brings it to 3.
    EXPECT_NE(ps.find("100 200 31 3 v 132 200 1 1 v"), std::string::npos) << ps;
    EXPECT_EQ(ps.find(" v", ps.find("1 1 v") + 5), std::string::npos) << "empty rules draw nothing";
    EXPECT_EQ(page_pixel_position(test_run).h, 142 - 3) << "the last empty rule moves 7 exactly";
}

// The -O offsets are scaled points, turned into DVI units at the page start.
TEST_F(Interpreter, PageOriginFromTheOffsets)
{
    settings.h_offset = 4736286;   // 1in
    settings.v_offset = 2368143;   // 0.5in
    EXPECT_EQ(h_after(commands()), 300);
    EXPECT_EQ(page_pixel_position(test_run).v, 150);
    settings.h_dpi = 600;
    attach_dvi_bytes(DviWriter().preamble(127, 150).bytes());
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    EXPECT_EQ(h_after(commands()), 600);
    EXPECT_EQ(page_pixel_position(test_run).v, 150);
}

TEST_F(Interpreter, NinetyNinePushesAreTheLimit)
{
    DviWriter deep;
    for (int i = 0; i < 99; ++i)
        deep.push().right(px);
    for (int i = 0; i < 99; ++i)
        deep.pop();
    EXPECT_EQ(h_after(deep), 0);

    DviWriter deeper;
    for (int i = 0; i < 100; ++i)
        deeper.push();
    Outcome o = page(deeper);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Out of stack space\n");

    o = page(commands().push().pop().pop());
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! More pops than pushes\n");

    // Pushes left at the page's end are dropped.
    EXPECT_EQ(page(commands().push().push()).exit_code, 0);
}

TEST_F(Interpreter, ImpossibleCommandsAreOutOfSynch)
{
    const std::vector<std::vector<int>> bodies = {
        {129, 1, 44},          // set2 with 300
        {130, 0, 0, 65}, {131, 0, 0, 0, 65}, {134, 0, 65}, {135, 0, 0, 65}, {136, 0, 0, 0, 65},
        {139}, {247}, {248}, {249}, {250}, {251}, {252}, {253}, {254}, {255},
    };
    for (const auto& body : bodies) {
        DviWriter w = commands().fnt(0);
        for (int b : body)
            w.u8(static_cast<uint32_t>(b));
        Outcome o = page(w);
        EXPECT_EQ(o.exit_code, 1) << body[0];
        EXPECT_EQ(o.err, "quill: ! synch\n") << body[0];
    }
}

TEST_F(Interpreter, FontsAboveTheDirectTableAndDefinitionsInPages)
{
    FontDesc* big = real_font(300, 60 * px);
    character(big, 'e', 20 * px, 20);
    EXPECT_EQ(h_after(commands().fnt(300).set('e').fnt(0).set('e')), 30);
    // Definitions were made by the scan; here they are read past.
    EXPECT_EQ(h_after(commands().fnt_def(7, "other", 60 * px, 0, 0, "area").fnt(0).set('e')), 10);
}

// A character that the download left out still moves on.
TEST_F(Interpreter, CharactersNotDownloadedAreBlank)
{
    font->chars['e'].flags = 0;
    EXPECT_EQ(h_after(commands().fnt(0).set('e').set('e').put('e')), 20);
    EXPECT_EQ(output.text().find("(e"), std::string::npos) << output.text();
}

// The packet of 'v' sets a real character of 21 (or 22) pixels where the
// virtual character itself is 20 wide: one pixel off is kept, two are not.
TEST_F(Interpreter, VirtualCharacterEndsWithinOnePixel)
{
    character(font, 'p', 20 * px, 21);
    character(font, 'q', 20 * px, 22);
    FontDesc* v = virtual_font(1, entry(0, font));
    virtual_character(v, '1', 20 * px, 20, commands().set('p'));
    virtual_character(v, '2', 20 * px, 20, commands().set('q'));
    EXPECT_EQ(h_after(commands().fnt(1).set('1')), 21);
    EXPECT_EQ(h_after(commands().fnt(1).set('2')), 20);
    EXPECT_EQ(h_after(commands().fnt(1).set('1').set('1')), 42);
    EXPECT_EQ(h_after(commands().fnt(1).put('1')), 0) << "put: the packet's move is undone";
}

// Inside a packet movements and rules are fix_words of the virtual font's
// size, fonts are numbered by its own list, and specials read from it.
TEST_F(Interpreter, PacketsScaleTheirAmountsAndUseTheirOwnFonts)
{
    FontDesc* other = new_font(60 * px);
    other->ps_font_number = 2;
    character(other, 'o', 10 * px, 10);
    FontDesc* v = virtual_font(1, entry(5, font, entry(6, other)));
    // Half the virtual font's size is 30 pixels.
    virtual_character(v, 'v', 0, 0,
                      commands().right(1 << 19).down(1 << 19).set('c').fnt(6).set('o').set_rule(1 << 18, 1 << 20)
                          .special("ps: 12 34 pop pop"));
    Outcome o = page(commands().right(100 * px).down(100 * px).fnt(1).set('v'));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    std::string ps = output.text();
    EXPECT_NE(ps.find("130 130 a Fa(c)p Fb(o)p 152 130 60 15 v"), std::string::npos) << ps;
    EXPECT_NE(ps.find("12 34 pop pop"), std::string::npos) << ps;
    EXPECT_EQ(page_pixel_position(test_run).h, 100);

    // A virtual font without fonts of its own has none selected.
    FontDesc* empty = virtual_font(2, nullptr);
    virtual_character(empty, 'e', 0, 0, commands().set('c'));
    o = page(commands().fnt(2).set('e'));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Bad DVI file: no font selected\n");
}

TEST_F(Interpreter, VirtualCharactersNestNineDeep)
{
    // 'r' sets itself again: the tenth level is too deep.
    FontDesc* v = virtual_font(1, nullptr);
    v->local_fonts = entry(0, v);
    virtual_character(v, 'r', 0, 0, commands().set('r'));
    Outcome o = page(commands().fnt(1).set('r'));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! virtual recursion stack overflow\n");

    // Each level is a position-stack entry too.
    virtual_character(v, 'd', 0, 0, commands().set('c'));
    v->local_fonts = entry(0, font);
    DviWriter deep = commands().fnt(1);
    for (int i = 0; i < 98; ++i)
        deep.push();
    EXPECT_EQ(page(DviWriter(deep).set('d')).exit_code, 0);
    o = page(DviWriter(deep).push().set('d'));
    EXPECT_EQ(o.err, "quill: ! Out of stack space\n");

    // A packet that pops more than it pushed takes its own entry and more.
    virtual_character(v, 'x', 0, 0, commands().pop());
    o = page(commands().fnt(1).set('x'));
    EXPECT_EQ(o.err, "quill: ! More pops than pushes\n");
}

namespace {

// A sink that writes down what it hears, one line per call.
std::string heard;

void heard_line(const std::string& line)
{
    heard += line + "\n";
}

std::string at_text(DviPoint at, PixelPoint pixel)
{
    return std::to_string(at.h) + "," + std::to_string(at.v) + " (" + std::to_string(pixel.h) + "," +
           std::to_string(pixel.v) + ")";
}

const PageSink listening_sink = {
    nullptr,
    [](void*) { heard_line("begin"); },
    [](void*, const FontDesc&, const CharDesc&, int code, DviPoint at, PixelPoint pixel) {
        heard_line(std::string("char ") + static_cast<char>(code) + " at " + at_text(at, pixel));
    },
    [](void*, const SinkRule& r) {
        heard_line("rule at " + at_text(r.at, r.pixel) + ": " + std::to_string(r.height) + "x" + std::to_string(r.width) +
                   " (" + std::to_string(r.pixel_height) + "x" + std::to_string(r.pixel_width) + ")");
    },
    [](void*, const SpecialAt& special) {
        heard_line("special " + std::string(special.text, static_cast<size_t>(special.length)) + " at " + at_text(special.at, special.pixel));
    },
    [](void*) { heard_line("end"); },
};

} // namespace

// Another sink hears every character (downloaded or not), rule and special
// (its text read by the interpreter) at its DVI and pixel positions, inside virtual
// characters too, and the output gets nothing: a measuring pass needs no
// interpreter of its own.
TEST_F(Interpreter, ASinkHearsWhatThePageDraws)
{
    font->chars['e'].flags = 0;
    FontDesc* v = virtual_font(1, entry(5, font));
    // A rule of a quarter by the whole size of the virtual font, then a
    // special of two bytes.
    virtual_character(v, 'v', 0, 0, commands().set('c').set_rule(1 << 18, 1 << 20).special("xy"));
    attach_dvi_bytes(commands().right(100 * px).down(200 * px).fnt(0).set('c').put('e').put_rule(2 * px, 3 * px)
                         .special("abc").fnt(1).set('v').bytes() + "\x8c");
    heard.clear();
    Outcome o = capture([] { interpret_page_to(test_run, listening_sink); });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(heard, "begin\n"
                     "char c at 100000,200000 (100,200)\n"
                     "char e at 110000,200000 (112,200)\n"
                     "rule at 110000,200000 (112,200): 2000x3000 (2x3)\n"
                     "special abc at 110000,200000 (112,200)\n"
                     "char c at 110000,200000 (112,200)\n"
                     "rule at 120000,200000 (123,200): 15000x60000 (15x60)\n"
                     "special xy at 180000,200000 (183,200)\n"
                     "end\n");
    EXPECT_EQ(page_pixel_position(test_run).h, 112) << "the packet ended far from the virtual character's advance";
    EXPECT_EQ(output.text(), "");
}

namespace {

// The output sink's character under another name: the interpreter then
// takes every letter one by one, as for any sink.
void letter_by_letter(void* context, const FontDesc& font, const CharDesc& c, int code, DviPoint at, PixelPoint pixel)
{
    output_character(context, font, c, code, at, pixel);
}

} // namespace

// The letters of a word take a shorter way to the output than the
// interpreter's other characters; letter by letter the page must be
// written alike: drift corrected inside a word, literals split when full,
// escaped bytes, blank letters, and words broken by other commands.
TEST_F(Interpreter, WordsAreWrittenAsLetterByLetter)
{
    FontDesc* other = real_font(2, 60 * px);
    other->ps_font_number = 2;
    character(other, 'o', 10 * px, 10);
    for (int code : {int{'('}, int{')'}, int{'\\'}, int{'%'}, 1, 127, 200})
        character(font, code, 10 * px, 10);
    character(font, 'b', 10 * px, 10);
    font->chars['b'].flags = 0;   // left out of the download: blank
    const std::string long_word(150, 'e');   // exactly 10 pixels: no drift
    struct Case {
        const char* what;
        DviWriter page;
    };
    const Case cases[] = {
        {"drift corrected inside a word", commands().fnt(0).set(std::string(12, 'a')).right(30 * px).set(std::string(9, 'n'))},
        {"literals split when full", commands().fnt(0).set(long_word).right(10 * px).set(long_word)},
        {"escaped bytes", commands().fnt(0).set("a(b)c\\%e").set(1).set(127).set("ca")},
        {"blank letters", commands().fnt(0).set("bbcbb").right(-3 * px).set("cbc").set("b")},
        {"other commands inside a word", commands().fnt(0).set("ca").put('c').set("ne").set(200).set("ac")
                                             .fnt(2).set("oo").fnt(0).set("cc").push().down(5 * px).set("ca").pop().set("e")},
        {"words on several lines", commands().fnt(0).set("cane").down(40 * px).set("cane").w(25 * px).set("ace").w0().set("ace")},
        {"movements of every form and width between words",
         commands().fnt(0).set("ca").right(400).set("ce").right(-300, 4).set("an").x(12 * px, 4).set("ne").x0().set("ac")
             .right(-2 * px, 3).set("ca").w(-7 * px).set("e").w0().set("n").right(40 * px).set("aaa").right(1700, 2)
             .set("ec").right(100, 1).set('c')},
    };
    // The words as set_word writes them and as the sink's character
    // function writes them letter by letter: the same text.
    auto expect_same = [this](const DviWriter& page, const std::string& what) {
        std::string written[2];
        for (int way = 0; way < 2; ++way) {
            PageSink sink = output_sink(test_run);
            if (way == 1)
                sink.character = letter_by_letter;
            reset_positions(test_run.output.positions);
            test_run.output.output_state.line_pos = 0;
            test_run.output.output_state.after_break = true;
            size_t before = output.text().size();
            attach_dvi_bytes(page.bytes() + "\x8c");
            Outcome o = capture([&sink] { interpret_page_to(test_run, sink); show_pending(test_run.output.output_state); });
            ASSERT_EQ(o.exit_code, 0) << what << ": " << o.err;
            // From the bop on: the page's number in the output counts on.
            std::string text = output.text().substr(before);
            written[way] = text.substr(text.find(" bop"));
        }
        EXPECT_EQ(written[0], written[1]) << what;
        EXPECT_NE(written[0].find('('), std::string::npos) << what << ": " << written[0];
    };
    for (const Case& c : cases)
        expect_same(c.page, c.what);

    // Between two checks of the drift a word takes as many letters as its
    // font's widest step allows: the corrections fall where each letter is
    // checked, whatever the limit ('a' drifts by +0.5 pixel, 'n' by -0.6,
    // 'c' by +2; long words after large, small and leftward movements).
    const std::string drifting = std::string(30, 'a') + std::string(40, 'n') + "anaanaaannn" + std::string(25, 'a');
    const DviWriter long_words = commands().fnt(0).set(drifting).right(30 * px).set(drifting).right(400).set(drifting)
                                     .right(-40 * px).set("cacacccaaaaaa").right(100).set(std::string(60, 'n'));
    for (int64_t limit : {0, 1, 2, 3, 6, 40, 1 << 20, 1 << 21}) {
        test_run.facts.max_drift = limit;
        expect_same(long_words, "long words with the drift limit " + std::to_string(limit));
    }
    // The steps are measured anew after a section's download: a font whose
    // widths changed is not taken at its old ones.
    test_run.facts.max_drift = 6;
    expect_same(long_words, "before the widths change");
    character(font, 'a', 10500, 14);
    forget_letter_drifts(test_run.pages.page);
    expect_same(long_words, "after the widths change");
}

// Movement parameters of one to four bytes, either sign, read from the
// buffer at once: large movements, whose pixels are the rounded sum.
TEST_F(Interpreter, MovementsOfEveryWidth)
{
    struct Case {
        int32_t amount;
        int bytes;
    };
    const Case cases[] = {{-128, 1}, {127, 1}, {-32768, 2}, {32767, 2}, {-8000 * px, 3}, {8000 * px, 3},
                          {-1000000 * px, 4}, {1000000 * px, 4}, {-45500, 3}, {60000, 3}};
    auto rounded = [](int64_t units) { return static_cast<int>(std::floor(units / 1000.0 + 0.5)); };
    for (const Case& c : cases) {
        EXPECT_EQ(h_after(commands().right(c.amount, c.bytes)), rounded(c.amount)) << c.amount << " in " << c.bytes;
        EXPECT_EQ(v_after(commands().down(c.amount, c.bytes)), rounded(c.amount)) << c.amount << " in " << c.bytes;
        if (c.amount >= 7500 || c.amount <= -45000) {
            EXPECT_EQ(h_after(commands().x(c.amount, c.bytes).x0()), rounded(2 * int64_t{c.amount}))
                << c.amount << " in " << c.bytes << ", twice";
        }
    }
}
