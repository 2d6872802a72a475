// The groff examples (examples/*.dvi: text and equations in the lmodern
// fonts, pic drawings, rules, colour and an EPS figure) printed by quill and
// rendered by Ghostscript, against dvisvgm's rendering of the same DVI files
// with the same fonts and map. The comparison itself is tried first on a
// drawing whose placement is known to be right: dvisvgm's own pages drawn
// once more by Ghostscript.
//
// Set QUILL_KEEP_RENDERINGS to a directory to keep quill's output, dvisvgm's
// pages and pictures of their differences (red: only quill's ink, blue:
// only dvisvgm's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/lmodern.h"
#include "support/programs.h"
#include "support/renderer_compare.h"

namespace fs = std::filesystem;

namespace {

const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";

// The agreement asked for (compare_renderings): a pixel of ink counts as
// placed alike when the other image has ink within two pixels; each page
// must agree this way for 97 percent of its ink in both directions, and
// every mark (glyph, rule, dash or dot) of either image big enough to judge
// for 90 percent of its own ink.
//
// Measured on the two pages of tour.dvi, drawn by Ghostscript from
// dvisvgm's own SVG pages against rsvg-convert's images of them, at 300
// and 600 dpi: the same drawing scores at least 0.998 per page and 0.956 for
// the worst mark, and the same when moved by one pixel (as quill's rounding
// to whole pixels may move a glyph); moved by two pixels, the worst mark
// falls to between 0.80 and 0.87, and one glyph moved by 1/60 inch to 0.81
// or less. With a tolerance of one pixel a one-pixel move would already
// fail: the two rasterisers' edges differ by about a pixel.

IndependentFonts lmodern_fonts()
{
    // dvisvgm runs EPS figures through the figure procedures of a prologue
    // (placing them with a matrix it computes itself): it gets ours.
    return {examples / "lmodern.map", lmodern_directory("tfm"), lmodern_directory("type1"),
            lmodern_directory("enc"), fs::path(QUILL_BINARY_DIR) / "share/quill"};
}

std::vector<fs::path> example_documents()
{
    std::vector<fs::path> documents;
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.path().extension() == ".dvi")
            documents.push_back(entry.path());
    return documents;
}

// The directory for the images of one rendering, kept when asked for.
fs::path keep_directory(const std::string& name)
{
    const char* keep = std::getenv("QUILL_KEEP_RENDERINGS");
    if (!keep || !*keep)
        return {};
    fs::path directory = fs::path(keep) / name;
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

void keep_difference(const fs::path& directory, size_t page, const InkMask& ours, const InkMask& theirs)
{
    if (!directory.empty())
        write_difference(directory / ("difference-" + std::to_string(page + 1) + ".ppm"), ours, theirs);
}

// Moves the ink of a rectangle of the image by dx pixels to the right.
void move_ink(InkMask& m, int x0, int y0, int width, int height, int dx)
{
    std::vector<std::uint8_t> moved(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            moved[static_cast<size_t>(y) * width + x] = m.at(x0 + x, y0 + y);
            m.ink[static_cast<size_t>(y0 + y) * m.width + x0 + x] = 0;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (moved[static_cast<size_t>(y) * width + x])
                m.ink[static_cast<size_t>(y0 + y) * m.width + x0 + x + dx] = 1;
}

// Moves the glyph (the connected ink) at the first ink pixel of the page,
// top row first, by dx pixels to the right.
void move_first_glyph(InkMask& m, int dx)
{
    size_t start = 0;
    while (start < m.ink.size() && !m.ink[start])
        ++start;
    std::vector<size_t> glyph, todo{start};
    std::vector<std::uint8_t> seen(m.ink.size());
    seen[start] = 1;
    while (!todo.empty()) {
        size_t i = todo.back();
        todo.pop_back();
        glyph.push_back(i);
        const int x = static_cast<int>(i % m.width), y = static_cast<int>(i / m.width);
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx) {
                size_t j = static_cast<size_t>(ny) * m.width + nx;
                if (m.at(nx, ny) && !seen[j]) {
                    seen[j] = 1;
                    todo.push_back(j);
                }
            }
    }
    for (size_t i : glyph)
        m.ink[i] = 0;
    for (size_t i : glyph)
        m.ink[i + dx] = 1;
}

} // namespace

TEST(IndependentRenderer, FindsTheFontsAndFiguresOfTheExamples)
{
    ASSERT_FALSE(lmodern_directory("tfm").empty()) << "the lmodern fonts are installed";
    const std::vector<fs::path> documents = example_documents();
    ASSERT_FALSE(documents.empty());
    for (const fs::path& dvi : documents) {
        SCOPED_TRACE(dvi.filename().string());
        PageImages theirs = render_dvi_independently(dvi, lmodern_fonts(), 100);
        ASSERT_TRUE(theirs.ok()) << theirs.log;
        // A font or figure that is not found is only a warning to dvisvgm.
        EXPECT_EQ(theirs.log.find("WARNING"), std::string::npos) << theirs.log;
        // A4, as the papersize special of groff's DVI output says.
        EXPECT_NEAR(theirs.width_bp, 595.3, 0.1);
        EXPECT_NEAR(theirs.height_bp, 841.9, 0.1);
        for (const InkMask& page : theirs.pages) {
            EXPECT_EQ(page.width, 827);
            EXPECT_GT(page.count(), 10000);
        }
    }
}

TEST(IndependentRenderer, GhostscriptDrawingTheSamePagesAgrees)
{
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        TempDir work;
        PageImages theirs = render_dvi_independently(examples / "tour.dvi", lmodern_fonts(), dpi, work.path);
        ASSERT_TRUE(theirs.ok()) << theirs.log;
        for (size_t n = 0; n < theirs.pages.size(); ++n) {
            SCOPED_TRACE("page " + std::to_string(n + 1));
            char name[32];
            std::snprintf(name, sizeof name, "page-%03zu", n + 1);
            ProgramRun to_ps{.program = "rsvg-convert", .system_program = true};
            to_ps.args = {"--format", "ps", "--output", (work.path / name).string() + ".ps",
                          (work.path / name).string() + ".svg"};
            ASSERT_EQ(run_program(to_ps).exit_code, 0);
            PageImages ours = render_postscript(work.path / (std::string(name) + ".ps"), dpi, theirs.width_bp,
                                                theirs.height_bp);
            ASSERT_TRUE(ours.ok()) << ours.log;
            ASSERT_EQ(ours.pages.size(), 1u);
            InkMask& page = ours.pages[0];
            const InkMask& their_page = theirs.pages[n];

            Agreement same = compare_renderings(page, their_page, dpi);
            EXPECT_GE(same.page_score(), 0.99) << same.describe();
            EXPECT_GE(same.worst_mark, min_mark_score) << same.describe();

            // The whole page moved by one pixel passes, by two it fails.
            for (int dx : {1, 2}) {
                InkMask moved = page;
                move_ink(moved, 0, 0, moved.width - dx, moved.height, dx);
                Agreement a = compare_renderings(moved, their_page, dpi);
                bool passes = a.page_score() >= min_page_score && a.worst_mark >= min_mark_score;
                EXPECT_EQ(passes, dx == 1) << "moved by " << dx << ": " << a.describe();
            }

            // One glyph moved by 1/60 inch: the page's totals hardly
            // change, the glyph fails.
            InkMask one_glyph = page;
            move_first_glyph(one_glyph, dpi / 60);
            Agreement moved = compare_renderings(one_glyph, their_page, dpi);
            EXPECT_GE(moved.page_score(), min_page_score) << moved.describe();
            EXPECT_LT(moved.worst_mark, min_mark_score) << moved.describe();
        }
    }
}

TEST(IndependentRenderer, QuillPrintsTheExamplesAsDvisvgmDoes)
{
    // Rounding to whole pixels only: -e 0 keeps every glyph on the pixel
    // nearest to its exact place instead of letting the letters of a word
    // drift by a few pixels, which the comparison would take for faults.
    for (int dpi : {300, 600})
        for (const fs::path& dvi : example_documents()) {
            SCOPED_TRACE(dvi.filename().string() + " at " + std::to_string(dpi) + " dpi");
            const std::string name = dvi.stem().string() + "-" + std::to_string(dpi);
            const fs::path keep = keep_directory(name);
            TempDir work;
            const fs::path ps = (keep.empty() ? work.path : keep) / (name + ".ps");
            // The configuration, map and figure are found along the paths,
            // so that nothing is written into the source tree.
            ProgramRun run;
            run.args = {"-P", "lmodern", "-D", std::to_string(dpi), "-e", "0", "-o", ps.string(), dvi.string()};
            run.directory = work.path;
            run.env = {{"TEXCONFIG", examples.string() + ";"},
                       {"TEXINPUTS", examples.string() + ";"},
                       {"TEXFONTS", lmodern_directory("tfm").string()},
                       {"QUILLHEADERS", lmodern_directory("enc").string() + ";" +
                                            lmodern_directory("type1").string() + ";"}};
            ProgramResult r = run_program(run);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            EXPECT_NE(read_file(ps).find("LMRoman10-Regular"), std::string::npos) << "resident fonts are used";

            PageImages theirs = render_dvi_independently(dvi, lmodern_fonts(), dpi, keep);
            ASSERT_TRUE(theirs.ok()) << theirs.log;
            PageImages ours = render_postscript(ps, dpi, theirs.width_bp, theirs.height_bp);
            ASSERT_TRUE(ours.ok()) << ours.pages.size() << " pages\n" << ours.log;
            ASSERT_EQ(ours.pages.size(), theirs.pages.size());
            for (size_t n = 0; n < ours.pages.size(); ++n) {
                SCOPED_TRACE("page " + std::to_string(n + 1));
                keep_difference(keep, n, ours.pages[n], theirs.pages[n]);
                Agreement a = compare_renderings(ours.pages[n], theirs.pages[n], dpi);
                EXPECT_GE(a.page_score(), min_page_score) << a.describe();
                EXPECT_GE(a.worst_mark, min_mark_score) << a.describe();
            }
        }
}
