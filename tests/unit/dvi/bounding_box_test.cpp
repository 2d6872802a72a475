// The bounding box of encapsulated output: what the measuring pass over
// a page covers (characters by their TFM boxes, slanted ones leaning,
// virtual characters, rules), the conversion to points, and malformed
// metrics. One DVI unit is a scaled point; the fonts are of 10 points, so
// a fix_word of 0.1 is one point (65536 units).
#include <cmath>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/bounding_box.h"
#include "dvi/sectioning.h"
#include "dvifile/dvi_input.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/tfm_writer.h"
#include "support/vf_writer.h"
#include "dvi/page_part.h"
#include "support/test_run.h"

namespace {

constexpr int32_t pt = 65536;

// An extremes record in points from the page's origin: left, top, right,
// bottom (v downwards).
struct Points {
    double left, top, right, bottom;
    bool operator==(const Points&) const = default;
};

// To a thousandth of a point: fix_words of tenths are not exact.
Points in_points(const PageExtremes& e)
{
    auto points = [](int32_t units) { return std::round(units * 1000.0 / pt) / 1000; };
    return {points(e.min_h), points(e.min_top), points(e.max_h), points(e.max_bottom)};
}

std::string text(const Points& p)
{
    return std::to_string(p.left) + " " + std::to_string(p.top) + " " + std::to_string(p.right) + " " +
           std::to_string(p.bottom);
}

class BoundingBox : public QuillTest {
protected:
    TempDir dir;

    // Font "m": A 5 points wide, 7 high, 2 deep; B 3 wide, 4 high. Font
    // "s": the same leaning by a quarter. Font "v": virtual, its V (2 wide,
    // 1 high) half a point right of a B of m.
    void SetUp() override
    {
        QuillTest::SetUp();
        settings.quiet = true;
        settings.tfm_path = new_string(dir.path.string());
        settings.pk_path = settings.tfm_path;
        settings.vf_path = settings.tfm_path;
        TfmWriter m;
        m.character('A', fix_word(0.5)).extent('A', fix_word(0.7), fix_word(0.2));
        m.character('B', fix_word(0.3)).extent('B', fix_word(0.4), 0);
        dir.write("m.tfm", m.bytes());
        m.params = {fix_word(0.25)};
        dir.write("s.tfm", m.bytes());
        TfmWriter v;
        v.character('V', fix_word(0.2)).extent('V', fix_word(0.1), 0);
        dir.write("v.tfm", v.bytes());
        VfWriter vf;
        vf.font_def({.number = 0, .name = "m"})
            .character({.code = 'V', .tfm_width = fix_word(0.2),
                        .commands = DviWriter().right(fix_word(0.05)).set('B').bytes()});
        dir.write("v.vf", vf.bytes());
    }

    // The page's extremes after the section scan, and what the run reported.
    Points measure(const std::string& body, Outcome* outcome = nullptr)
    {
        DviWriter dvi;
        dvi.preamble()
            .bop(1)
            .fnt_def(0, "m", 10 * pt)
            .fnt_def(1, "s", 10 * pt)
            .fnt_def(2, "v", 10 * pt)
            .raw(body)
            .eop();
        attach_dvi_bytes(dvi.postamble().bytes());
        PageExtremes e;
        Outcome o = capture([&] {
            scan_sections(test_run);
            e = measure_page(test_run, test_run.pages.sectioning.first_page);
        });
        if (outcome)
            *outcome = o;
        return in_points(e);
    }
};

} // namespace

TEST_F(BoundingBox, CoversCharactersAndRules)
{
    const struct {
        const char* what;
        std::string body;
        Points covered;
    } cases[] = {
        {"one character", DviWriter().fnt(0).set('A').bytes(), {0, -7, 5, 2}},
        // put1 leaves h where it was: A is measured from 0, not from 3.
        {"put, then set", DviWriter().fnt(0).put('B').set('A').bytes(), {0, -7, 5, 2}},
        {"set, then set", DviWriter().fnt(0).set('B').set('A').bytes(), {0, -7, 8, 2}},
        {"moved", DviWriter().down(10 * pt).right(-4 * pt).fnt(0).set('B').bytes(), {-4, 6, -1, 10}},
        // Rules without height or width draw nothing, but set_rule still
        // moves by its width.
        {"rules", DviWriter().set_rule(0, 10 * pt).put_rule(5 * pt, 0).set_rule(-1, 2 * pt).set_rule(2 * pt, 3 * pt)
                      .bytes(),
         {12, -2, 15, 0}},
        {"rule and character", DviWriter().push().down(20 * pt).put_rule(30 * pt, 1 * pt).pop().fnt(0).set('A').bytes(),
         {0, -10, 5, 20}},
        // Leaning a quarter: left by 2 / 4 at the bottom, right by 7 / 4 at
        // the top.
        {"slanted", DviWriter().fnt(1).set('A').bytes(), {-0.5, -7, 6.75, 2}},
        // The virtual character's own box (0..2, 1 high) and its piece, a B
        // at 0.5 (to 3.5, 4 high).
        {"virtual", DviWriter().fnt(2).set('V').bytes(), {0, -4, 3.5, 0}},
        {"virtual after a character", DviWriter().fnt(0).set('A').fnt(2).set('V').bytes(), {0, -7, 8.5, 2}},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        Outcome o;
        Points p = measure(c.body, &o);
        EXPECT_EQ(o.exit_code, 0) << c.what << "\n" << o.err;
        EXPECT_EQ(p, c.covered) << c.what << ": " << text(p);
    }
}

TEST_F(BoundingBox, EmptyPageCoversNothing)
{
    Points p = measure(DviWriter().down(5 * pt).right(5 * pt).special("ps: 1 2 moveto").bytes());
    EXPECT_EQ(p, in_points(PageExtremes{})) << text(p);
    EXPECT_EQ(box_in_points(test_run.dvi_input, PageExtremes{}), "72 72 72 72");
}

// The -O offsets move the page's contents: the extremes stay where the
// page's own commands put them.
TEST_F(BoundingBox, MeasuredFromThePageOrigin)
{
    settings.h_offset = 3 * 65536 * 72;
    settings.v_offset = -65536 * 72;
    Points p = measure(DviWriter().fnt(0).set('A').bytes());
    EXPECT_EQ(p, (Points{0, -7, 5, 2})) << text(p);
}

// A square inch whose top-left corner is the page origin lies 1 inch from
// the top-left corner of letter paper: 72..144 across, 648..720 up, and a
// point more on every side. Offsets and magnification move and grow it.
TEST_F(BoundingBox, PointsOnLetterPaper)
{
    attach_dvi_bytes(DviWriter().preamble().bytes());
    capture([] { scan_sections(test_run); });
    const int32_t inch = 4736287;
    PageExtremes square;
    square.cover(0, 0, inch, inch);
    const struct {
        const char* what;
        int32_t h_offset, v_offset, mag;
        const char* box;
    } cases[] = {
        {"plain", 0, 0, 1000, "71 647 145 721"},
        {"offsets", inch, inch / 2, 1000, "143 611 217 685"},
        {"magnified", 0, 0, 2000, "71 575 217 721"},
    };
    for (const auto& c : cases) {
        settings.h_offset = c.h_offset;
        settings.v_offset = c.v_offset;
        test_run.dvi_input.mag = c.mag;
        EXPECT_EQ(box_in_points(test_run.dvi_input, square), c.box) << c.what;
    }
    // A single point still gets its margin; nothing at all is the empty box.
    settings.h_offset = settings.v_offset = 0;
    test_run.dvi_input.mag = 1000;
    PageExtremes dot;
    dot.cover(0, 0, 0, 0);
    EXPECT_EQ(box_in_points(test_run.dvi_input, dot), "71 719 73 721");
}

// A TFM file whose heights or depths cannot be read is refused as the font
// loader refuses widths; a missing one is replaced by cmr10.tfm.
TEST_F(BoundingBox, MalformedMetrics)
{
    TfmWriter bad;
    bad.character('A', fix_word(0.5)).info('A', {1, 0x50, 0, 0});
    const std::string bad_index = bad.bytes();
    TfmWriter many;
    many.character('A', fix_word(0.5));
    many.heights.resize(17, fix_word(0.1));
    TfmWriter short_file;
    short_file.character('A', fix_word(0.5)).extent('A', fix_word(0.5), fix_word(0.5));
    short_file.params = {fix_word(0.1)};
    std::string cut = short_file.bytes();
    cut.resize(cut.size() - 2);
    const struct {
        const char* what;
        std::string tfm;
        const char* message;
    } cases[] = {
        {"height index", bad_index, "quill: ! Bad TFM file m.tfm: height or depth index out of range\n"},
        {"too many heights", many.bytes(), "quill: ! Bad TFM file m.tfm: too many heights or depths\n"},
        {"cut short", cut, "quill: ! Bad TFM file m.tfm: unexpected eof\n"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        // The widths are read when the page is scanned; the metrics for the
        // box only afterwards.
        TfmWriter good;
        good.character('A', fix_word(0.5));
        dir.write("m.tfm", good.bytes());
        DviWriter dvi;
        dvi.preamble().bop(1).fnt_def(0, "m", 10 * pt).fnt(0).set('A').eop();
        attach_dvi_bytes(dvi.postamble().bytes());
        capture([] { scan_sections(test_run); });
        dir.write("m.tfm", c.tfm);
        Outcome o = capture([] { measure_page(test_run, test_run.pages.sectioning.first_page); });
        EXPECT_EQ(o.exit_code, 1) << c.what;
        EXPECT_EQ(o.err, c.message) << c.what;
    }
}

// Specials that tell their extent: figures by their boxes, tpic paths
// where the special that draws them stands, arcs, ky lines and pictures of
// a given size. The reference point lies an inch right and down (300
// pixels at 300 dpi); the pens are of no width unless said.
TEST_F(BoundingBox, CoversWhatSpecialsDraw)
{
    const int32_t inch = 4736287;
    auto at_inch = [&](const std::vector<std::string>& specials) {
        DviWriter dvi;
        dvi.down(inch).right(inch);
        for (const std::string& s : specials) {
            if (s == "right")
                dvi.right(inch);
            else if (s == "down")
                dvi.down(inch / 2);
            else
                dvi.special(s);
        }
        return dvi.bytes();
    };
    const Points nothing = in_points(PageExtremes{});
    const struct {
        const char* what;
        std::vector<std::string> specials;
        Points covered;
    } cases[] = {
        {"figure box", {"psfile=x.eps llx=0 lly=0 urx=72 ury=36"}, {72.27, 36.135, 144.54, 72.27}},
        {"figure size", {"psfile=x.eps hsize=72 vsize=36 clip"}, {72.27, 36.135, 144.54, 72.27}},
        {"figure scaled and moved", {"psfile=x.eps llx=10 lly=10 urx=82 ury=46 hscale=50 hoffset=72"},
         {144.54, 36.135, 180.675, 72.27}},
        {"figure turned", {"psfile=x.eps hsize=72 vsize=36 angle=90"}, {36.135, 0, 72.27, 72.27}},
        {"figure of a wanted width", {"psfile=x.eps hsize=72 vsize=36 rwi=360"}, {72.27, 54.202, 108.405, 72.27}},
        {"figure without a size", {"psfile=x.eps hscale=50"}, nothing},
        {"figure with a faulty value", {"psfile=x.eps hsize=wide vsize=36"}, {72.27, 36.135, 72.27, 72.27}},
        {"literal PostScript", {"ps: 0 0 moveto 5000 5000 lineto stroke", "\" 0 0 moveto"}, nothing},
        {"tpic path", {"pn 0", "pa 0 0", "pa 1000 500", "fp"}, {72.27, 72.27, 144.54, 108.405}},
        {"tpic path drawn elsewhere", {"pn 0", "pa 0 0", "pa 1000 500", "right", "da 0.1"},
         {144.54, 72.27, 216.81, 108.405}},
        {"tpic pen", {"pn 1000", "pa 0 0", "fp"}, {36.135, 36.135, 108.405, 108.405}},
        {"tpic path never drawn", {"pn 0", "pa 0 0", "pa 1000 500"}, nothing},
        {"tpic arc", {"pn 0", "ar 0 0 1000 500 0 6.28319"}, {0, 36.135, 144.54, 108.405}},
        // Read as the writer reads it: without its angles it draws nothing.
        {"tpic arc the writer refuses", {"pn 0", "ar 0 0 1000 500"}, nothing},
        {"ky graph without a name", {"ky:graph ,1in,0.5in"}, nothing},
        {"ky line", {"ky:linewidth 0pt", "ky:point 1", "right", "down", "ky:point 2", "ky:line 1,2"},
         {72.27, 72.27, 144.54, 108.405}},
        {"ky line of its own width", {"ky:point 1", "right", "ky:point 2", "ky:line 1,2, 1in"},
         {36.135, 36.135, 180.675, 108.405}},
        {"ky line to no point", {"ky:point 1", "ky:line 1,7"}, nothing},
        {"ky lineto", {"ky:linewidth 0in", "ky:moveto", "right", "down", "ky:lineto"},
         {72.27, 72.27, 144.54, 108.405}},
        {"ky graph", {"ky:graph pic.pcx 1in,0.5in"}, {72.27, 72.27, 144.54, 108.405}},
        {"ky graph at its own size", {"ky:graph pic.pcx"}, nothing},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SetUp();
        Outcome o;
        Points p = measure(at_inch(c.specials), &o);
        EXPECT_EQ(o.exit_code, 0) << c.what << "\n" << o.err;
        EXPECT_EQ(o.err, "") << c.what;
        EXPECT_EQ(p, c.covered) << c.what << ": " << text(p);
    }
}

// The metrics are read again for the box: a checksum that differs from the
// document's is warned about, naming the font, as the widths' reading warns
// naming the file.
TEST_F(BoundingBox, ChecksumMismatch)
{
    TfmWriter m;
    m.checksum = 0x1234;
    m.character('A', fix_word(0.5));
    dir.write("m.tfm", m.bytes());
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, "m", 10 * pt, 0, 0x5678).fnt(0).set('A').eop();
    attach_dvi_bytes(dvi.postamble().bytes());
    Outcome o = capture([] {
        scan_sections(test_run);
        measure_page(test_run, test_run.pages.sectioning.first_page);
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_NE(o.err.find("quill: Checksum mismatch in m.tfm\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("quill: Checksum mismatch in m\n"), std::string::npos) << o.err;
}
