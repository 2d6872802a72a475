#include "specials/special_extent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "specials/figure_keywords.h"
#include "specials/ky_special.h"
#include "specials/special_kit.h"
#include "specials/special_rows.h"
#include "specials/specials.h"
#include "specials/tpic.h"
#include "output/output_part.h"
#include "specials/special_part.h"

namespace {

void cover(SpecialExtents& e, double left, double top, double right, double bottom)
{
    if (std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom))
        e.cover(e.context, std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
}

// A point with half the line width around it.
void cover_point(SpecialExtents& e, double h, double v)
{
    double half = std::fabs(e.line_width) / 2;
    cover(e, h - half, v - half, h + half, v + half);
}

double tpic_h(const SpecialContext& ctx, double mils)
{
    return static_cast<double>(tpic_pixels_h(ctx, mils));
}

double tpic_v(const SpecialContext& ctx, double mils)
{
    return static_cast<double>(tpic_pixels_v(ctx, mils));
}

// Strokes on the page join their lines mitred, with the mitre limit 10
// (PostScript's defaults, which the page procedures keep): the tip of a
// join stands (w / 2) / sin(a / 2) beyond its corner, a the angle between
// the two lines, unless that ratio passes the limit and the join is cut
// off within w / 2 of the corner.
constexpr double page_miter_limit = 10;

using Point = std::pair<double, double>;

// The join at corner b of the lines from a and on to c.
void cover_join(SpecialExtents& e, Point a, Point b, Point c)
{
    const double half = std::fabs(e.line_width) / 2;
    double ux = b.first - a.first, uy = b.second - a.second;
    double vx = c.first - b.first, vy = c.second - b.second;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu == 0 || lv == 0) {
        // A line of no length: whatever its direction, the limit holds.
        const double most = page_miter_limit * half;
        cover(e, b.first - most, b.second - most, b.first + most, b.second + most);
        return;
    }
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    // sin(a / 2) from the cosine of the angle between the line back to a
    // and the line on to c. Near the limit count the join as mitred.
    const double sin_half = std::sqrt(std::max(0.0, (1 + (ux * vx + uy * vy)) / 2));
    if (sin_half * page_miter_limit < 0.99)
        return;
    // The tip lies outwards along the bisector, u - v.
    const double bx = ux - vx, by = uy - vy, lb = std::hypot(bx, by);
    if (lb == 0)
        return;   // straight on
    const double reach = half / sin_half;
    const double h = b.first + bx / lb * reach, v = b.second + by / lb * reach;
    cover(e, h, v, h, v);
}

// A path stroked as drawn: its points (page pixels) with half the line
// width around each, and the mitred joins between its lines, around the
// first point too when the path is closed (its last point is its first).
void cover_stroke(SpecialExtents& e, const std::vector<Point>& points, bool closed)
{
    for (auto [h, v] : points)
        cover_point(e, h, v);
    const size_t n = points.size();
    if (n < 3)
        return;
    for (size_t i = 1; i + 1 < n; ++i)
        cover_join(e, points[i - 1], points[i], points[i + 1]);
    if (closed)
        cover_join(e, points[n - 2], points[0], points[1]);
}

void tpic_extent(const SpecialContext& ctx, SpecialExtents& e, const char* text)
{
    const std::string_view command(text, 2);
    const double h = e.h, v = e.v;
    if (command == "pn") {
        long pixels;
        if (parse_tpic_pen(ctx, text, pixels))
            e.line_width = static_cast<double>(pixels);
    } else if (command == "pa") {
        int32_t x, y;
        if (parse_tpic_point(text, x, y) && e.path.size() < tpic_max_points)
            e.path.emplace_back(static_cast<double>(x), static_cast<double>(y));
    } else if (command == "fp" || command == "ip" || command == "da" || command == "dt" || command == "sp") {
        // Only fp strokes a path with joins: dashes and dots are drawn line
        // by line, and splines keep within the polygon of their points,
        // turning smoothly.
        std::vector<Point> points;
        for (auto [x, y] : e.path)
            points.emplace_back(h + tpic_h(ctx, x), v + tpic_v(ctx, y));
        if (command == "fp")
            cover_stroke(e, points, !e.path.empty() && e.path.front() == e.path.back());
        else
            for (auto [ph, pv] : points)
                cover_point(e, ph, pv);
        e.path.clear();
    } else if (command == "ar" || command == "ia") {
        // The ellipse is drawn with both radii in horizontal pixels.
        TpicArc arc;
        if (parse_tpic_arc(text, arc)) {
            double ch = h + tpic_h(ctx, static_cast<double>(arc.cx)), cv = v + tpic_v(ctx, static_cast<double>(arc.cy));
            double a = std::fabs(tpic_h(ctx, static_cast<double>(arc.rx))), b = std::fabs(tpic_h(ctx, static_cast<double>(arc.ry)));
            double half = std::fabs(e.line_width) / 2;
            cover(e, ch - a - half, cv - b - half, ch + a + half, cv + b + half);
        }
    }
}

void ky_line(const SpecialContext& ctx, SpecialExtents& e, double h0, double v0, double h1, double v1, bool width_given, double width)
{
    const double saved = e.line_width;
    if (width_given)
        e.line_width = page_line_width(ctx, width);
    cover_point(e, h0, v0);
    cover_point(e, h1, v1);
    e.line_width = saved;
}

void ky_extent(const SpecialContext& ctx, SpecialExtents& e, char* text)
{
    const KyCommand k = parse_ky(ctx, text);
    const double h = e.h, v = e.v;
    switch (k.word) {
    case KyWord::linewidth:
        if (k.width_given)
            e.line_width = page_line_width(ctx, k.width);
        break;
    case KyWord::moveto:
        e.last_h = h, e.last_v = v;
        break;
    case KyWord::lineto:
        ky_line(ctx, e, e.last_h, e.last_v, h, v, false, 0);
        e.last_h = h, e.last_v = v;
        break;
    case KyWord::point:
        e.points[k.first] = {h, v};
        break;
    case KyWord::line: {
        auto a = e.points.find(k.first), b = e.points.find(k.second);
        if (a != e.points.end() && b != e.points.end())
            ky_line(ctx, e, a->second.first, a->second.second, b->second.first, b->second.second, k.width_given, k.width);
        break;
    }
    case KyWord::graph: {
        // Placed as figures are, magnified.
        const double m = ctx.dvi_input.mag / 1000.0;
        if (k.name_length > 0 && k.graph_width > 0 && k.graph_height > 0)
            cover(e, h, v, h + k.graph_width * m, v + k.graph_height * m);
        break;
    }
    default:
        break;
    }
}

// The figure's box, placed as the special prologue places it: the box's
// lower-left corner on the origin, scaled, turned, moved by the offsets,
// magnified, in big points upwards from the reference point.
void figure_extent(const SpecialContext& ctx, SpecialExtents& e, char* text)
{
    double hsize = 0, vsize = 0, hoff = 0, voff = 0, hsc = 100, vsc = 100, ang = 0;
    double llx = 0, lly = 0, urx = 0, ury = 0, rwi = 0, rhi = 0;
    bool box_given = false;
    double* const values[] = {&hsize, &vsize, &hoff, &voff, &hsc, &vsc, &ang, &llx, &lly, &urx, &ury, &rwi, &rhi};
    // The output pass reports what is wrong with the keywords.
    const int16_t errors_left = ctx.specials.specials.special_errors_left;
    ctx.specials.specials.special_errors_left = -1;
    for (KeywordResult k = parse_keyword(ctx, text); k.cursor || k.index >= 0; k = parse_keyword(ctx, k.cursor)) {
        int i = k.index - first_output_keyword;
        if (i >= 0 && i < static_cast<int>(std::size(values))) {
            *values[i] = k.value_num;
            box_given = box_given || (i >= 7 && i <= 10);   // llx lly urx ury
        }
        if (!k.cursor)
            break;
    }
    ctx.specials.specials.special_errors_left = errors_left;
    if (!box_given)
        urx = hsize, ury = vsize, llx = lly = 0;
    const double bw = urx - llx, bh = ury - lly;
    if (bw == 0 && bh == 0)
        return;
    double sx = hsc / 100, sy = vsc / 100;
    if ((rwi > 0 && bw != 0) || (rhi > 0 && bh != 0)) {
        sx = rwi > 0 && bw != 0 ? rwi / 10 / bw : -1;
        sy = rhi > 0 && bh != 0 ? rhi / 10 / bh : sx;
        if (sx < 0)
            sx = sy;
    }
    const double turn = ang * 3.14159265358979323846 / 180;
    const double c = std::cos(turn), s = std::sin(turn);
    const double m = ctx.dvi_input.mag / 1000.0;
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (double x : {0.0, bw}) {
        for (double y : {0.0, bh}) {
            const double fx = x * sx * c - y * sy * s + hoff, fy = x * sx * s + y * sy * c + voff;
            const double h = e.h + fx * m * ctx.settings.h_dpi / 72;
            const double v = e.v - fy * m * ctx.settings.v_dpi / 72;
            left = std::min(left, h), right = std::max(right, h);
            top = std::min(top, v), bottom = std::max(bottom, v);
        }
    }
    cover(e, left, top, right, bottom);
}

const SpecialRow* output_row(const char* text)
{
    const SpecialRow* row = find_special_row(text, configuration_output_rows);
    return row ? row : find_special_row(text, shared_output_rows);
}

bool tpic_word(const char* word)
{
    static const char* const words[] = {"pn ", "pa ", "fp", "ip", "da ", "dt ", "sp", "sp ", "ar ", "ia "};
    for (const char* w : words)
        if (std::strcmp(word, w) == 0)
            return true;
    return false;
}

} // namespace

void measure_special(const SpecialContext& ctx, std::string_view special, int32_t h, int32_t v, SpecialExtents& extents)
{
    extents.h = h;
    extents.v = v;
    std::string text(special);
    // Cut at a zero byte, as the dispatch sees the text, and trim blanks.
    text.resize(std::strlen(text.c_str()));
    size_t end = text.size();
    while (end > 0 && special_blank(text[end - 1]))
        --end;
    text.resize(end);
    size_t start = 0;
    while (start < text.size() && special_blank(text[start]))
        ++start;
    if (start == text.size())
        return;
    char* trimmed = text.data() + start;
    const SpecialRow* row = output_row(trimmed);
    if (!row)
        figure_extent(ctx, extents, trimmed);
    else if (std::strcmp(row->word, "ky:") == 0)
        ky_extent(ctx, extents, trimmed);
    else if (tpic_word(row->word))
        tpic_extent(ctx, extents, trimmed);
}
