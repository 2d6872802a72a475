// What literal PostScript of documents relies on, rendered: the names of
// the prologue at several resolutions and with a magnification, drawings
// framed by @beginspecial and @endspecial without @setspecial, link
// rectangles that a PDF made from the output carries, figures written with
// binary data by real programs, pictures named as figures, and source-line
// markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/ghostscript.h"
#include "support/programs.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t pt = 65536;
constexpr int32_t inch = 4736286;

struct Area {
    int x0, y0, x1, y1;   // columns x0..x1-1, rows y0..y1-1
};

// Pixels that differ between an area and the same area moved down by dy.
long differences(const Bitmap& page, Area a, int dy)
{
    long n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            n += page.black(x, y) != page.black(x, y + dy);
    return n;
}

ProgramResult convert(const DocumentFiles& files, std::vector<std::string> args)
{
    args.insert(args.begin(), "-q");
    args.push_back("doc");
    return files.convert(args);
}

} // namespace

// A rectangle drawn by a ps: special in the paper's default coordinates,
// placed from the current point with Resolution, VResolution, vsize and
// DVImag, lands where a rule of the same size does, at equal and unequal
// resolutions and magnified.
TEST(LiteralPostScript, PrologueNamesPlaceDrawingsLikeRules)
{
    const struct {
        const char* what;
        int h_dpi, v_dpi;
        int32_t mag;
    } cases[] = {
        {"300 dpi", 300, 300, 1000},
        {"600 dpi", 600, 600, 1000},
        {"300 by 600 dpi", 300, 600, 1000},
        {"magnified twice", 300, 300, 2000},
    };
    // From the current point (pixels) to big points from the paper's
    // bottom-left corner, then 72 by 36 big points, magnified.
    const std::string rectangle =
        "ps: currentpoint gsave matrix defaultmatrix setmatrix "
        "72 VResolution div mul neg vsize 72 sub add exch 72 Resolution div mul 72 add exch "
        "72 DVImag mul 36 DVImag mul rectfill grestore";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentFiles files;
        DviWriter dvi;
        dvi.preamble(tex_num, tex_den, c.mag).bop(1);
        dvi.push().right(inch / 4).down(inch / 2).put_rule(inch / 2, inch).pop();
        dvi.push().right(inch / 4).down(2 * inch).special(rectangle).pop();
        files.dir.write("doc.dvi", dvi.eop().postamble().bytes());
        ProgramResult r = convert(files, {"-X", std::to_string(c.h_dpi), "-Y", std::to_string(c.v_dpi)});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Rendering page = render_pbm(files.dir.path / "doc.ps", c.h_dpi, c.v_dpi, 612, 792);
        ASSERT_TRUE(page.ok()) << page.log;
        ASSERT_EQ(page.pages.size(), 1u);
        const Bitmap& p = page.pages[0];
        const int k = c.mag / 1000;
        // The rule, with a margin of two pixels all round.
        const int x0 = c.h_dpi + k * c.h_dpi / 4, v = c.v_dpi + k * c.v_dpi / 2;
        const Area rule{x0 - 2, v - k * c.v_dpi / 2 - 2, x0 + k * c.h_dpi + 2, v + 2};
        const int dy = k * c.v_dpi * 3 / 2;
        const long black = p.count_black(rule.x0, rule.y0, rule.x1, rule.y1);
        EXPECT_GE(black, static_cast<long>(k * c.h_dpi - 2) * (k * c.v_dpi / 2 - 2));
        const long edges = 2L * (k * c.h_dpi + k * c.v_dpi / 2) + 8;
        EXPECT_NEAR(p.count_black(), 2 * black, edges) << "nothing but the two";
        EXPECT_LE(differences(p, rule, dy), edges)
            << "the rectangle has the rule's place and size, but for its edges";
    }
}

// pgf opens a drawing with @beginspecial and closes it with @endspecial,
// with no @setspecial: between them the units are big points, y upwards,
// from the current point; code there may go back to the page's
// coordinates (undoing normalscale with Resolution, VResolution and DVImag)
// to set material of the page, and values stay on the stack from one
// special to the next. After @endspecial the page is as it was.
TEST(LiteralPostScript, DrawingsBetweenBeginAndEndSpecialWithoutSetSpecial)
{
    const std::string header =
        "! TeXDict begin /pgfsc{}B end userdict begin "
        "/pgfo{/pgfx currentpoint /pgfy exch def def @beginspecial}bind def "
        "/pgfc{newpath @endspecial}bind def "
        "/pgfs{save 72 Resolution div 72 VResolution div neg scale magscale{1 DVImag div dup scale}if "
        "pgfx neg pgfy neg translate /delta where {pop} {/delta 0 def} ifelse}bind def "
        "/pgfr{restore}bind def end";
    for (int32_t mag : {1000, 2000}) {
        SCOPED_TRACE(mag);
        DocumentFiles files;
        DviWriter dvi;
        dvi.preamble(tex_num, tex_den, mag).bop(1).special(header);
        // The drawing: a rectangle of 72 by 36 big points at the reference
        // point, and a rule set in the page's coordinates an inch below.
        dvi.push().right(inch / 4).down(inch / 2);
        dvi.special("ps::[begin]").special("ps:: pgfo").special("ps:: 0 0 72 36 rectfill 7");
        dvi.special("ps:: pgfs").push().down(inch).put_rule(inch / 2, inch).pop().special("ps:: pgfr");
        dvi.special("ps:: 7 ne { 0 0 1000 1000 rectfill } if pgfc").special("ps::[end]").pop();
        // After the drawing, a rule in the page's coordinates.
        dvi.push().right(inch / 4).down(3 * inch).put_rule(inch / 2, inch).pop();
        files.dir.write("doc.dvi", dvi.eop().postamble().bytes());
        ProgramResult r = convert(files, {"-D", "300"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
        ASSERT_TRUE(page.ok()) << page.log;
        ASSERT_EQ(page.pages.size(), 1u);
        const Bitmap& p = page.pages[0];
        const int k = mag / 1000;
        const int x0 = 300 + k * 75;
        auto rule_at = [&](int v) { return Area{x0 - 2, v - k * 150 - 2, x0 + k * 300 + 2, v + 2}; };
        const Area first = rule_at(300 + k * 150);
        const long black = p.count_black(first.x0, first.y0, first.x1, first.y1);
        EXPECT_GE(black, static_cast<long>(k * 300 - 2) * (k * 150 - 2)) << "the drawn rectangle";
        const long edges = 2L * (k * 450) + 8;
        EXPECT_LE(differences(p, first, k * 300), edges) << "the rule set inside the drawing";
        EXPECT_LE(differences(p, first, k * 750), edges) << "the rule after the drawing";
        EXPECT_NEAR(p.count_black(), 3 * black, 2 * edges) << "nothing else";
    }
}

// Links as hyperref writes them: the corners of the linked material are
// taken from the current point inside SDict, converted with Resolution and
// vsize, and handed to pdfmark; the PDF made from the output holds a /Link
// whose rectangle surrounds the material.
TEST(LiteralPostScript, LinkRectanglesReachThePdf)
{
    const std::string header =
        "! systemdict /pdfmark known{userdict /?pdfmark systemdict /exec get put}"
        "{userdict /?pdfmark systemdict /pop get put userdict /pdfmark systemdict /cleartomark get put}ifelse";
    const std::string link_code =
        "! /PsdrvToPDF{72.27 mul Resolution div} def/PDFToPsdrv{72.27 div Resolution mul} def"
        "/HyperBorder {1 PDFToPsdrv} def"
        "/H.B {/Rect[pdf@llx pdf@lly pdf@urx pdf@ury]} def"
        "/H.S {currentpoint HyperBorder add /pdf@lly exch def dup PsdrvToPDF 72 add /pdf@hoff exch def "
        "HyperBorder sub /pdf@llx exch def} def"
        "/H.R {currentpoint HyperBorder sub /pdf@ury exch def HyperBorder add /pdf@urx exch def "
        "currentpoint exch pop vsize 72 sub exch PsdrvToPDF sub /pdf@voff exch def} def";
    DocumentFiles files;
    DviWriter dvi;
    dvi.preamble().bop(1).special(header).special(link_code);
    // The linked material: a rule 72.27 by 10 points, two inches right of
    // and three inches below the origin; the link runs from its baseline
    // to its top.
    dvi.push().right(2 * inch).down(3 * inch).special("ps:SDict begin H.S end");
    dvi.set_rule(10 * pt, 72 * pt + pt * 27 / 100).down(-10 * pt);
    dvi.special("ps:SDict begin H.R end");
    dvi.special("ps:SDict begin [H.B /Border [0 0 0] /Subtype /Link /Action << /Subtype /URI /URI (x) >> "
                "/ANN pdfmark end");
    dvi.pop().eop().postamble();
    files.dir.write("doc.dvi", dvi.bytes());
    ProgramResult r = convert(files, {"-D", "600"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ProgramRun pdf{.program = "ps2pdf", .system_program = true, .args = {"doc.ps", "doc.pdf"},
                   .directory = files.dir.path};
    ProgramResult made = run_program(pdf);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    const std::string text = read_file(files.dir.path / "doc.pdf");
    ASSERT_NE(text.find("/Subtype/Link"), std::string::npos) << "a link annotation";
    std::smatch m;
    std::regex rect(R"(/Rect\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])");
    ASSERT_TRUE(std::regex_search(text, m, rect)) << "a rectangle";
    double llx = std::stod(m[1]), lly = std::stod(m[2]), urx = std::stod(m[3]), ury = std::stod(m[4]);
    if (llx > urx)
        std::swap(llx, urx);
    if (lly > ury)
        std::swap(lly, ury);
    // The rule: from 72 + 144 big points right, its baseline 72 + 216 big
    // points below the top of the paper (792), 72 by 10 points; the link
    // adds a border of one point all round.
    const double left = 216, base = 792 - 288, width = 72, height = 10 * 72 / 72.27;
    EXPECT_NEAR(llx, left - 1, 0.6);
    EXPECT_NEAR(urx, left + width + 1, 0.6);
    EXPECT_NEAR(lly, base - 1, 0.6);
    EXPECT_NEAR(ury, base + height + 1, 0.6);
}

namespace {

// The bounding box an EPS file declares.
bool bounding_box(const std::string& eps, int box[4])
{
    std::smatch m;
    std::regex line(R"(%%BoundingBox:\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+))");
    if (!std::regex_search(eps, m, line))
        return false;
    for (int i = 0; i < 4; ++i)
        box[i] = std::stoi(m[i + 1]);
    return true;
}

ProgramResult run_tool(const std::string& program, const std::vector<std::string>& args, const fs::path& dir)
{
    ProgramRun run{.program = program, .system_program = true, .args = args, .directory = dir};
    return run_program(run);
}

} // namespace

// EPS files that real programs write with binary data (Ghostscript's
// eps2write with binary streams, ImageMagick's %%BeginData sections,
// pdftops), included as figures, print as the same files do alone.
TEST(LiteralPostScript, BinaryFiguresPrintAsTheyDoAlone)
{
    TempDir src;
    // A drawing with a sampled image in it, and the same as a picture.
    src.write("drawing.ps",
              "%!PS\n0 0 0 setrgbcolor 20 20 moveto 120 20 lineto 70 90 lineto closepath fill\n"
              "gsave 30 100 translate 64 32 scale 16 8 8 [16 0 0 8 0 0]\n"
              "{ 128 string 0 1 127 { 1 index exch dup 7 mul 256 mod put } for } image grestore showpage\n");
    std::string ppm = "P6\n64 32\n255\n";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ppm += std::string{static_cast<char>(x * 4), static_cast<char>(y * 8), static_cast<char>(0)};
    src.write("picture.ppm", ppm);
    ASSERT_EQ(run_tool("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=eps2write",
                              "-dASCII85EncodePages=false", "-sOutputFile=eps2write.eps", "drawing.ps"},
                       src.path).exit_code, 0);
    for (const char* form : {"eps2:imagemagick2.eps", "eps3:imagemagick3.eps"}) {
        ProgramResult magick = run_tool("convert", {"picture.ppm", "-compress", "zip", form}, src.path);
        ASSERT_EQ(magick.exit_code, 0) << magick.out << magick.err;
    }
    ASSERT_EQ(run_tool("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                              "-sOutputFile=drawing.pdf", "drawing.ps"},
                       src.path).exit_code, 0);
    ASSERT_EQ(run_tool("pdftops", {"-eps", "drawing.pdf", "pdftops.eps"}, src.path).exit_code, 0);

    for (const char* name : {"eps2write.eps", "imagemagick2.eps", "imagemagick3.eps", "pdftops.eps"}) {
        SCOPED_TRACE(name);
        const std::string eps = read_file(src.path / name);
        int box[4];
        ASSERT_TRUE(bounding_box(eps, box));
        if (std::string(name) != "pdftops.eps") {
            if (std::string(name) != "eps2write.eps") {
                EXPECT_NE(eps.find("%%BeginData:"), std::string::npos);
            }
            EXPECT_TRUE(std::any_of(eps.begin(), eps.end(), [](char c) {
                return static_cast<unsigned char>(c) < 9 || static_cast<unsigned char>(c) > 127;
            })) << "the file holds binary data";
        }
        DocumentFiles files;
        files.dir.write("fig.eps", eps);
        // The figure's box with its lower-left corner on the reference
        // point, an inch right of and three inches below the origin.
        DviWriter dvi;
        dvi.preamble().bop(1).push().right(inch).down(3 * inch);
        std::ostringstream special;
        special << "PSfile=fig.eps llx=" << box[0] << " lly=" << box[1] << " urx=" << box[2] << " ury=" << box[3];
        dvi.special(special.str()).pop().eop().postamble();
        files.dir.write("doc.dvi", dvi.bytes());
        ProgramResult r = convert(files, {"-D", "144"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        Rendering included = render_pbm(files.dir.path / "doc.ps", 144, 144, 612, 792);
        ASSERT_TRUE(included.ok()) << included.log;
        // The same file alone, moved to the same place.
        std::ostringstream alone;
        alone << "%!PS\nsave /showpage {} def " << 144 - box[0] << " " << 792 - 288 - box[1] << " translate\n"
              << eps << "\nrestore showpage\n";
        files.dir.write("alone.ps", alone.str());
        Rendering reference = render_pbm(files.dir.path / "alone.ps", 144, 144, 612, 792);
        ASSERT_TRUE(reference.ok()) << reference.log;
        ASSERT_EQ(included.pages.size(), 1u);
        ASSERT_EQ(reference.pages.size(), 1u);
        const Bitmap& a = included.pages[0];
        const Bitmap& b = reference.pages[0];
        ASSERT_GT(b.count_black(), 500);
        long differ = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                differ += a.black(x, y) != b.black(x, y);
        EXPECT_LE(differ, b.count_black() / 50) << "black: " << a.count_black() << " and " << b.count_black();
    }
}

// A picture or a PDF file named as a figure is not copied: a warning names
// it and its kind, and the rest of the page prints.
TEST(LiteralPostScript, PicturesNamedAsFiguresAreLeftOut)
{
    DocumentFiles files;
    files.dir.write("pic.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    DviWriter dvi;
    dvi.preamble().bop(1).push().right(inch).down(inch).special("psfile=pic.png").pop();
    dvi.push().right(inch).down(2 * inch).put_rule(inch / 2, inch).pop().eop().postamble();
    files.dir.write("doc.dvi", dvi.bytes());
    ProgramResult r = convert(files, {"-D", "300"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "quill: Figure file pic.png is a PNG file, not PostScript; not included\n");
    const std::string ps = read_file(files.dir.path / "doc.ps");
    EXPECT_EQ(ps.find("PNG"), std::string::npos);
    EXPECT_EQ(ps.find("%%BeginDocument"), std::string::npos);
    Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    ASSERT_TRUE(page.ok()) << page.log;
    ASSERT_EQ(page.pages.size(), 1u);
    EXPECT_GE(page.pages[0].count_black(), 298L * 148) << "the rule";
}

// Source-line markers name the source file: nothing of it reaches the
// output, and nothing is said.
TEST(LiteralPostScript, SourceMarkersAreIgnored)
{
    DocumentFiles files;
    files.dir.write("doc.tex", "\\documentclass{article} this is not PostScript\n");
    DviWriter dvi;
    dvi.preamble().bop(1).special("src:12 doc.tex").special("src:13doc.tex").eop().postamble();
    files.dir.write("doc.dvi", dvi.bytes());
    ProgramResult r = convert(files, {"-D", "300"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string ps = read_file(files.dir.path / "doc.ps");
    EXPECT_EQ(ps.find("documentclass"), std::string::npos);
    EXPECT_EQ(ps.find("@beginspecial"), std::string::npos);
    EXPECT_EQ(ps.find("special.pro"), std::string::npos) << "the special prologue is not needed";
    Rendering page = render_pbm(files.dir.path / "doc.ps", 300, 300, 612, 792);
    EXPECT_TRUE(page.ok()) << page.log;
}
