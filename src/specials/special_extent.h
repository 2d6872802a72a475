// What a special draws, as far as its text tells, for the bounding box of
// encapsulated output: a measuring pass over the page hands every special
// here instead of to the output dispatch. Rectangles are page pixels (the
// coordinates of the output, v downwards), taken from the wanted position
// at the special's reference point, which the measuring pass hands over.
//
// Measured: figures (the box their keywords give, llx lly urx ury or
// hsize vsize, offset, scaled, turned and magnified as the figure is
// placed), tpic drawings (the points of a path where the special that
// draws it stands, arcs by their ellipse's box, half the pen around them,
// and the tips of the mitred joins of a stroked path) and point-and-line
// specials (lines between points and from the last moveto, half the line
// width around them; pictures given both a width and a height, magnified
// as the page is). Line widths are held as the output holds them
// (page_line_width). Not measured: literal PostScript, colours and
// backgrounds, figures that give no size, pictures at their own size.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "specials/special_kit.h"

struct SpecialExtents {
    // Where the rectangles go: left, top, right, bottom in page pixels.
    void* context = nullptr;
    void (*cover)(void* context, double left, double top, double right, double bottom) = nullptr;

    // The state a page's drawing specials build up, the measuring pass's
    // own: the width of lines (tpic's pen and ky's line width, pixels),
    // tpic's path (milli-inches from the reference point of the special
    // that draws it), ky's points and the position of its last moveto or
    // lineto (page pixels).
    double line_width = 2;
    std::vector<std::pair<double, double>> path;
    std::map<int, std::pair<double, double>> points;
    double last_h = 0, last_v = 0;

    // The wanted position of the special being measured, page pixels.
    double h = 0, v = 0;
};

// Reports what a special (its text as the DVI file holds it, at most
// max_special_length bytes) at the pixel position h, v covers. Nothing is
// written and nothing is reported: the output pass reports what is wrong
// with a special.
void measure_special(const SpecialContext& ctx, std::string_view text, int32_t h, int32_t v, SpecialExtents& extents);
