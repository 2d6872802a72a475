// -Z changes the bytes, never the picture: documents in the PK writer's
// fonts and in letters that Ghostscript draws from a real outline font
// (large ones among them), with shapes of many rows alike, empty and
// one-pixel glyphs, glyphs wider than 255 pixels and big characters,
// render pixel for pixel the same with and without -Z at 300 and 600 dpi,
// every glyph on the pixels its DVI position predicts. Text in real
// letters takes fewer bytes with -Z.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/font_library_writer.h"
#include "support/ghostscript.h"
#include "support/programs.h"

namespace {

constexpr int32_t pt = 65536;
constexpr int32_t inch = 4736286;

// Letters drawn by Ghostscript in Times-Roman, `size` pixels to the em,
// each cropped to its black pixels; the reference point is where the
// letter was drawn from.
std::vector<PkChar> drawn_letters(const std::string& letters, int size, int first_code)
{
    const int box = 2 * size, margin = size / 2;
    TempDir work;
    std::string ps = "/Times-Roman findfont " + std::to_string(size) + " scalefont setfont\n";
    for (char letter : letters)
        ps += std::to_string(margin) + " " + std::to_string(margin) + " moveto (" + letter + ") show showpage\n";
    work.write("letters.ps", ps);
    Rendering r = render_pbm(work.path / "letters.ps", 72, 72, box, box);
    EXPECT_TRUE(r.ok()) << r.log;
    std::vector<PkChar> chars;
    for (size_t i = 0; i < r.pages.size() && i < letters.size(); ++i) {
        const Bitmap& page = r.pages[i];
        int left = page.width, right = -1, top = page.height, bottom = -1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.black(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        Glyph g(right - left + 1, bottom - top + 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                g.set(x - left, y - top, page.black(x, y));
        // The row just above the baseline is the reference row.
        const int baseline_row = page.height - margin - 1;
        chars.push_back({.code = first_code + static_cast<int>(i), .glyph = g, .hoff = margin - left,
                         .voff = baseline_row - top, .dx = g.width + 2});
    }
    EXPECT_EQ(chars.size(), letters.size());
    return chars;
}

// Shapes that call for every kind of command, and the edge cases of the
// download: an empty glyph, one pixel, many rows alike, a frame wider
// than 255 pixels, and the longer packet forms (big characters).
std::vector<PkChar> shapes(int dpi)
{
    const int s = dpi / 300;
    Glyph bar(6 * s, 150 * s);
    for (int y = 0; y < bar.height; ++y)
        for (int x = 0; x < bar.width; ++x)
            bar.set(x, y, y < 3 || y >= bar.height - 3 || (x > 0 && x < bar.width - 1));
    Glyph frame(300 * s, 12);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.set(x, y, y == 0 || y == 11 || x < 2 || x >= frame.width - 2 || (x + 3 * y) % 37 == 0);
    Glyph checker(40, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x)
            checker.set(x, y, (x / 2 + y) % 2);
    return {
        {.code = 'e', .glyph = Glyph(0, 0), .dx = 5},
        {.code = '.', .glyph = Glyph(1, 1, true), .voff = 0, .dx = 3},
        {.code = '|', .glyph = bar, .hoff = 0, .voff = bar.height - 10, .dx = bar.width + 2},
        {.code = '-', .glyph = frame, .hoff = -2, .voff = 11, .dx = frame.width + 4},
        {.code = '#', .glyph = checker, .hoff = 1, .voff = 6, .dx = 42, .form = PkForm::long_form},
        {.code = '=', .glyph = Glyph(20, 4, true), .hoff = 0, .voff = 3, .dx = 22, .form = PkForm::extended},
    };
}

struct PlacedFont {
    const char* name;
    std::vector<PkChar> chars;
};

// One page with every character of every font, each placed on its own
// from the page's origin, in rows across the page; marks receives where
// each must appear.
std::string document(const std::vector<PlacedFont>& fonts, const PageGeometry& g, int dpi, PageMarks& marks)
{
    DviWriter dvi;
    dvi.preamble().bop(1);
    for (size_t f = 0; f < fonts.size(); ++f)
        dvi.fnt_def(static_cast<int32_t>(f), fonts[f].name, 10 * pt);
    int32_t x = 0, y = inch / 2, row_height = 0;
    for (size_t f = 0; f < fonts.size(); ++f) {
        dvi.fnt(static_cast<int32_t>(f));
        for (const PkChar& c : fonts[f].chars) {
            // Room for the glyph, in scaled points at this resolution.
            const int32_t w = static_cast<int32_t>((c.glyph.width + 8.0) * 72.27 * pt / dpi);
            const int32_t h = static_cast<int32_t>((c.glyph.height + 8.0) * 72.27 * pt / dpi);
            if (x + w > 6 * inch) {
                x = 0;
                y += row_height;
                row_height = 0;
            }
            row_height = std::max(row_height, h);
            // The reference point, so that the glyph starts at x and its
            // top row at y.
            const int32_t rx = x + static_cast<int32_t>(c.hoff * 72.27 * pt / dpi);
            const int32_t ry = y + static_cast<int32_t>((c.voff + 1) * 72.27 * pt / dpi);
            dvi.push().right(rx).down(ry).set(c.code).pop();
            marks.glyph(c, g.h(rx), g.v(ry));
            x += w;
        }
    }
    return dvi.eop().postamble().bytes();
}

struct Converted {
    ProgramResult run;
    std::string ps;
    Rendering page;
};

Converted convert(const DocumentFiles& files, int dpi, const std::vector<std::string>& options)
{
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-D", std::to_string(dpi), "doc"});
    Converted c;
    c.run = files.convert(args);
    c.ps = read_file(files.dir.path / "doc.ps");
    c.page = render_pbm(files.dir.path / "doc.ps", dpi, dpi, 612, 792);
    return c;
}

} // namespace

TEST(CompressedFonts, TheSamePixelsWithAndWithoutCompression)
{
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const std::vector<PlacedFont> fonts = {
            {"sample", sample_characters(dpi)},
            {"letters", drawn_letters("AgWQ&ixM", dpi / 5, 'A')},
            {"large", drawn_letters("WR", dpi * 4 / 3, 'A')},   // W: wider than 255 pixels
            {"shapes", shapes(dpi)},
        };
        DocumentFiles files;
        for (const PlacedFont& f : fonts)
            files.write_font(f.name, dpi, f.chars);
        PageGeometry g = PageGeometry::tex(dpi, dpi);
        PageMarks marks;
        files.dir.write("doc.dvi", document(fonts, g, dpi, marks));

        std::vector<Converted> runs;
        for (const auto& options : std::vector<std::vector<std::string>>{{}, {"-Z"}, {"-Z", "-U"}}) {
            runs.push_back(convert(files, dpi, options));
            const Converted& c = runs.back();
            std::string what = options.empty() ? "plain" : options.size() == 1 ? "-Z" : "-Z -U";
            ASSERT_EQ(c.run.exit_code, 0) << what << c.run.err;
            EXPECT_EQ(c.run.err.find("quill:"), std::string::npos) << what << ": no warnings: " << c.run.err;
            ASSERT_TRUE(c.page.ok()) << what << c.page.log;
            ASSERT_EQ(c.page.pages.size(), 1u) << what;
            expect_marks(c.page.pages[0], marks, portrait_device(dpi, dpi));
        }
        EXPECT_TRUE(runs[1].page.pages[0].bits == runs[0].page.pages[0].bits) << "-Z changes the picture";
        EXPECT_TRUE(runs[2].page.pages[0].bits == runs[0].page.pages[0].bits) << "-Z -U changes the picture";
        EXPECT_NE(runs[0].ps.find("%%BeginProcSet: tex.pro"), std::string::npos);
        EXPECT_NE(runs[1].ps.find("%%BeginProcSet: texc.pro"), std::string::npos);
        EXPECT_EQ(runs[1].ps.find("%%BeginProcSet: tex.pro"), std::string::npos);
        EXPECT_NE(runs[1].ps.find("%QUILLParameters: dpi=" + std::to_string(dpi) + ", compressed"), std::string::npos);
        // Letters, with rows much alike, take fewer bytes compressed; the
        // prologue's decoder is not counted.
        auto glyph_bytes = [](const std::string& ps) { return ps.size() - ps.rfind("%%EndProcSet"); };
        EXPECT_LT(glyph_bytes(runs[1].ps), glyph_bytes(runs[0].ps) * 3 / 4)
            << glyph_bytes(runs[1].ps) << " compressed, " << glyph_bytes(runs[0].ps) << " not";
    }
}

// Fonts that come from a library named by the configuration's L line, in
// a directory of their own: found, loaded and drawn, compressed.
TEST(CompressedFonts, FontsFromALibrary)
{
    DocumentFiles files;
    const int dpi = 300;
    std::vector<PkChar> chars = sample_characters(dpi);
    PkWriter pk;
    for (const PkChar& c : chars)
        pk.character(c);
    FontLibraryWriter library;
    library.add("sample", dpi, pk.bytes());
    std::filesystem::create_directory(files.dir.path / "libs");
    files.dir.write("libs/fonts.fli", library.bytes());
    files.dir.write("config.ps", "L libs/;fonts\n");

    PageGeometry g = PageGeometry::tex(dpi, dpi);
    PageMarks marks;
    files.dir.write("doc.dvi", document({{"sample", chars}}, g, dpi, marks));
    Converted c = convert(files, dpi, {"-Z", "-d", "4"});
    ASSERT_EQ(c.run.exit_code, 0) << c.run.err;
    EXPECT_NE(c.run.err.find("Font library fonts.fli has 1 font size, 1 font\n"), std::string::npos) << c.run.err;
    EXPECT_NE(c.run.err.find("Loading pk font fonts.fli sample 300dpi at 10.0pt\n"), std::string::npos)
        << c.run.err;
    ASSERT_TRUE(c.page.ok()) << c.page.log;
    ASSERT_EQ(c.page.pages.size(), 1u);
    expect_marks(c.page.pages[0], marks, portrait_device(dpi, dpi));
}
