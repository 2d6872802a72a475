// Encapsulated output (-E): the box that quill declares holds everything
// the page draws, with about its one-point margin to spare, as
// Ghostscript's own bounding-box device measures it; and the file serves
// as a figure of another document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/ink_extent.h"
#include "support/lmodern.h"
#include "support/picture_writers.h"
#include "support/tfm_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t pt = 65536;

struct Box {
    double llx = 0, lly = 0, urx = 0, ury = 0;
};

std::string describe(const Box& b)
{
    std::ostringstream out;
    out << b.llx << " " << b.lly << " " << b.urx << " " << b.ury;
    return out.str();
}

// The numbers after a comment such as "%%BoundingBox:"; false without it.
bool box_after(const std::string& text, const std::string& comment, Box& box)
{
    size_t at = text.find(comment);
    if (at == std::string::npos)
        return false;
    std::istringstream in(text.substr(at + comment.size()));
    return static_cast<bool>(in >> box.llx >> box.lly >> box.urx >> box.ury);
}

// What Ghostscript's bounding-box device finds inked.
Box inked_box(const fs::path& file)
{
    ProgramResult r = run_ghostscript({"-sDEVICE=bbox", file.string()}, file.parent_path());
    Box box;
    EXPECT_TRUE(box_after(r.err, "%%HiResBoundingBox:", box)) << r.out << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    return box;
}

// A directory with the lmodern fonts as resident fonts (Roman, and the
// oblique metrics printed by slanting the Roman outlines through the map),
// and a bitmap font "blk" of black blocks with metrics that fit its glyphs.
struct EpsfFiles {
    DocumentFiles files;

    EpsfFiles()
    {
        files.dir.write("config.ps", "p quill-lm.map\nm 8000000\n");
        files.dir.write("quill-lm.map",
                        "rm-lmr10 LMRoman10-Regular \"enclmrm ReEncodeFont\" <lm-rm.enc <lmr10.pfb\n"
                        "rm-lmro10 LMRoman10-Regular \"enclmrm ReEncodeFont .167 SlantFont\" <lm-rm.enc <lmr10.pfb\n");
        // At 300 dpi: a block 40 pixels wide standing 30 above its baseline
        // and reaching 10 below, one 20 wide and 50 high; each advances by
        // its width.
        struct Block {
            int code, width, height, depth;
        };
        const Block blocks[] = {{'a', 40, 30, 10}, {'b', 20, 50, 0}};
        std::vector<PkChar> chars;
        TfmWriter tfm;
        for (const Block& b : blocks) {
            chars.push_back({.code = b.code, .glyph = Glyph(b.width, b.height + b.depth, true),
                             .voff = b.height - 1, .tfm_width = fix_word_of_pixels(b.width, 300), .dx = b.width});
            tfm.character(b.code, fix_word_of_pixels(b.width, 300))
                .extent(b.code, fix_word_of_pixels(b.height, 300), fix_word_of_pixels(b.depth, 300));
        }
        files.write_font("blk", 300, chars);
        files.dir.write("blk.tfm", tfm.bytes());
    }

    ProgramResult convert(const std::vector<std::string>& args) const
    {
        const std::string dir = files.dir.path.string();
        return run_program({.args = args,
                            .directory = files.dir.path,
                            .env = {{"TEXPKS", dir},
                                    {"TEXFONTS", dir + ";" + lmodern_directory("tfm").string()},
                                    {"QUILLHEADERS", lmodern_directory("enc").string() + ";" +
                                                         lmodern_directory("type1").string() + ";"},
                                    {"TEXCONFIG", dir},
                                    {"HOME", dir},
                                    {"PRINTER", ""}}});
    }
};

// One page with the fonts 0 (rm-lmr10), 1 (rm-lmro10) and 2 (blk) defined.
std::string one_page(const std::string& body)
{
    DviWriter dvi;
    dvi.preamble()
        .bop(1)
        .fnt_def(0, "rm-lmr10", 10 * pt)
        .fnt_def(1, "rm-lmro10", 10 * pt)
        .fnt_def(2, "blk", 10 * pt)
        .raw(body)
        .eop();
    return dvi.postamble().bytes();
}

} // namespace

// Each page's box, as Ghostscript finds the ink, lies inside the declared
// one, and no side is further from it than the one-point margin, the half
// point of rounding to whole points, two pixels, and what the glyphs keep
// inside their metrics: nothing for the blocks, rules and drawings, at
// most 0.6 point of side bearing and overshoot for the Latin Modern
// letters chosen (measured: the H of Latin Modern Roman keeps 0.33 pt left
// of its stem).
TEST(Encapsulated, DeclaredBoxHoldsWhatThePageInks)
{
    ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
    const struct {
        const char* label;
        std::string body;
        double slack;   // points the ink may keep inside its metrics
        std::vector<std::string> options = {};
    } cases[] = {
        {"blocks", DviWriter().down(100 * pt).right(20 * pt).fnt(2).set("abab").down(30 * pt).set("ba").bytes(), 0},
        {"rules",
         // Rules that draw nothing do not count, wherever they are.
         DviWriter().down(200 * pt).set_rule(20 * pt, 100 * pt).put_rule(50 * pt, 3 * pt)
             .push().right(-300 * pt).set_rule(0, 50 * pt).set_rule(50 * pt, 0).put_rule(-5 * pt, 400 * pt).pop()
             .down(-150 * pt).right(40 * pt).put_rule(1 * pt, 1 * pt).bytes(),
         0},
        {"text", DviWriter().down(100 * pt).fnt(0).set("HHH").down(12 * pt).set("HlH").bytes(), 0.6},
        {"slanted", DviWriter().down(100 * pt).right(10 * pt).fnt(1).set("HllH").down(12 * pt).set("lHl").bytes(),
         0.6},
        // A tpic square and circle with a thick pen, a figure filling its
        // box, a ky line.
        {"drawings",
         DviWriter().down(100 * pt).right(30 * pt).special("pn 30").special("pa 0 0").special("pa 1000 0")
             .special("pa 1000 500").special("pa 0 500").special("pa 0 0").special("fp")
             .special("ar 2000 -300 300 300 0 6.283185").down(100 * pt).special("psfile=box.eps llx=0 lly=0 urx=50 ury=30")
             .special("ky:linewidth 3pt").special("ky:point 1").right(300 * pt).down(-250 * pt).special("ky:point 2")
             .special("ky:line 1,2").bytes(),
         0},
        {"everything",
         DviWriter().down(50 * pt).fnt(0).set("H").fnt(1).set("l").fnt(2).set("ab").down(50 * pt)
             .set_rule(3 * pt, 200 * pt).bytes(),
         0.6},
        // Sharp corners of a 6-pixel pen, mitred: one pointing up, 4.9
        // points above its corner, and the corner where a closed path
        // meets itself pointing left, 2.7 points beyond it.
        {"mitred joins",
         DviWriter().down(100 * pt).right(30 * pt).special("pn 20").special("pa 0 1000").special("pa 150 0")
             .special("pa 300 1000").special("fp").special("pa -200 1500").special("pa 1300 1300")
             .special("pa 1300 1700").special("pa -200 1500").special("fp").bytes(),
         0},
        // A picture given its size, and a rule, at twice the size.
        {"magnified",
         DviWriter().down(50 * pt).right(20 * pt).special("ky:graph black.msp 1in,0.5in").down(30 * pt)
             .set_rule(3 * pt, 20 * pt).bytes(),
         0, {"-x", "2000"}},
    };
    for (const auto& c : cases) {
        EpsfFiles e;
        e.files.dir.write("page.dvi", one_page(c.body));
        e.files.dir.write("box.eps", "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 50 30\n0 0 50 30 rectfill\n");
        e.files.dir.write("black.msp", msp_file({40, 20, std::vector<Rgb>(40 * 20, Rgb{0, 0, 0})}, 1));
        std::vector<std::string> args{"-q", "-E"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("page");
        ProgramResult r = e.convert(args);
        ASSERT_EQ(r.exit_code, 0) << c.label << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.label;
        const std::string ps = read_file(e.files.dir.path / "page.ps");
        EXPECT_EQ(ps.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u) << c.label;
        EXPECT_EQ(ps.find("%%Page:"), std::string::npos) << c.label << ": no page comments";
        EXPECT_EQ(ps.find("%%Pages:"), std::string::npos) << c.label;
        Box declared;
        ASSERT_TRUE(box_after(ps, "%%BoundingBox:", declared)) << c.label;
        Box ink = inked_box(e.files.dir.path / "page.ps");
        const double most = 1.0 + 0.5 + c.slack + 2 * 72.0 / 300;   // and two pixels
        const double gaps[] = {ink.llx - declared.llx, ink.lly - declared.lly, declared.urx - ink.urx,
                               declared.ury - ink.ury};
        for (double gap : gaps) {
            EXPECT_GE(gap, 0) << c.label << ": ink " << describe(ink) << " outside " << describe(declared);
            EXPECT_LE(gap, most) << c.label << ": ink " << describe(ink) << " far inside " << describe(declared);
        }
    }
}

// A page with nothing on it declares the empty box of 72s, and nothing is
// inked; offsets move the box with the page's contents.
TEST(Encapsulated, EmptyPageAndOffsets)
{
    EpsfFiles e;
    e.files.dir.write("empty.dvi", one_page(DviWriter().down(100 * pt).special("ps: 0 0 moveto").bytes()));
    ProgramResult r = e.convert({"-q", "-E", "empty"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string ps = read_file(e.files.dir.path / "empty.ps");
    EXPECT_NE(ps.find("\n%%BoundingBox: 72 72 72 72\n"), std::string::npos) << ps;
    Box ink = inked_box(e.files.dir.path / "empty.ps");
    EXPECT_EQ(describe(ink), "0 0 0 0");

    const std::string rule = DviWriter().down(100 * pt).set_rule(20 * pt, 100 * pt).bytes();
    e.files.dir.write("rule.dvi", one_page(rule));
    Box plain, moved;
    ASSERT_EQ(e.convert({"-q", "-E", "-o", "plain.ps", "rule"}).exit_code, 0);
    ASSERT_EQ(e.convert({"-q", "-E", "-O", "1in,-0.5in", "-o", "moved.ps", "rule"}).exit_code, 0);
    ASSERT_TRUE(box_after(read_file(e.files.dir.path / "plain.ps"), "%%BoundingBox:", plain));
    ASSERT_TRUE(box_after(read_file(e.files.dir.path / "moved.ps"), "%%BoundingBox:", moved));
    EXPECT_EQ(describe(moved), describe({plain.llx + 72, plain.lly + 36, plain.urx + 72, plain.ury + 36}));
    Box ink_moved = inked_box(e.files.dir.path / "moved.ps");
    EXPECT_TRUE(ink_moved.llx >= moved.llx && ink_moved.urx <= moved.urx && ink_moved.lly >= moved.lly &&
                ink_moved.ury <= moved.ury)
        << describe(ink_moved) << " in " << describe(moved);
}

// Where encapsulation is impossible the run says so and writes ordinary
// PostScript with the paper's box; without comments (-N) the first line
// says why and there is no box at all.
TEST(Encapsulated, RefusedWhereItCannotBe)
{
    EpsfFiles e;
    const std::string page = DviWriter().down(100 * pt).set_rule(20 * pt, 100 * pt).bytes();
    DviWriter two;
    two.preamble().bop(1).raw(page).eop().bop(2).raw(page).eop();
    e.files.dir.write("two.dvi", two.postamble().bytes());
    e.files.dir.write("one.dvi", one_page(page));
    const std::string sorry = "quill: Can't make it EPSF, sorry\n";
    const struct {
        std::vector<std::string> args;
        std::string err;   // how the error stream begins (paper warnings may follow)
        const char* first_line;
    } cases[] = {
        {{"two"}, sorry, "%!PS-Adobe-2.0\n"},
        {{"-c", "2", "one"}, sorry, "%!PS-Adobe-2.0\n"},
        {{"-b", "2", "one"}, sorry, "%!PS-Adobe-2.0\n"},
        {{"-k", "one"}, sorry, "%!PS-Adobe-2.0\n"},
        {{"-t", "letter", "one"}, sorry, "%!PS-Adobe-2.0\n"},
        {{"-N", "one"}, "", "%!PS (but not EPSF; comments have been disabled)\n"},
        // One page of two, selected, is encapsulated.
        {{"-n", "1", "two"}, "", "%!PS-Adobe-2.0 EPSF-2.0\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-q", "-E", "-o", "out.ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult r = e.convert(args);
        EXPECT_EQ(r.exit_code, 0) << c.args.front();
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args.front();
        EXPECT_EQ(r.err.empty(), c.err.empty()) << c.args.front() << r.err;
        const std::string ps = read_file(e.files.dir.path / "out.ps");
        EXPECT_EQ(ps.rfind(c.first_line, 0), 0u) << c.args.front() << "\n" << ps.substr(0, 200);
        if (c.err.empty())
            continue;
        EXPECT_NE(ps.find("%%BoundingBox: 0 0 "), std::string::npos) << c.args.front() << ": the paper's box";
        EXPECT_TRUE(run_postscript({e.files.dir.path / "out.ps"}).ok()) << c.args.front();
    }
}

namespace {

// Columns x0..x1 and rows y0..y1 holding black pixels.
InkExtent black_extent(const Bitmap& page)
{
    return ink_extent(page, [](const Bitmap& p, int x, int y) { return p.black(x, y); });
}

} // namespace

// An encapsulated page included in another document with its box: at 300
// dpi the page's ink lands with the box's lower-left corner on the
// special's reference point (device pixels 600, 1200), every black pixel of
// it inside the box, so that clipping to the box cuts nothing off.
TEST(Encapsulated, ServesAsAFigure)
{
    EpsfFiles e;
    e.files.dir.write("page.dvi",
                      one_page(DviWriter().down(100 * pt).right(20 * pt).fnt(2).set("abba").down(40 * pt)
                                   .set_rule(4 * pt, 150 * pt).bytes()));
    ProgramResult r = e.convert({"-q", "-E", "page"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Box box;
    ASSERT_TRUE(box_after(read_file(e.files.dir.path / "page.ps"), "%%BoundingBox:", box));
    char keywords[200];
    std::snprintf(keywords, sizeof keywords, "psfile=page.ps llx=%g lly=%g urx=%g ury=%g", box.llx, box.lly, box.urx,
                  box.ury);
    const int32_t inch = 4736287;
    for (const char* name : {"doc", "clipped"}) {
        DviWriter dvi;
        std::string special = std::string(keywords) + (std::string(name) == "clipped" ? " clip" : "");
        dvi.preamble().bop(1).down(3 * inch).right(inch).special(special).eop();
        e.files.dir.write(std::string(name) + ".dvi", dvi.postamble().bytes());
        r = e.convert({"-q", name});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }

    Rendering alone = render_pbm(e.files.dir.path / "page.ps", 300, 300, 612, 792);
    Rendering placed = render_pbm(e.files.dir.path / "doc.ps", 300, 300, 612, 792);
    Rendering clipped = render_pbm(e.files.dir.path / "clipped.ps", 300, 300, 612, 792);
    ASSERT_TRUE(alone.ok() && placed.ok() && clipped.ok()) << alone.log << placed.log << clipped.log;
    ASSERT_EQ(placed.pages.size(), 1u);
    const InkExtent a = black_extent(alone.pages[0]);
    const InkExtent p = black_extent(placed.pages[0]);
    ASSERT_GT(a.count, 0);
    // Point (x, y) of the page: alone at x * 300/72, (792 - y) * 300/72;
    // placed at 600 + (x - llx) * 300/72, 1200 - (y - lly) * 300/72.
    const double scale = 300.0 / 72;
    const int dx = static_cast<int>(std::lround(600 - box.llx * scale));
    const int dy = static_cast<int>(std::lround(1200 - (792 - box.lly) * scale));
    EXPECT_NEAR(p.x0, a.x0 + dx, 1);
    EXPECT_NEAR(p.x1, a.x1 + dx, 1);
    EXPECT_NEAR(p.y0, a.y0 + dy, 1);
    EXPECT_NEAR(p.y1, a.y1 + dy, 1);
    // Placed between device pixels, the blocks and the rule may each grow
    // by a pixel at their edges (measured: 4 percent more black).
    EXPECT_GE(p.count, a.count * 98 / 100);
    EXPECT_LE(p.count, a.count * 106 / 100);
    // Inside the box.
    EXPECT_GE(p.x0, 600);
    EXPECT_LE(p.x1, 600 + (box.urx - box.llx) * scale);
    EXPECT_GE(p.y0, 1200 - (box.ury - box.lly) * scale);
    EXPECT_LE(p.y1, 1200);
    EXPECT_EQ(black_extent(clipped.pages[0]).count, p.count) << "the box cuts nothing off";
}
