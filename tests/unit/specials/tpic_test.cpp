// tpic commands: the PostScript each sequence writes and every message.
// At 300 dpi and magnification 1000 a milli-inch is 0.3 pixels; the
// reference point of the specials is (100, 200).
#include <string>
#include <vector>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "output/primitives.h"
#include "specials/tpic.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/tpic_specials.h"
#include "output/output_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

namespace {

struct Written {
    std::string ps;    // the tokens, separated by single blanks
    std::string err;
    int exit_code = 0;
};

struct Case {
    std::vector<std::string> specials;
    const char* ps;
    const char* err;
};

class Tpic : public QuillTest {
protected:
    void SetUp() override
    {
        QuillTest::SetUp();
        test_run.dvi_input.mag = 1000;
        test_run.output.positions.cur_h = 100;
        test_run.output.positions.cur_v = 200;
    }

    // Runs the specials as the dispatcher would hand them over.
    Written run(const std::vector<std::string>& specials)
    {
        OutputCapture out;
        Written w;
        Outcome o = capture([&] {
            for (const std::string& s : specials)
                tpic_special(s);
        });
        w.err = o.err;
        w.exit_code = o.exit_code;
        for (char c : out.text())
            w.ps += c == '\n' ? ' ' : c;
        if (!w.ps.empty() && w.ps.front() == ' ')
            w.ps.erase(0, 1);
        return w;
    }

    // Each case from the start state.
    void expect_cases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SetUp();
            Written w = run(c.specials);
            std::string name = c.specials.empty() ? "" : c.specials.back();
            EXPECT_EQ(w.ps, c.ps) << name;
            EXPECT_EQ(w.err, c.err) << name;
            EXPECT_EQ(w.exit_code, 0) << name;
        }
    }
};

const std::vector<std::string> square = {"pa 0 0", "pa 1000 0", "pa 1000 1000", "pa 0 1000", "pa 0 0"};

std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

TEST_F(Tpic, PensAndPaths)
{
    expect_cases({
        {{"pn 10"}, "3 setlinewidth", ""},
        {{"pn 8", "pn"}, "2 setlinewidth", "quill: Illegal .ps command format\n"},
        {{"pn x"}, "", "quill: Illegal .ps command format\n"},
        // Held to twice the diagonal of the default paper (8.5 x 11 in):
        // 8340 pixels at 300 dpi, either way.
        {{"pn 100000000"}, "8340 setlinewidth", ""},
        {{"pn -100000000"}, "-8340 setlinewidth", ""},
        // A closed polygon ends with closepath instead of a line to the last point.
        {with(square, {"fp"}), "np 100 200 a 400 200 li 400 500 li 100 500 li closepath st", ""},
        // An open one ends with a line to the last point.
        {{"pa 0 0", "pa 1000 0", "pa 1000 1000", "fp"}, "np 100 200 a 400 200 li 400 500 li st", ""},
        // ip without a fill writes nothing and still empties the path.
        {with(square, {"ip", "fp"}), "", "quill: Path less than 2 points - ignored\n"},
        {{"pa 5 5", "fp"}, "", "quill: Path less than 2 points - ignored\n"},
        {{"fp"}, "", "quill: Path less than 2 points - ignored\n"},
        // A filled figure: fill first, then the outline; the fill is used up.
        {with({"bk", "pa 0 0", "pa 1000 0", "pa 1000 1000", "pa 0 0"}, {"fp", "pa 0 0", "pa 10 0", "fp"}),
         "0 setgray np 100 200 a 400 200 li 400 500 li closepath fil 0 setgray "
         "np 100 200 a 400 200 li 400 500 li closepath st np 100 200 a 103 200 li st",
         ""},
        {with({"wh"}, with(square, {"ip"})),
         "1 setgray np 100 200 a 400 200 li 400 500 li 100 500 li closepath fil 0 setgray", ""},
        // A fill of an open path closes it, with a warning and the two points.
        {{"sh", "pa 0 0", "pa 1000 0", "pa 1000 1000", "ip"},
         "0.500 setgray np 100 200 a 400 200 li 400 500 li closepath fil 0 setgray",
         "quill: Attempt to fill a non-closed path\n\tfirst point: x=0, y=0; last point: x=1000, y=1000\n"},
    });
}

TEST_F(Tpic, MostPointsAndMalformedPoints)
{
    std::vector<std::string> points;
    for (int i = 0; i < 599; ++i)
        points.push_back("pa " + std::to_string(i) + " " + std::to_string(-i));
    Written w = run(with(points, {"ip"}));
    EXPECT_EQ(w.exit_code, 0) << w.err;
    EXPECT_EQ(test_run.specials.tpic.path_length, 0);

    SetUp();
    w = run(with(points, {"pa 1 1"}));
    EXPECT_EQ(w.exit_code, 1);
    EXPECT_EQ(w.err, "quill: ! Too many points\n");

    for (const char* bad : {"pa 1", "pa x y", "pa"}) {
        SetUp();
        w = run({bad});
        EXPECT_EQ(w.exit_code, 1) << bad;
        EXPECT_EQ(w.err, "quill: ! Malformed path expression\n") << bad;
    }
}

// The numbers of a point are read as C's "%ld" reads them: blanks of any
// kind before each, a sign, leading zeros, text after the second; values
// beyond 32 bits are held there; anything else before a second number is
// malformed.
TEST_F(Tpic, PointsReadAsDecimalNumbers)
{
    struct Case {
        const char* text;
        bool read;
        int32_t x, y;
    };
    const Case cases[] = {
        {"pa 12 -34", true, 12, -34},
        {"pa\t+12\n\v-34 and more", true, 12, -34},
        {"pa0012 00", true, 12, 0},
        {"pa 1 0x5", true, 1, 0},
        {"pa 3000000000 -3000000000", true, INT32_MAX, INT32_MIN},
        {"pa 99999999999999999999999 -99999999999999999999999", true, INT32_MAX, INT32_MIN},
        {"pa 5e3 7", false, 0, 0},
        {"pa 1 - 2", false, 0, 0},
        {"pa -", false, 0, 0},
        {"pa 7", false, 0, 0},
        {"pa", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(parse_tpic_point(c.text, x, y), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(x, c.x) << c.text;
            EXPECT_EQ(y, c.y) << c.text;
        }
    }
    long pixels = 0;
    EXPECT_TRUE(parse_tpic_pen(special_context(test_run), "pn\t+10pt", pixels));
    EXPECT_EQ(pixels, 3);
    EXPECT_FALSE(parse_tpic_pen(special_context(test_run), "pn -", pixels));
}

TEST_F(Tpic, FlushTrace)
{
    settings.debug_flags = debug_specials;
    Written w = run({"bk", "pa 10 20", "pa 30 40", "pa 50 60", "fp"});
    EXPECT_EQ(w.err, "flushpath(1): hh=100, vv=200, x=10, y=20, xPS=103, yPS=206\n"
                     "flushpath(2): hh=100, vv=200, x=30, y=40, xPS=109, yPS=212\n"
                     "quill: Attempt to fill a non-closed path\n"
                     "\tfirst point: x=10, y=20; last point: x=50, y=60\n");
}

// A horizontal edge of 1000 milli-inches is 300 pixels; a dash of 0.1 inch
// is 30 pixels.
TEST_F(Tpic, DashedAndDottedEdges)
{
    const std::vector<std::string> edge = {"pa 0 0", "pa 1000 0"};
    expect_cases({
        // 10 dash lengths: even, so 11 dashes fit the wanted length better than 9.
        {with(edge, {"da 0.1"}), "np [ 27.27 ] 0 setdash 100 200 a 400 200 li st [] 0 setdash [] 0 setdash", ""},
        // 3.5 dash lengths give 4, and 3 dashes fit better than 5.
        {{"pa 0 0", "pa 350 0", "da 0.1"},
         "np [ 35.00 ] 0 setdash 100 200 a 205 200 li st [] 0 setdash [] 0 setdash", ""},
        // Two dashes stay two; each edge gets its own pattern.
        {{"pa 0 0", "pa 200 0", "pa 200 1500", "da 0.1"},
         "np [ 30.00 ] 0 setdash 100 200 a 160 200 li st [ 30.00 ] 0 setdash 160 200 a 160 650 li st "
         "[] 0 setdash [] 0 setdash", ""},
        // Dots of the pen width, with the rest of each step as the gap.
        {with(edge, {"dt 0.1"}), "np [ 2 27.80 ] 0 setdash 100 200 a 400 200 li st [] 0 setdash [] 0 setdash", ""},
        {with(edge, {"pn 10", "dt 0.1"}),
         "3 setlinewidth np [ 3 26.70 ] 0 setdash 100 200 a 400 200 li st [] 0 setdash [] 0 setdash", ""},
        // A pen of negative width makes no dots: the edge is drawn solid.
        {with({"pn -10"}, with(edge, {"dt 0.1"})),
         "-3 setlinewidth np [] 0 setdash 100 200 a 400 200 li st [] 0 setdash [] 0 setdash", ""},
        // A dash below one pixel is one pixel.
        {{"pa 0 0", "pa 10 0", "da 0.001"},
         "np [ 1.00 ] 0 setdash 100 200 a 103 200 li st [] 0 setdash [] 0 setdash", ""},
        // A shaded polygon is filled first, then drawn dashed without outline.
        {with(with({"sh 0.25"}, {"pa 0 0", "pa 1000 0", "pa 0 0"}), {"da 0.1"}),
         "0.750 setgray np 100 200 a 400 200 li closepath fil 0 setgray "
         "np [ 27.27 ] 0 setdash 100 200 a 400 200 li st [ 27.27 ] 0 setdash 400 200 a 100 200 li st "
         "[] 0 setdash [] 0 setdash", ""},
        {{"pa 0 0", "da 0.1"}, "[] 0 setdash",
         "quill: Path less than 2 points - ignored\nquill: Path less than 2 points - ignored\n"},
    });
}

// A bad length leaves the path for the next command.
TEST_F(Tpic, DashMessages)
{
    const struct {
        const char* special;
        const char* err;
    } cases[] = {
        {"da", "quill: Illegal format for dotted/dashed line\n"},
        {"dt x", "quill: Illegal format for dotted/dashed line\n"},
        {"da nan", "quill: Illegal format for dotted/dashed line\n"},
        {"da 0", "quill: Length of dash/dot cannot be negative\n"},
        {"dt -0.5", "quill: Length of dash/dot cannot be negative\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        Written w = run({"pa 0 0", "pa 10 0", c.special, "fp"});
        EXPECT_EQ(w.err, c.err) << c.special;
        EXPECT_EQ(w.ps, "np 100 200 a 103 200 li st") << c.special;
    }
}

TEST_F(Tpic, Splines)
{
    const std::vector<std::string> corner = {"pa 0 0", "pa 1000 0", "pa 1000 1000"};
    const char* curve = "np 100 200 a 150 0 rl 100 0 150 50 150 150 rc 400 500 li st";
    expect_cases({
        {with(corner, {"sp"}), curve, ""},
        {with(corner, {"sp 0.05"}), (std::string("[ 15 ] 0 setdash ") + curve + " [] 0 setdash").c_str(), ""},
        {with(corner, {"sp -0.05"}), (std::string("[ 2 13 ] 0 setdash ") + curve + " [] 0 setdash").c_str(), ""},
        // A zero dash draws solid but still resets the dash.
        {with(corner, {"sp 0"}), (std::string(curve) + " [] 0 setdash").c_str(), ""},
        // A dash below one pixel cannot be drawn as a dash: the line is solid.
        {with(corner, {"sp 0.002"}), (std::string("[] 0 setdash ") + curve + " [] 0 setdash").c_str(), ""},
        {with({"pn 0"}, with(corner, {"sp -0.002"})),
         (std::string("0 setlinewidth [] 0 setdash ") + curve + " [] 0 setdash").c_str(), ""},
        // Two points: a straight line through the middle.
        {{"pa 0 0", "pa 1000 0", "sp"}, "np 100 200 a 150 0 rl 400 200 li st", ""},
        // A spline is never filled.
        {with({"bk"}, {"pa 0 0", "pa 1000 0", "sp"}), "0 setgray np 100 200 a 150 0 rl 400 200 li st", ""},
        {{"pa 0 0", "sp 0.05"}, "", "quill: Spline less than two points - ignored\n"},
        // An unreadable length leaves the path alone.
        {with(corner, {"sp x", "fp"}), "np 100 200 a 400 200 li 400 500 li st",
         "quill: Illegal format for dotted/dashed spline\n"},
    });
}

TEST_F(Tpic, Arcs)
{
    expect_cases({
        {{"ar 1000 1000 500 500 0 3.14159265"}, "np 400 500 150 0.00 180.00 arc st", ""},
        {{"ar 0 0 1000 500 0 6.2831853"}, "np 100 200 300 150 0.00 360.00 ellipse st", ""},
        // Equal angles: a one-pixel diagonal at the point of the ellipse.
        {{"ar 0 0 1000 500 0 0"}, "np 400 200 a 401 201 li st", ""},
        {{"ar 0 0 1000 500 1.5707963 1.5707963"}, "np 100 349 a 101 350 li st", ""},
        {{"bk", "ar 1000 1000 500 500 0 6.2831853"},
         "0 setgray np 400 500 150 0.00 360.00 arc fil 0 setgray np 400 500 150 0.00 360.00 arc st", ""},
        {{"bk", "ia 0 0 1000 500 0 6.2831853"}, "0 setgray np 100 200 300 150 0.00 360.00 ellipse fil 0 setgray", ""},
        {{"ia 0 0 1000 500 0 6.2831853"}, "", ""},
        {{"ar 1 2 3 4 5"}, "", "quill: Illegal arc specification\n"},
        {{"ar 1 2 3 4 5 inf"}, "", "quill: Illegal arc specification\n"},
    });
}

// With unequal resolutions a filled circle is an ellipse with two equal
// radii, both converted horizontally; its outline is still a circle.
TEST_F(Tpic, FilledCircleAtUnequalResolutions)
{
    settings.v_dpi = 600;
    Written w = run({"bk", "ar 1000 1000 500 500 0 6.2831853"});
    EXPECT_EQ(w.ps, "0 setgray np 400 800 150 150 0.00 360.00 ellipse fil 0 setgray "
                    "np 400 800 150 0.00 360.00 arc st");
}

TEST_F(Tpic, ShadesAndTextures)
{
    expect_cases({
        {{"sh 0.25"}, "0.750 setgray", ""},
        {{"sh"}, "0.500 setgray", ""},
        {{"sh 0.25", "sh"}, "0.750 setgray 0.750 setgray", ""},
        {{"sh 1.5"}, "0.500 setgray", "quill: Invalid shade level\n"},
        {{"sh -0.1"}, "0.500 setgray", "quill: Invalid shade level\n"},
        {{"sh nan"}, "0.500 setgray", "quill: Invalid shade level\n"},
        {{"sh x"}, "0.500 setgray", "quill: Illegal format for shade level\n"},
        // The texture's gray is the fraction of white; sh writes it.
        {{"tx 0F", "sh"}, "0.500 setgray", ""},
        {{"tx FF00 0000", "sh"}, "0.750 setgray", ""},
        {{"tx 137f", "sh"}, "0.375 setgray", ""},
        {{"tx 0G!F", "sh"}, "0.500 setgray",
         "quill: Invalid character in .tx pattern\nquill: Invalid character in .tx pattern\n"},
        // A pattern without digits keeps the shade.
        {{"sh 0.25", "tx", "sh"}, "0.750 setgray 0.750 setgray", ""},
        {{"wh"}, "1 setgray", ""},
        {{"bk"}, "0 setgray", ""},
    });
    run({"tx 00"});
    EXPECT_EQ(test_run.specials.tpic.fill_pending, 2);
    EXPECT_DOUBLE_EQ(test_run.specials.tpic.shade, 1.0);
}
