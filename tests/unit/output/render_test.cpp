// The prologues under Ghostscript: every one runs, and a page written
// through the primitives puts its rules and characters exactly on the
// pixels its coordinates name.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "output/document.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/page_writer.h"
#include "support/programs.h"
#include "support/sample_font.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace fs = std::filesystem;

namespace {

// A rectangle of page pixels: columns h0..h1-1, rows v0..v1-1.
struct Box {
    int h0, v0, h1, v1;
    long area() const { return static_cast<long>(h1 - h0) * (v1 - v0); }
};

class Rendered : public QuillTest {
public:
    TempDir dir;
    std::vector<Box> boxes;   // what the page must show

    void SetUp() override
    {
        QuillTest::SetUp();
        prepare_page_output(dir.path);
        add_header(run_parts(test_run), "tex.pro");
        add_header(run_parts(test_run), "testfont.pro");
    }

    void character(int h, int v, unsigned char code = 'J')
    {
        test_run.output.positions.cur_h = h;
        test_run.output.positions.cur_v = v;
        draw_sample_char(1, code - 64, code);
        boxes.push_back({h, v - 3, h + 3, v});
    }
    void rule(int h, int v, int width, int height)
    {
        test_run.output.positions.cur_h = h;
        test_run.output.positions.cur_v = v;
        draw_rule(test_run.output.output_state, test_run.output.positions, width, height);
        boxes.push_back({h, v - height, h + width, v});
    }

    // One section of one page, as the section output writes it.
    std::string write_page(void (*content)(Rendered&))
    {
        Outcome o = capture([&] { write_one_page({}, [&] { content(*this); }); });
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return read_file(dir.path / "page.ps");
    }
};

// Every movement letter and both rule letters.
void positioning_page(Rendered& page)
{
    int h = 100, v = 100;
    page.character(h, v);                       // a
    for (int delta : {1, 2, 3, 4, -1, -2, -3, -4}) {   // q r s t o n m l
        h += 10 + delta;
        page.character(h, v);
    }
    for (int delta : {20, 16, 13, 11, 10, 10, 11, 13, 16, 20}) {   // b c d e f g h i j k
        h += 10 + delta;
        page.character(h, v);
    }
    page.rule(50, 150, 40, 7);                  // shows the string: p; then v
    h += 10 + 25;
    page.character(h, v);                       // w
    page.rule(50, 170, 40, 7);                  // V
    h += 10;
    v += 30;
    page.character(h, v);                       // x
    page.character(h + 40, v + 40);             // y
    page.rule(700, 500, 1, 300);                // a thin tall rule
    page.rule(0, 0, 5, 5);                      // at the origin, 1 inch in
}

// Checks that every box is black and that nothing else is (but for
// `others` pixels). to_raster maps a page box to the bitmap.
void expect_boxes(const Bitmap& page, const std::vector<Box>& boxes, Box (*to_raster)(const Box&, int, int),
                  int h_dpi, int v_dpi, long others = 0)
{
    long total = others;
    for (const Box& b : boxes) {
        Box r = to_raster(b, h_dpi, v_dpi);
        EXPECT_EQ(page.count_black(r.h0, r.v0, r.h1, r.v1), b.area())
            << "box at page pixels " << b.h0 << "," << b.v0 << " .. " << b.h1 << "," << b.v1;
        total += b.area();
    }
    EXPECT_EQ(page.count_black(), total) << "black pixels outside the boxes";
}

Box portrait(const Box& b, int h_dpi, int v_dpi)
{
    return {h_dpi + b.h0, v_dpi + b.v0, h_dpi + b.h1, v_dpi + b.v1};
}

// With crop marks the page sits in the middle of paper 0.5 inch larger.
Box cropped(const Box& b, int h_dpi, int v_dpi)
{
    return portrait({b.h0 + h_dpi / 4, b.v0 + v_dpi / 4, b.h1 + h_dpi / 4, b.v1 + v_dpi / 4}, h_dpi, v_dpi);
}

// Letter paper turned: the page's h runs up the device page, its v to the
// right.
Box landscape_letter(const Box& b, int dpi, int)
{
    int height = 11 * dpi;
    return {dpi + b.v0, height - dpi - b.h1, dpi + b.v1, height - dpi - b.h0};
}

} // namespace

TEST_F(Rendered, EveryPrologueRuns)
{
    fs::path headers = fs::path(QUILL_SOURCE_DIR) / "headers";
    fs::path main = headers / "tex.pro";
    for (const auto& entry : fs::directory_iterator(headers)) {
        fs::path start = dir.write("start.ps", "/quill-dicts countdictstack def\n");
        std::vector<fs::path> files{start, main};
        if (entry.path() != main)
            files.push_back(entry.path());
        // A prologue must leave nothing behind on the stacks.
        fs::path check = dir.write("check.ps", "count 0 ne { (operand stack not empty) = quit } if\n"
                                               "countdictstack quill-dicts ne { (dictionary stack changed) = quit } if\n");
        files.push_back(check);
        Rendering r = run_postscript(files);
        EXPECT_TRUE(r.ok()) << entry.path() << "\n" << r.log;
        EXPECT_EQ(r.log, "") << entry.path();
    }
}

TEST_F(Rendered, PortraitPage)
{
    std::string ps = write_page(positioning_page);
    std::string page = ps.substr(ps.find(" bop "));
    for (char& c : page)
        if (c == '(' || c == ')' || c == '\n')
            c = ' ';
    for (const char* letter : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
                               "r", "s", "t", "v", "V", "w", "x", "y"})
        EXPECT_NE(page.find(std::string(" ") + letter + " "), std::string::npos)
            << "the page uses " << letter << "\n" << ps;
    Rendering r = render_pbm(dir.path / "page.ps", 300, 300, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(r.pages[0].width, 2550);
    EXPECT_EQ(r.pages[0].height, 3300);
    expect_boxes(r.pages[0], boxes, portrait, 300, 300);
}

TEST_F(Rendered, UnequalResolutions)
{
    settings.h_dpi = 150;
    settings.v_dpi = 300;
    write_page(positioning_page);
    Rendering r = render_pbm(dir.path / "page.ps", 150, 300, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    expect_boxes(r.pages[0], boxes, portrait, 150, 300);
}

TEST_F(Rendered, LandscapePage)
{
    test_run.facts.landscape = true;
    std::string ps = write_page(positioning_page);
    EXPECT_NE(ps.find("@landscape"), std::string::npos);
    Rendering r = render_pbm(dir.path / "page.ps", 300, 300, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    expect_boxes(r.pages[0], boxes, landscape_letter, 300, 300);
}

TEST_F(Rendered, CopiesAndManualFeed)
{
    settings.copies = 2;
    settings.manual_feed = true;
    std::string ps = write_page(positioning_page);
    EXPECT_NE(ps.find("@manualfeed 2 @copies"), std::string::npos) << ps;
    Rendering r = render_pbm(dir.path / "page.ps", 300, 300, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 2u) << "the device makes the copies";
    for (const Bitmap& page : r.pages)
        expect_boxes(page, boxes, portrait, 300, 300);
}

// The marks at the four corners of a page on paper 0.5 inch larger, as
// counted by black(x0, y0, x1, y1): in the 0.25 inch margin, 75 pixels wide
// at 300 dpi, and leaving the corners of the page itself free.
constexpr int crop_margin = 75;

void expect_crop_marks(const std::function<long(int, int, int, int)>& black, int width, int height)
{
    const int margin = crop_margin;
    const struct {
        int x, y;     // a corner of the page on the paper
        int sx, sy;   // away from the page
    } corners[] = {{margin, margin, -1, -1},
                   {width - margin, margin, 1, -1},
                   {margin, height - margin, -1, 1},
                   {width - margin, height - margin, 1, 1}};
    auto span = [&](int at, int away) {   // from 15 pixels off the corner to the paper's edge
        return away < 0 ? std::pair{at - margin, at - 15} : std::pair{at + 15, at + margin};
    };
    for (const auto& c : corners) {
        auto [x0, x1] = span(c.x, c.sx);
        auto [y0, y1] = span(c.y, c.sy);
        EXPECT_GT(black(x0, c.y - 2, x1, c.y + 2), 20) << "across " << c.x << "," << c.y;
        EXPECT_GT(black(c.x - 2, y0, c.x + 2, y1), 20) << "along " << c.x << "," << c.y;
        EXPECT_EQ(black(c.x - 8, c.y - 8, c.x + 8, c.y + 8), 0) << "corner " << c.x << "," << c.y;
    }
}

TEST_F(Rendered, CropMarks)
{
    settings.crop_marks = true;
    write_page(positioning_page);
    Rendering r = render_pbm(dir.path / "page.ps", 300, 300, 648, 828);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    const Bitmap& page = r.pages[0];
    const int margin = crop_margin;
    long marks = page.count_black() - page.count_black(margin, margin, page.width - margin, page.height - margin);
    expect_boxes(page, boxes, cropped, 300, 300, marks);
    expect_crop_marks([&](int x0, int y0, int x1, int y1) { return page.count_black(x0, y0, x1, y1); },
                      page.width, page.height);
}

// A page background covers the whole paper, margin included: the marks are
// drawn over it.
TEST_F(Rendered, CropMarksOverABackground)
{
    settings.crop_marks = true;
    write_page([](Rendered&) { cmd_out(test_run.output.output_state, "gsave 1 0 0 setrgbcolor clippath fill grestore"); });
    Rendering r = render_ppm(dir.path / "page.ps", 300, 300, 648, 828);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.color_pages.size(), 1u);
    const ColorBitmap& page = r.color_pages[0];
    const ColorBitmap::Pixel black{0, 0, 0}, red{255, 0, 0};
    EXPECT_EQ(page.at(10, 10), red);
    expect_crop_marks([&](int x0, int y0, int x1, int y1) { return page.count(black, x0, y0, x1, y1); },
                      page.width, page.height);
}
