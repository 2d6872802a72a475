/*
 * Tests define_font and match_font over the font tables in test_run.fonts. Each definition maps a
 * font number to a FontDesc through the dvi_fonts list and, for numbers 0 to 255, also through the
 * fast_fonts array, while distinct descriptors are chained on font_list. The define helper reads a
 * TeX preamble first, since definitions use the size tolerance it sets, and then feeds each
 * definition opcode until a closing byte 138. The tests cover repeated and shared numbers, what
 * makes definitions distinct, matching against descriptors with scale names, resolution from the
 * size ratio and the magnification, string pool limits and truncated input.
 */
#include <string>

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "dvifile/preamble.h"
#include "fonts/font_definition.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

constexpr int32_t pt = 65536;   // DVI units with TeX's num and den

class FontDefinitionTest : public QuillTest {
protected:
    void SetUp() override
    {
        QuillTest::SetUp();
        // Quiet keeps the preamble report off stderr, so captured output holds only font messages.
        settings.quiet = true;
    }

    // Reads a TeX preamble and then the given definitions.
    void define(const DviWriter& defs)
    {
        // The preamble comes first so that conv and font_size_tolerance are set before any
        // definition is read.
        attach_dvi_bytes(DviWriter().preamble().bytes() + defs.bytes());
        read_dvi_preamble(test_run.dvi_input, test_run.facts);
        // Definition opcodes run from 243 upward, so c - 242 is the byte count of the font number;
        // 243, for example, gives 1.
        for (int c; (c = dvi_byte(test_run.dvi_input)) != 138;)
            define_font(test_run.fonts, test_run.dvi_input, c - 242);
    }
    // Appends a nop, byte 138, so that the loop above has a byte to stop on.
    void define(DviWriter& defs) { define(static_cast<const DviWriter&>(defs.nop())); }

    // Counts distinct descriptors, however many numbers point to each.
    static int count_fonts()
    {
        int n = 0;
        for (const FontDesc* f = test_run.fonts.font_tables.font_list; f; f = f->next)
            ++n;
        return n;
    }
    // Counts number-to-descriptor mappings.
    static int count_numbers()
    {
        int n = 0;
        for (const FontMapEntry* e = test_run.fonts.font_tables.dvi_fonts; e; e = e->next)
            ++n;
        return n;
    }
    static const FontDesc* font_of(int32_t number)
    {
        // Returns nullptr when the number was never defined.
        const FontMapEntry* e = find_font_number(test_run.fonts.font_tables.dvi_fonts, number);
        return e ? e->font : nullptr;
    }
};

} // namespace

TEST_F(FontDefinitionTest, RepeatedNumberIsIgnored)
{
    DviWriter dvi;
    dvi.fnt_def(3, "cmr10", 10 * pt, 10 * pt, 111);
    dvi.fnt_def(3, "cmr10", 10 * pt, 10 * pt, 111);
    // Even a different name, size and area under number 3 is ignored, and the first definition's
    // checksum of 111 stays.
    dvi.fnt_def(3, "cmbx12", 12 * pt, 12 * pt, 222, "fonts/");   // whatever it says
    define(dvi);
    EXPECT_EQ(count_fonts(), 1);
    EXPECT_EQ(count_numbers(), 1);
    EXPECT_STREQ(font_of(3)->name, "cmr10");
    EXPECT_EQ(font_of(3)->checksum, 111);
    // Number 3 is below 256, so it also sits in fast_fonts.
    EXPECT_EQ(test_run.fonts.font_tables.fast_fonts[3], font_of(3));
}

TEST_F(FontDefinitionTest, TwoNumbersShareADescriptor)
{
    DviWriter dvi;
    dvi.fnt_def(1, "cmr10", 10 * pt, 10 * pt, 111);
    dvi.fnt_def(2, "cmr10", 10 * pt, 10 * pt, 222);
    attach_dvi_bytes(DviWriter().preamble().bytes() + dvi.bytes());
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    // The opcode byte is consumed by hand, and define_font is then told the number is one byte
    // long.
    dvi_byte(test_run.dvi_input);
    define_font(test_run.fonts, test_run.dvi_input, 1);
    // Records where the pool ends after the first name has been stored.
    char* after_first = storage.string_pool.next_string;
    dvi_byte(test_run.dvi_input);
    define_font(test_run.fonts, test_run.dvi_input, 1);
    // The second name is given back to the pool; its empty area stays.
    EXPECT_EQ(storage.string_pool.next_string, after_first + 1);
    EXPECT_EQ(count_fonts(), 1);
    EXPECT_EQ(count_numbers(), 2);
    EXPECT_EQ(font_of(1), font_of(2));
    // The later definition's checksum replaces the one on the shared descriptor.
    EXPECT_EQ(font_of(1)->checksum, 222);
}

TEST_F(FontDefinitionTest, WhatMakesADifferentFont)
{
    DviWriter dvi;
    dvi.fnt_def(1, "cmr10", 10 * pt);
    dvi.fnt_def(2, "cmr10", 10 * pt + 1);          // within the tolerance, not equal
    dvi.fnt_def(3, "cmr10", 10 * pt, 0, 0, "/x/"); // another area
    dvi.fnt_def(4, "CMR10", 10 * pt);              // names are case-sensitive
    dvi.fnt_def(5, "cmr10", 10 * pt + 1);          // the second one again
    define(dvi);
    // The tolerance is 66, yet 10pt and 10pt+1 still get separate descriptors, so a definition
    // needs an exact size. The tolerance matters only in match_font.
    EXPECT_EQ(test_run.dvi_input.font_size_tolerance, 66);
    // The four descriptors are {1}, {2, 5}, {3} and {4}.
    EXPECT_EQ(count_fonts(), 4);
    EXPECT_NE(font_of(1), font_of(2));
    EXPECT_EQ(font_of(2), font_of(5));
    EXPECT_STREQ(font_of(3)->area, "/x/");
    EXPECT_STREQ(font_of(1)->area, "");
}

// Descriptors that included PostScript made carry a scale name; they match
// any size within the tolerance, in both directions.
TEST_F(FontDefinitionTest, MatchingWithScaleNames)
{
    define(DviWriter().fnt_def(1, "ptmr", 10 * pt));
    // A descriptor for the same name, 40 units larger, gets a scale name and goes at the head of
    // font_list, so it is searched first.
    FontDesc* ps = new_font_desc(test_run.fonts, 0, 10 * pt + 40, 10 * pt, "ptmr", "");
    ps->scale_name = "Times-Roman";
    ps->next = test_run.fonts.font_tables.font_list;
    test_run.fonts.font_tables.font_list = ps;
    const FontDesc* dvi_font = font_of(1);
    const struct {
        int32_t size;
        const char* scale_name;
        const FontDesc* found;
    } cases[] = {
        {10 * pt + 40, nullptr, ps},
        {10 * pt + 40 + 65, nullptr, ps},
        {10 * pt + 40 + 66, nullptr, nullptr},
        {10 * pt + 40 - 65, nullptr, ps},
        {10 * pt, nullptr, ps},   // the newest within the tolerance comes first
        {10 * pt + 40, "Times-Roman", ps},
        {10 * pt + 40, "Times", dvi_font},
        {10 * pt - 60, "Times", dvi_font},
        {10 * pt - 66, "Times", nullptr},
    };
    // Matching is within 65 units and excludes 66. From ps at 10pt+40, a size of +105 matches and
    // +106 does not. With the scale name "Times" ps is passed over, and the 10pt font matches at
    // distances of 40 and 60 but not at 66.
    for (const auto& c : cases)
        EXPECT_EQ(match_font(test_run.fonts, "ptmr", "", c.size, c.scale_name), c.found)
            << c.size - 10 * pt << " " << (c.scale_name ? c.scale_name : "none");
    // A different area never matches, even at an exact size.
    EXPECT_EQ(match_font(test_run.fonts, "ptmr", "/a/", 10 * pt, nullptr), nullptr);
}

TEST_F(FontDefinitionTest, FastTableHoldsNumbersUpTo255)
{
    DviWriter dvi;
    // 0 and 255 are the two ends of the fast table, while 256, 300, -1 and 70000 lie outside it
    // and are reached only through dvi_fonts. -1 is written with four number bytes and 70000 with
    // three.
    dvi.fnt_def(0, "a", 10 * pt).fnt_def(255, "b", 10 * pt).fnt_def(256, "c", 10 * pt);
    dvi.fnt_def(300, "d", 10 * pt).fnt_def(-1, "e", 10 * pt, 0, 0, "", 4);
    dvi.fnt_def(70000, "f", 10 * pt, 0, 0, "", 3);
    define(dvi);
    EXPECT_STREQ(test_run.fonts.font_tables.fast_fonts[0]->name, "a");
    EXPECT_STREQ(test_run.fonts.font_tables.fast_fonts[255]->name, "b");
    for (int32_t n : {256, 300, -1, 70000})
        ASSERT_TRUE(font_of(n)) << n;
    EXPECT_STREQ(font_of(300)->name, "d");
    EXPECT_STREQ(font_of(-1)->name, "e");
    EXPECT_STREQ(font_of(70000)->name, "f");
    int in_fast = 0;
    for (const FontDesc* f : test_run.fonts.font_tables.fast_fonts)
        in_fast += f != nullptr;
    // Only numbers 0 and 255 land in fast_fonts, although six numbers are mapped.
    EXPECT_EQ(in_fast, 2);
    EXPECT_EQ(count_numbers(), 6);
}

TEST_F(FontDefinitionTest, NewDescriptor)
{
    // debug_fonts makes each definition report itself on stderr.
    settings.debug_flags = debug_fonts;
    DviWriter dvi;
    dvi.fnt_def(1, "cmr10", 10 * pt);
    dvi.fnt_def(2, "cmr10", 12 * pt, 10 * pt);       // magstep 1
    dvi.fnt_def(3, "cmr10", 717619, 10 * pt);        // magstep 1/2 (10.95pt)
    dvi.fnt_def(4, "cmr10", 13 * pt, 10 * pt);       // no known size near 390
    dvi.fnt_def(5, "cmr10", 10 * pt, 0);
    dvi.fnt_def(6, "cmr10", 10 * pt, 0, 7, "", 1);   // already known
    dvi.fnt_def(7, "cmr5", 5 * pt, 0, 0, "tfm/");
    Outcome out = capture([&] { define(dvi); });
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err,
              "Defining font () cmr10 at 10.0pt\n"
              "Defining font () cmr10 at 12.0pt\n"
              "Defining font () cmr10 at 10.9pt\n"
              "Defining font () cmr10 at 13.0pt\n"
              "(Already known.)\n"
              "(Already known.)\n"
              "Defining font (tfm/) cmr5 at 5.0pt\n");
    // dpi is 300 × size / design size, rounded: 12/10 gives 360, 717619/655360 × 300 ≈ 328.5 gives
    // 329, and 13/10 gives 390.
    EXPECT_EQ(font_of(1)->dpi, 300);
    EXPECT_EQ(font_of(2)->dpi, 360);
    EXPECT_EQ(font_of(3)->dpi, 329);
    EXPECT_EQ(font_of(4)->dpi, 390);
    const FontDesc* f = font_of(1);
    EXPECT_EQ(f->loaded_dpi, 300);
    // thin_space is a sixth of the size.
    EXPECT_EQ(f->thin_space, 10 * pt / 6);
    EXPECT_EQ(f->design_size, 10 * pt);
    EXPECT_EQ(f->load_state, load_defined);
    EXPECT_EQ(f->ps_font_number, 0);
    EXPECT_EQ(f->resident, nullptr);
    EXPECT_EQ(f->local_fonts, nullptr);
    EXPECT_EQ(f->scale_name, nullptr);
    // Number 5 differs from number 1 only in a design size of 0 and reaches the same descriptor,
    // and number 6 then gives that descriptor its checksum of 7.
    EXPECT_EQ(font_of(5), f);
    EXPECT_EQ(f->checksum, 7);
    settings.debug_flags = 0;
    // (-6pt - 5) / 6 = -65536.8, which truncates toward zero to -pt.
    EXPECT_EQ(new_font_desc(test_run.fonts, 0, -6 * pt - 5, 10 * pt, "n", "")->thin_space, -pt);
}

TEST_F(FontDefinitionTest, MagnificationEntersTheResolution)
{
    // A -x magnification of 2000 doubles every resolution: 10pt at a 10pt design size gives 600,
    // and 5pt at 10pt gives 300.
    settings.mag = 2000;
    settings.mag_override = 1;
    define(DviWriter().fnt_def(1, "cmr10", 10 * pt).fnt_def(2, "cmr10", 5 * pt, 10 * pt));
    EXPECT_EQ(font_of(1)->dpi, 600);
    EXPECT_EQ(font_of(2)->dpi, 300);
}

// A design size of 0 (or a ratio beyond 16 bits) gives no resolution: the
// font is wanted at its design size.
TEST_F(FontDefinitionTest, DegenerateSizes)
{
    DviWriter dvi;
    // Written by hand: a one-byte number 1, checksum 0, size 10pt, design size 0, area length 0
    // and the one-letter name "a".
    dvi.raw({243, 1}).u32(0).u32(10 * pt).u32(0).u8(0).u8(1).raw("a");
    dvi.fnt_def(2, "b", 2000000000, 1);
    dvi.fnt_def(3, "c", -10 * pt, 10 * pt);
    define(dvi);
    EXPECT_EQ(font_of(1)->dpi, 300);
    EXPECT_EQ(font_of(2)->dpi, 300);
    EXPECT_EQ(font_of(3)->dpi, 300);
}

TEST_F(FontDefinitionTest, PoolLimit)
{
    attach_dvi_bytes(DviWriter().preamble().fnt_def(1, "0123456789", 10 * pt, 0, 0, "abcde").bytes());
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    // Leaving 14 bytes is one too few for the 15 characters of name and area. The second half
    // leaves exactly 15 and succeeds.
    storage.string_pool.next_string = storage.string_pool.limit - 14;
    dvi_byte(test_run.dvi_input);
    Outcome out = capture([] { define_font(test_run.fonts, test_run.dvi_input, 1); });
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.err, "quill: ! out of string space\n");

    fresh_test_run("quill");
    settings.quiet = true;
    attach_dvi_bytes(DviWriter().preamble().fnt_def(1, "0123456789", 10 * pt, 0, 0, "abcde").bytes());
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    storage.string_pool.next_string = storage.string_pool.limit - 15;
    dvi_byte(test_run.dvi_input);
    EXPECT_EQ(capture([] { define_font(test_run.fonts, test_run.dvi_input, 1); }).exit_code, 0);
    EXPECT_STREQ(font_of(1)->name, "0123456789");
}

TEST_F(FontDefinitionTest, TruncatedDefinitions)
{
    std::string def = DviWriter().fnt_def(1, "cmr10", 10 * pt, 0, 0, "dir/").bytes();
    std::string preamble = DviWriter().preamble().bytes();
    // Every prefix from the opcode alone up to one byte short must fail with the eof message.
    for (size_t cut = 1; cut < def.size(); ++cut) {
        fresh_test_run("quill");
        settings.quiet = true;
        attach_dvi_bytes(preamble + def.substr(0, cut));
        Outcome out = capture([] {
            read_dvi_preamble(test_run.dvi_input, test_run.facts);
            // The opcode is read first, and its offset from 242 gives the length of the font
            // number.
            define_font(test_run.fonts, test_run.dvi_input, dvi_byte(test_run.dvi_input) - 242);
        });
        EXPECT_EQ(out.err, "quill: ! unexpected eof on DVI file\n") << cut;
    }
}
