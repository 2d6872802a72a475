// Figures under Ghostscript: an included EPS figure lands where its
// keywords say, scaled, turned, offset and clipped.
#include <string>

#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// A box of 100 x 50 big points from (10, 20), and a square beside it that
// lies outside the bounding box.
const char* const figure = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 10 20 110 70
10 20 100 50 rectfill
110 20 50 50 rectfill
showpage
)";

// Device pixels: columns x0..x1-1, rows y0..y1-1.
struct Area {
    int x0, y0, x1, y1;
    long size() const { return static_cast<long>(x1 - x0) * (y1 - y0); }
};

} // namespace

using FigureRender = QuillTest;

// At 144 dpi a big point is 2 pixels; the reference point is the page
// pixel (200, 600), device pixel (344, 744). Edges may take one pixel
// more or less, whatever the device's rounding.
TEST_F(FigureRender, PlacedAsTheKeywordsSay)
{
    const int h = 344, v = 744;
    const struct {
        const char* keywords;
        std::vector<Area> black;
    } cases[] = {
        // The box's lower-left corner on the reference point.
        {"llx=10 lly=20 urx=110 ury=70", {{h, v - 100, h + 200, v}, {h + 200, v - 100, h + 300, v}}},
        {"llx=10 lly=20 urx=110 ury=70 clip", {{h, v - 100, h + 200, v}}},
        {"llx=10 lly=20 urx=110 ury=70 hscale=50 vscale=200 clip", {{h, v - 200, h + 100, v}}},
        // Turned counterclockwise about the reference point, after scaling.
        {"llx=10 lly=20 urx=110 ury=70 hscale=50 vscale=200 angle=90 clip", {{h - 200, v - 100, h, v}}},
        // Offsets move the origin right and up before the turn.
        {"llx=10 lly=20 urx=110 ury=70 hoffset=36 voffset=-18 angle=180 clip",
         {{h + 72 - 200, v + 36, h + 72, v + 36 + 100}}},
        // Wanted width (tenths of a big point); the height follows.
        {"llx=10 lly=20 urx=110 ury=70 rwi=500 clip", {{h, v - 50, h + 100, v}}},
        {"llx=10 lly=20 urx=110 ury=70 rwi=500 rhi=1000 clip", {{h, v - 200, h + 100, v}}},
        // Without a bounding box: the figure's own origin on the reference
        // point, clipped to hsize x vsize.
        {"hsize=60 vsize=30 clip", {{h + 20, v - 60, h + 120, v - 40}}},
        {"HSize=60 VSize=30 CLIP", {{h + 20, v - 60, h + 120, v - 40}}},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        SpecialOutput file(144);
        file.dir.write("box.eps", figure);
        file.open();
        file.begin_page();
        test_run.output.positions.cur_h = 200;
        test_run.output.positions.cur_v = 600;
        Outcome o = capture([&] { output_special(std::string("psfile=box.eps ") + c.keywords); });
        EXPECT_EQ(o.err, "") << c.keywords;
        file.end_page();
        file.finish();
        Rendering r = render_pbm(file.file, 144, 144, 612, 792);
        ASSERT_TRUE(r.ok()) << c.keywords << "\n" << r.log;
        ASSERT_EQ(r.pages.size(), 1u);
        const Bitmap& page = r.pages[0];
        long inside = 0, outside_max = 0;
        for (const Area& a : c.black) {
            Area core{a.x0 + 1, a.y0 + 1, a.x1 - 1, a.y1 - 1};
            EXPECT_EQ(page.count_black(core.x0, core.y0, core.x1, core.y1), core.size())
                << c.keywords << " at " << a.x0 << "," << a.y0;
            inside += core.size();
            outside_max += static_cast<long>(a.x1 - a.x0 + 2) * (a.y1 - a.y0 + 2);
        }
        EXPECT_GE(page.count_black(), inside) << c.keywords;
        EXPECT_LE(page.count_black(), outside_max) << c.keywords << ": black outside the figure";
    }
}
