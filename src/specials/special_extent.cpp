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
#include "output/primitives.h"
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

double magnified_pixels(double amount, int dpi, double per_inch)
{
    return amount * dvi_input.mag / 1000.0 * dpi / per_inch;
}

// tpic: milli-inches, magnified, truncated to whole pixels as drawn.
double tpic_h(double mils)
{
    return std::trunc(magnified_pixels(mils, settings.h_dpi, 1000.0));
}

double tpic_v(double mils)
{
    return std::trunc(magnified_pixels(mils, settings.v_dpi, 1000.0));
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

void tpic_extent(SpecialExtents& e, const char* text)
{
    const std::string_view command(text, 2);
    const char* arguments = text + 2;
    const double h = output.positions.cur_h, v = output.positions.cur_v;
    if (command == "pn") {
        long mils;
        if (std::sscanf(arguments, " %ld", &mils) == 1)
            e.line_width = std::trunc(page_line_width(tpic_h(static_cast<double>(mils))));
    } else if (command == "pa") {
        long x, y;
        if (std::sscanf(arguments, " %ld %ld", &x, &y) == 2 && e.path.size() < tpic_max_points)
            e.path.emplace_back(static_cast<double>(x), static_cast<double>(y));
    } else if (command == "fp" || command == "ip" || command == "da" || command == "dt" || command == "sp") {
        // Only fp strokes a path with joins: dashes and dots are drawn line
        // by line, and splines keep within the polygon of their points,
        // turning smoothly.
        std::vector<Point> points;
        for (auto [x, y] : e.path)
            points.emplace_back(h + tpic_h(x), v + tpic_v(y));
        if (command == "fp")
            cover_stroke(e, points, !e.path.empty() && e.path.front() == e.path.back());
        else
            for (auto [ph, pv] : points)
                cover_point(e, ph, pv);
        e.path.clear();
    } else if (command == "ar" || command == "ia") {
        long x, y, rx, ry;
        if (std::sscanf(arguments, " %ld %ld %ld %ld", &x, &y, &rx, &ry) == 4) {
            double ch = h + tpic_h(static_cast<double>(x)), cv = v + tpic_v(static_cast<double>(y));
            double a = std::fabs(tpic_h(static_cast<double>(rx))), b = std::fabs(tpic_v(static_cast<double>(ry)));
            double half = std::fabs(e.line_width) / 2;
            cover(e, ch - a - half, cv - b - half, ch + a + half, cv + b + half);
        }
    }
}

// A width as ky writes it, a number and a unit: pixels, or below 0.
double ky_width(const char* text)
{
    float number = 0;
    char unit[3] = "";
    if (std::sscanf(text, "%f%2s", &number, unit) < 1 || !std::isfinite(number))
        return -1;
    return to_pixels(number, unit);
}

// A ky line width as drawn: held to what the page can hold.
double ky_line_width(const char* text)
{
    double w = ky_width(text);
    return w >= 0 ? page_line_width(w) : w;
}

const char* skip_ky_blanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

void ky_line(SpecialExtents& e, double h0, double v0, double h1, double v1, double width)
{
    const double saved = e.line_width;
    if (width >= 0)
        e.line_width = width;
    cover_point(e, h0, v0);
    cover_point(e, h1, v1);
    e.line_width = saved;
}

void ky_extent(SpecialExtents& e, const char* text)
{
    const char* command = skip_ky_blanks(text + 3);
    const double h = output.positions.cur_h, v = output.positions.cur_v;
    auto is = [&](const char* word) { return std::strncmp(command, word, std::strlen(word)) == 0; };
    if (is("linewidth")) {
        double w = ky_line_width(skip_ky_blanks(command + 9));
        if (w >= 0)
            e.line_width = w;
    } else if (is("moveto")) {
        e.last_h = h, e.last_v = v;
    } else if (is("lineto")) {
        ky_line(e, e.last_h, e.last_v, h, v, -1);
        e.last_h = h, e.last_v = v;
    } else if (is("point")) {
        e.points[static_cast<int16_t>(std::strtol(command + 5, nullptr, 10))] = {h, v};
    } else if (is("line")) {
        char* p = nullptr;
        int16_t from = static_cast<int16_t>(std::strtol(command + 4, &p, 10));
        p += std::strspn(p, "hvp \t");
        p += *p == ',';
        int16_t to = static_cast<int16_t>(std::strtol(p, &p, 10));
        p += std::strspn(p, "hvp \t");
        p += *p == ',';
        auto a = e.points.find(from), b = e.points.find(to);
        if (a != e.points.end() && b != e.points.end())
            ky_line(e, a->second.first, a->second.second, b->second.first, b->second.second, ky_line_width(p));
    } else if (is("graph")) {
        // The name, then the width and the height.
        const char* p = skip_ky_blanks(command + 5);
        p += std::strcspn(p, " \t\n\r\f\v,");
        p += std::strspn(p, " \t\n\r\f\v,");
        double width = ky_width(p);
        p += std::strcspn(p, " \t\n\r\f\v,");
        p += std::strspn(p, " \t\n\r\f\v,");
        double height = *p ? ky_width(p) * settings.v_dpi / settings.h_dpi : -1;
        // Placed as figures are, magnified.
        const double m = dvi_input.mag / 1000.0;
        if (width > 0 && height > 0)
            cover(e, h, v, h + width * m, v + height * m);
    }
}

// The figure's box, placed as the special prologue places it: the box's
// lower-left corner on the origin, scaled, turned, moved by the offsets,
// magnified, in big points upwards from the reference point.
void figure_extent(SpecialExtents& e, char* text)
{
    double hsize = 0, vsize = 0, hoff = 0, voff = 0, hsc = 100, vsc = 100, ang = 0;
    double llx = 0, lly = 0, urx = 0, ury = 0, rwi = 0, rhi = 0;
    bool box_given = false;
    double* const values[] = {&hsize, &vsize, &hoff, &voff, &hsc, &vsc, &ang, &llx, &lly, &urx, &ury, &rwi, &rhi};
    // The output pass reports what is wrong with the keywords.
    const int16_t errors_left = specials.specials.special_errors_left;
    specials.specials.special_errors_left = -1;
    for (KeywordResult k = parse_keyword(text); k.cursor || k.index >= 0; k = parse_keyword(k.cursor)) {
        int i = k.index - first_output_keyword;
        if (i >= 0 && i < static_cast<int>(std::size(values))) {
            *values[i] = specials.keyword_parse.value_num;
            box_given = box_given || (i >= 7 && i <= 10);   // llx lly urx ury
        }
        if (!k.cursor)
            break;
    }
    specials.specials.special_errors_left = errors_left;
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
    const double m = dvi_input.mag / 1000.0;
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (double x : {0.0, bw}) {
        for (double y : {0.0, bh}) {
            const double fx = x * sx * c - y * sy * s + hoff, fy = x * sx * s + y * sy * c + voff;
            const double h = output.positions.cur_h + fx * m * settings.h_dpi / 72;
            const double v = output.positions.cur_v - fy * m * settings.v_dpi / 72;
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

void measure_special(int32_t length, SpecialExtents& extents)
{
    if (length < 0 || length > max_special_length) {
        dvi_skip(length);
        return;
    }
    std::string text(static_cast<size_t>(length), '\0');
    for (char& c : text)
        c = static_cast<char>(dvi_byte());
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
        figure_extent(extents, trimmed);
    else if (std::strcmp(row->word, "ky:") == 0)
        ky_extent(extents, trimmed);
    else if (tpic_word(row->word))
        tpic_extent(extents, trimmed);
}
