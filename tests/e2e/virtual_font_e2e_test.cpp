// Documents set in virtual fonts, through the program and Ghostscript.
//
// Over bitmap fonts: a page set in virtual fonts (re-encoded characters, an
// accent built from two characters and a move, characters of a second size,
// a nested virtual font, rules and a special inside packets, a long packet,
// a character put without moving) prints exactly as the same page with
// every virtual character expanded by hand into the DVI commands of its
// packet. The units are chosen so that every amount is a whole number of
// pixels: rounding then never differs between the two, and the only
// difference left, where a packet ends one pixel from its character's
// advance, is written into the expansion.
//
// Over the lmodern fonts printed as resident fonts: dvisvgm, which reads
// the same VF, TFM and map files itself, draws the same document, and the
// two images agree as closely as in the other independent-renderer tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/lmodern.h"
#include "support/renderer_compare.h"
#include "support/tfm_writer.h"
#include "support/vf_writer.h"

namespace fs = std::filesystem;

namespace {

// DVI units of 1/65536 pixel at 300 dpi: num / den = 254000000 / (300000 ×
// 65536) = 2540 / 196608.
constexpr int32_t unit_num = 2540;
constexpr int32_t unit_den = 196608;
constexpr int32_t px = 65536;
// The fonts are 16 pixels (2^20 DVI units): inside packets a fix_word of k
// × 65536 is then k pixels too.
constexpr int32_t font_size = 16 * px;
// The design size as a fix_word, which the conversion of these units
// (1875 / 7227 DVI units to the fix_word unit) makes 2^20 DVI units again.
constexpr int32_t design_fix_word = 4041632;

// The sample glyphs with whole-pixel widths at 300 dpi, and the same glyphs
// twice as large, twice as wide, for the 600 dpi font of the same name.
std::vector<PkChar> whole_pixel_characters(int scale)
{
    std::vector<PkChar> chars = sample_characters(300);
    for (PkChar& c : chars) {
        Glyph big(c.glyph.width * scale, c.glyph.height * scale);
        for (int y = 0; y < big.height; ++y)
            for (int x = 0; x < big.width; ++x)
                big.set(x, y, c.glyph.at(x / scale, y / scale));
        c.glyph = big;
        c.hoff *= scale;
        c.voff = (c.voff + 1) * scale - 1;
        c.tfm_width = c.dx * px;   // a fix_word of the 16-pixel design size
        c.dx *= scale;
    }
    return chars;
}

int width_of(int code)
{
    static const std::vector<PkChar> chars = whole_pixel_characters(1);
    return sample_character(chars, code).dx;
}

// How a packet selects its fonts and what its amounts are: in the VF file
// local numbers and fix_words of the virtual font's size (a pixel is 65536
// at 16 pixels), in the expanded page the page's own numbers and DVI units
// (a pixel of the packet is `scale` pixels of a virtual font of 16 × scale
// pixels).
struct Fonts {
    std::function<void(DviWriter&)> small;   // sample at the virtual font's size
    std::function<void(DviWriter&)> big;     // sample at twice the size
    // Sets a character of the nested virtual font "vbase".
    std::function<void(DviWriter&, int)> base_char;
    int32_t unit = px;                       // a pixel of the packet
};

struct VirtualChar {
    int code;
    int width;   // pixels
    std::function<void(DviWriter&, const Fonts&)> commands;
};

// vbase, over sample at 16 pixels: lower case for the sample's capitals, a
// rule, and a character drawn by a special before a B.
std::vector<VirtualChar> vbase_chars()
{
    std::vector<VirtualChar> chars;
    for (int code = 'A'; code <= 'F'; ++code)
        chars.push_back({code - 'A' + 'a', width_of(code), [code](DviWriter& d, const Fonts&) { d.set(code); }});
    chars.push_back({'r', 6, [](DviWriter& d, const Fonts& f) { d.set_rule(3 * f.unit, 6 * f.unit); }});
    chars.push_back({'s', width_of('B'), [](DviWriter& d, const Fonts&) {
                         d.special("ps: currentpoint newpath moveto 5 0 rlineto 0 -2 rlineto -5 0 rlineto "
                                   "closepath fill")
                             .set('B');
                     }});
    return chars;
}

// vsample, over sample at 16 pixels (its first font), sample at 32 pixels
// and vbase.
std::vector<VirtualChar> vsample_chars()
{
    return {
        // An accent: C, and F above it moved right and up.
        {'x', width_of('C'),
         [](DviWriter& d, const Fonts& f) { d.push().set('C').pop().right(f.unit).down(-6 * f.unit).set('F'); }},
        // A capital of the large size; the next packet starts with the
        // small size again.
        {'g', 2 * width_of('A'), [](DviWriter& d, const Fonts& f) { f.big(d); d.set('A'); }},
        {'h', width_of('B'), [](DviWriter& d, const Fonts&) { d.set('B'); }},
        // Characters of the nested virtual font: a letter, a rule, a
        // special.
        {'n', width_of('A') + 6 + width_of('B'),
         [](DviWriter& d, const Fonts& f) {
             f.base_char(d, 'a');
             f.base_char(d, 'r');
             f.base_char(d, 's');
         }},
        // A rule above the baseline, and E after a move.
        {'q', 6 + width_of('E'),
         [](DviWriter& d, const Fonts& f) {
             const int32_t u = f.unit;
             d.push().down(-4 * u).set_rule(2 * u, 5 * u).pop().right(u).put_rule(u, u).right(5 * u).set('E');
         }},
        // Ends one pixel before its advance: the packet's end counts.
        {'w', width_of('D') + 1, [](DviWriter& d, const Fonts&) { d.set('D'); }},
        // Ends two pixels before: the advance counts.
        {'W', width_of('D') + 2, [](DviWriter& d, const Fonts&) { d.set('D'); }},
        // A long packet.
        {'L', width_of('E') + width_of('F'),
         [](DviWriter& d, const Fonts&) {
             for (int i = 0; i < 250; ++i)
                 d.nop();
             d.set('E').set('F');
         }},
    };
}

const VirtualChar& find_char(const std::vector<VirtualChar>& chars, int code)
{
    for (const VirtualChar& c : chars)
        if (c.code == code)
            return c;
    throw std::out_of_range("no virtual character");
}

// The page's fonts: 1 is vsample at 16 pixels, 3 at 32; in the expanded
// page 2 is sample at 16 pixels, 4 at 32.
constexpr int page_virtual = 1;
constexpr int page_virtual_big = 3;
constexpr int page_small = 2;
constexpr int page_big = 4;

// A virtual character of a font of 16 × scale pixels (1 or 2) written out:
// its packet between push and pop, from the character's place with its
// first font, then its advance (none for a put) moved by packet_end_shift
// pixels; a font of the virtual font's size is selected again after it.
void expand(DviWriter& d, const VirtualChar& c, bool set, int scale = 1, int packet_end_shift = 0);

Fonts expanded_fonts(int scale)
{
    // sample at 64 pixels is not used at scale 2.
    return {[scale](DviWriter& d) { d.fnt(scale == 1 ? page_small : page_big); },
            [](DviWriter& d) { d.fnt(page_big); },
            [scale](DviWriter& d, int code) { expand(d, find_char(vbase_chars(), code), true, scale); },
            scale * px};
}

void expand(DviWriter& d, const VirtualChar& c, bool set, int scale, int packet_end_shift)
{
    const Fonts fonts = expanded_fonts(scale);
    d.push();
    fonts.small(d);
    c.commands(d, fonts);
    d.pop();
    if (set)
        d.right((c.width * scale + packet_end_shift) * px);
    fonts.small(d);
}

// The two VF files.
void write_virtual_fonts(const DocumentFiles& files)
{
    auto packet = [](const VirtualChar& c, const Fonts& fonts) {
        DviWriter d;
        c.commands(d, fonts);
        return d.bytes();
    };
    VfWriter vbase;
    vbase.design_size = design_fix_word;
    vbase.font_def({.number = 5, .name = "sample", .design_size = design_fix_word});
    const Fonts in_vbase{[](DviWriter& d) { d.fnt(5); }, nullptr, nullptr};
    for (const VirtualChar& c : vbase_chars())
        vbase.character({.code = c.code, .tfm_width = c.width * px, .commands = packet(c, in_vbase)});
    files.dir.write("vbase.vf", vbase.bytes());

    VfWriter vsample;
    vsample.design_size = design_fix_word;
    vsample.font_def({.number = 7, .name = "sample", .design_size = design_fix_word})
        .font_def({.number = 0, .name = "sample", .scaled_size = 2 << 20, .design_size = design_fix_word})
        .font_def({.number = 3, .name = "vbase", .design_size = design_fix_word});
    const Fonts in_vsample{[](DviWriter& d) { d.fnt(7); }, [](DviWriter& d) { d.fnt(0); },
                           [](DviWriter& d, int code) { d.fnt(3).set(code); }};
    for (const VirtualChar& c : vsample_chars())
        vsample.character({.code = c.code, .tfm_width = c.width * px, .commands = packet(c, in_vsample)});
    files.dir.write("vsample.vf", vsample.bytes());
}

// One page, in the virtual font or expanded by hand (where w's packet end
// is written in unless told otherwise). Each line starts afresh from a
// position of its own.
std::string page(bool expanded, bool snapped = true)
{
    const std::vector<VirtualChar> chars = vsample_chars();
    DviWriter d;
    d.preamble(unit_num, unit_den, 1000, " virtual").bop(1);
    if (expanded)
        d.fnt_def(page_small, "sample", font_size).fnt_def(page_big, "sample", 2 * font_size, font_size);
    else
        d.fnt_def(page_virtual, "vsample", font_size)
            .fnt_def(page_small, "sample", font_size)
            .fnt_def(page_virtual_big, "vsample", 2 * font_size, font_size);
    // One virtual character of vsample at 16 × scale pixels, set or put;
    // expanded, its advance moved by shift pixels.
    auto virtual_char = [&](char code, bool set = true, int scale = 1, int shift = 0) {
        if (expanded) {
            expand(d, find_char(chars, code), set, scale, shift);
            return;
        }
        d.fnt(scale == 1 ? page_virtual : page_virtual_big);
        set ? d.set(code) : d.put(code);
    };
    auto text = [&](const std::string& codes, int scale = 1) {
        for (char code : codes)
            virtual_char(code, true, scale);
    };
    auto line = [&](int x, int y) { d.push().right(x * px).down(y * px); };

    line(40, 40);
    text("xghn");
    d.fnt(page_small).set("AB");
    text("qL");
    d.pop();

    // After w the page's own A follows the packet's end, one pixel short of
    // w's advance; after W the advance.
    line(40, 80);
    virtual_char('w', true, 1, snapped ? -1 : 0);
    d.fnt(page_small).set('A');
    text("W");
    d.fnt(page_small).set('B');
    text("x");
    d.pop();

    // A virtual character put: the next one starts at the same place.
    line(40, 120);
    virtual_char('g', false);
    text("hxx");
    d.right(12 * px);
    text("n");
    d.pop();

    // Twice the size: the packets' amounts are twice as many pixels.
    line(40, 170);
    text("xqnW", 2);
    d.pop();

    return d.eop().postamble().bytes();
}

class VirtualFontDocument : public ::testing::Test {
protected:
    DocumentFiles files;

    void SetUp() override
    {
        for (int scale : {1, 2}) {
            PkWriter pk;
            pk.design_size = design_fix_word;
            for (const PkChar& c : whole_pixel_characters(scale))
                pk.character(c);
            files.dir.write("sample." + std::to_string(300 * scale) + "pk", pk.bytes());
        }
        write_virtual_fonts(files);
        files.dir.write("virtual.dvi", page(false));
        files.dir.write("expanded.dvi", page(true));
    }

    Bitmap render(const std::string& name, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-o", name + ".ps", name});
        ProgramResult r = files.convert(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("quill:"), std::string::npos) << "no warnings: " << r.err;
        Rendering rendering = render_pbm(files.dir.path / (name + ".ps"), 300, 300, 612, 792);
        EXPECT_TRUE(rendering.ok()) << rendering.log;
        return rendering.pages.size() == 1 ? rendering.pages[0] : Bitmap{};
    }
};

// Where the two pages differ, as text for a failure message.
std::string differences(const Bitmap& a, const Bitmap& b)
{
    std::string text;
    int shown = 0;
    for (int y = 0; y < a.height && shown < 8; ++y)
        for (int x = 0; x < a.width && shown < 8; ++x)
            if (a.black(x, y) != b.black(x, y)) {
                text += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
                ++shown;
            }
    return text;
}

} // namespace

TEST_F(VirtualFontDocument, PrintsAsTheExpandedPage)
{
    Bitmap expanded = render("expanded");
    Bitmap virtual_page = render("virtual");
    ASSERT_GT(expanded.width, 0);
    ASSERT_EQ(virtual_page.width, expanded.width);
    // Every glyph, rule and the special's box.
    EXPECT_GT(expanded.count_black(), 300);
    EXPECT_EQ(virtual_page.bits, expanded.bits) << "pixels that differ:" << differences(virtual_page, expanded);

    // Expanded without the packet's end after w, the A that follows lands
    // one pixel further right.
    files.dir.write("unsnapped.dvi", page(true, false));
    Bitmap unsnapped = render("unsnapped");
    EXPECT_NE(unsnapped.bits, virtual_page.bits);
    EXPECT_EQ(unsnapped.count_black(), virtual_page.count_black());
}

// The virtual fonts are no fonts of the output: the sample font is
// downloaded at its two sizes, and -a changes nothing.
TEST_F(VirtualFontDocument, OnlyTheRealFontsAreDownloaded)
{
    render("virtual");
    const std::string ps = read_file(files.dir.path / "virtual.ps");
    EXPECT_NE(ps.find("/Fa "), std::string::npos);
    EXPECT_NE(ps.find("/Fb "), std::string::npos);
    EXPECT_EQ(ps.find("/Fc "), std::string::npos);
    render("virtual", {"-a"});
    EXPECT_EQ(without_run_lines(read_file(files.dir.path / "virtual.ps")), without_run_lines(ps));
}

namespace {

constexpr int32_t pt = 65536;

// Virtual fonts over the lmodern fonts, which quill prints as resident
// fonts and dvisvgm draws from their Type 1 files:
//   vlmr: its small letters are the capitals of ec-lmr10 (the first local
//   font), its capitals the small letters of ec-lmbx10; É and é are E and e
//   with the acute accent placed over them (É with a move upwards); | is a
//   rule, = two rules put above the baseline.
//   vnest: its small letters are those of vlmr at 12 points.
// Each gets a TFM file with the widths of its VF file, which dvisvgm reads.
class VirtualLmodern : public ::testing::Test {
protected:
    TempDir work;

    void SetUp() override
    {
        ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
        const std::map<int, int32_t> roman = lmodern_widths("ec-lmr10");
        const std::map<int, int32_t> bold = lmodern_widths("ec-lmbx10");
        ASSERT_FALSE(roman.empty());
        ASSERT_FALSE(bold.empty());

        VfWriter vlmr;
        TfmWriter vlmr_tfm;
        vlmr.font_def({.number = 0, .name = "ec-lmr10"}).font_def({.number = 1, .name = "ec-lmbx10"});
        auto add = [](VfWriter& vf, TfmWriter& tfm, int code, int32_t width, const std::string& commands) {
            vf.character({.code = code, .tfm_width = width, .commands = commands});
            tfm.character(code, width);
        };
        for (int code = 'a'; code <= 'z'; ++code) {
            add(vlmr, vlmr_tfm, code, roman.at(code - 'a' + 'A'), DviWriter().set(code - 'a' + 'A').bytes());
            add(vlmr, vlmr_tfm, code - 'a' + 'A', bold.at(code), DviWriter().fnt(1).set(code).bytes());
        }
        constexpr int acute = 1;   // in the EC encoding
        auto accented = [&](int letter, int32_t raise) {
            return DviWriter()
                .push()
                .set(letter)
                .pop()
                .right((roman.at(letter) - roman.at(acute)) / 2)
                .down(-raise)
                .set(acute)
                .bytes();
        };
        add(vlmr, vlmr_tfm, 0xc9, roman.at('E'), accented('E', fix_word(0.25)));
        add(vlmr, vlmr_tfm, 0xe9, roman.at('e'), accented('e', 0));
        add(vlmr, vlmr_tfm, '|', fix_word(0.3),
            DviWriter().right(fix_word(0.1)).set_rule(fix_word(0.7), fix_word(0.1)).right(fix_word(0.1)).bytes());
        add(vlmr, vlmr_tfm, '=', fix_word(0.6),
            DviWriter()
                .push()
                .down(-fix_word(0.2))
                .put_rule(fix_word(0.05), fix_word(0.6))
                .down(-fix_word(0.15))
                .put_rule(fix_word(0.05), fix_word(0.6))
                .pop()
                .bytes());
        work.write("vlmr.vf", vlmr.bytes());
        work.write("vlmr.tfm", vlmr_tfm.bytes());

        VfWriter vnest;
        TfmWriter vnest_tfm;
        vnest.font_def({.number = 4, .name = "vlmr", .scaled_size = fix_word(1.2)});
        for (int code = 'a'; code <= 'z'; ++code)
            add(vnest, vnest_tfm, code, static_cast<int32_t>(roman.at(code - 'a' + 'A') * 1.2),
                DviWriter().set(code).bytes());
        work.write("vnest.vf", vnest.bytes());
        work.write("vnest.tfm", vnest_tfm.bytes());

        work.write("doc.dvi", document());
    }

    static std::string document()
    {
        DviWriter dvi;
        dvi.preamble(tex_num, tex_den, 1000, " virtual lmodern").bop(1).special("papersize=8.268in,11.693in");
        dvi.fnt_def(1, "vlmr", 10 * pt).fnt_def(2, "ec-lmr10", 10 * pt).fnt_def(3, "vnest", 10 * pt);
        auto words = [&](int font, const std::vector<std::string>& list) {
            dvi.fnt(font);
            for (const std::string& word : list)
                dvi.set(word).right(10 * pt / 3);
        };
        dvi.push().down(20 * pt);
        words(1, {"virtual", "fonts", "over", "resident", "ones"});
        dvi.pop().push().down(50 * pt);
        words(1, {"QUILL", "\xc9t\xe9", "|=|", "a|b=c"});
        dvi.pop().push().down(80 * pt);
        words(3, {"nested", "virtual", "fonts"});
        dvi.pop().push().down(110 * pt);
        words(2, {"Text", "beside"});
        words(1, {"re", "encoded", "\xe9"});
        words(2, {"text."});
        dvi.pop();
        return dvi.eop().postamble().bytes();
    }
};

} // namespace

TEST_F(VirtualLmodern, PrintsAsDvisvgmDoes)
{
    const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";
    const IndependentFonts fonts{examples / "lmodern.map", lmodern_directory("tfm"), lmodern_directory("type1"),
                                 lmodern_directory("enc"), fs::path(QUILL_BINARY_DIR) / "share/quill",
                                 work.path};
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        // -e 0: every glyph on the pixel nearest its exact place, as in the
        // other comparisons with dvisvgm.
        ProgramRun run;
        run.args = {"-q", "-P", "lmodern", "-D", std::to_string(dpi), "-e", "0", "-o", "doc.ps", "doc"};
        run.directory = work.path;
        run.env = {{"TEXCONFIG", examples.string() + ";"},
                   {"TEXFONTS", lmodern_directory("tfm").string()},
                   {"VFFONTS", work.path.string()},
                   {"QUILLHEADERS", lmodern_directory("enc").string() + ";" + lmodern_directory("type1").string() + ";"}};
        ProgramResult r = run_program(run);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string ps = read_file(work.path / "doc.ps");
        EXPECT_NE(ps.find("LMRoman10-Bold"), std::string::npos) << "the local fonts are resident";

        PageImages theirs = render_dvi_independently(work.path / "doc.dvi", fonts, dpi);
        ASSERT_TRUE(theirs.ok()) << theirs.log;
        EXPECT_EQ(theirs.log.find("WARNING"), std::string::npos) << theirs.log;
        PageImages ours = render_postscript(work.path / "doc.ps", dpi, theirs.width_bp, theirs.height_bp);
        ASSERT_TRUE(ours.ok()) << ours.log;
        ASSERT_EQ(ours.pages.size(), 1u);
        ASSERT_EQ(theirs.pages.size(), 1u);
        EXPECT_GT(theirs.pages[0].count(), 2000 * (dpi / 300) * (dpi / 300));
        Agreement a = compare_renderings(ours.pages[0], theirs.pages[0], dpi);
        EXPECT_GE(a.page_score(), min_page_score) << a.describe();
        EXPECT_GE(a.worst_mark, min_mark_score) << a.describe();
    }
}
