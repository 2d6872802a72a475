/*
 * Turns the two-letter tpic drawing specials into PostScript path commands written with cmd_out,
 * num_out and float_out. Each pa special adds a point to the shared TpicState arrays, which are
 * indexed from 1 with path_length as the count. fp, ip, da, dt and sp draw those points and set
 * path_length back to zero, even when they refuse the path. sh, wh, bk and tx only set a gray and
 * a pending fill, which the next fp, ip, da, dt, ar or ia uses; fill_done then clears the fill and
 * returns to black. All coordinates are milli-inches from the special's reference point, converted
 * to pixels and added to cur_h and cur_v.
 */
#include "specials/tpic.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "output/primitives.h"
#include "specials/special_kit.h"
#include "output/output_part.h"
#include "specials/special_part.h"


namespace {

// Numbers from the text are held to 32 bits (pixels and milli-inches alike),
// so that absurd values stay absurd instead of overflowing.
long held_32(double value)
{
    // NaN becomes 0; anything at or beyond the int32 range is pinned to its end, so 3e9 gives
    // INT32_MAX.
    if (std::isnan(value))
        return 0;
    if (value >= INT32_MAX)
        return INT32_MAX;
    if (value <= INT32_MIN)
        return INT32_MIN;
    return static_cast<long>(value);
}

// Dash lengths are held to 16 bits.
int held_16(long value)
{
    // For example, 40000 becomes 32767 and -40000 becomes -32768.
    return value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : static_cast<int>(value);
}

long conv_h(const SpecialContext& ctx, double mils)
{
    return tpic_pixels_h(ctx, mils);
}

long conv_v(const SpecialContext& ctx, double mils)
{
    return tpic_pixels_v(ctx, mils);
}

long point_h(const SpecialContext& ctx, int i)
{
    // Point i in pixels is the wanted position plus its converted offset; i must lie in
    // 1..path_length.
    return ctx.output.positions.cur_h + conv_h(ctx, ctx.specials.tpic.path_x[i]);
}

long point_v(const SpecialContext& ctx, int i)
{
    return ctx.output.positions.cur_v + conv_v(ctx, ctx.specials.tpic.path_y[i]);
}

void point_out(const SpecialContext& ctx, int i)
{
    num_out(ctx.output.output_state, point_h(ctx, i));
    num_out(ctx.output.output_state, point_v(ctx, i));
}

bool same_point(const SpecialContext& ctx, int i, int j)
{
    // Compares the milli-inch values, so two points that land on the same pixel but differ in mils
    // count as different.
    return ctx.specials.tpic.path_x[i] == ctx.specials.tpic.path_x[j] && ctx.specials.tpic.path_y[i] == ctx.specials.tpic.path_y[j];
}

double degrees(double radians)
{
    return 360.0 * radians / 6.28318530716;
}

void trace_point(const SpecialContext& ctx, int i)
{
    // Written to stderr only when the debug_specials flag is on; it shows point i both in mils and
    // in pixels.
    std::fprintf(stderr, "flushpath(%d): hh=%ld, vv=%ld, x=%ld, y=%ld, xPS=%ld, yPS=%ld\n", i,
                 static_cast<long>(ctx.output.positions.cur_h), static_cast<long>(ctx.output.positions.cur_v),
                 static_cast<long>(ctx.specials.tpic.path_x[i]), static_cast<long>(ctx.specials.tpic.path_y[i]), point_h(ctx, i), point_v(ctx, i));
}

// The path from point 1: a move, lines to the inner points, and for the
// last point either the closing of the path (when it repeats point 1) or a
// line to it. Returns whether the path was closed.
bool path_out(const SpecialContext& ctx, bool trace)
{
    // Callers guarantee at least 2 points; with exactly 2 the loop does nothing and point 2 either
    // closes the path or gets a line.
    int last = static_cast<int>(ctx.specials.tpic.path_length);
    cmd_out(ctx.output.output_state, "np");
    point_out(ctx, 1);
    cmd_out(ctx.output.output_state, "a");
    for (int i = 2; i < last; ++i) {
        if (trace)
            trace_point(ctx, i);
        point_out(ctx, i);
        cmd_out(ctx.output.output_state, "li");
    }
    // A last point equal to the first becomes closepath, so the path is closed through point 1
    // instead of ending with a separate line to it.
    if (same_point(ctx, last, 1)) {
        cmd_out(ctx.output.output_state, "closepath");
        return true;
    }
    point_out(ctx, last);
    cmd_out(ctx.output.output_state, "li");
    return false;
}

void fill_done(const SpecialContext& ctx)
{
    // Clearing fill_pending limits the fill to one figure, and returning to black gray keeps the
    // outline and later drawing black.
    cmd_out(ctx.output.output_state, "fil");
    ctx.specials.tpic.fill_pending = 0;
    cmd_out(ctx.output.output_state, "0 setgray");
}

struct DashEntry {
    double value;
    bool decimals;   // written with two decimals, else as a whole number
};

// A dash array PostScript refuses (a negative entry, or nothing but zeros,
// as a pen of no width or a dash shorter than a pixel gives) draws a solid
// line instead of ending the job.
void dash_out(OutputState& o, std::initializer_list<DashEntry> entries)
{
    bool negative = false, visible = false;
    for (const DashEntry& e : entries) {
        negative = negative || e.value < 0;
        // Whole-number entries below 1 are written as 0, and two-decimal entries below 0.005 as
        // 0.00, so neither counts as visible; a list like {0.4 whole, 0.004 decimal} gives a solid
        // line.
        visible = visible || (e.decimals ? e.value >= 0.005 : e.value >= 1);
    }
    if (negative || !visible) {
        cmd_out(o, "[] 0 setdash");
        return;
    }
    cmd_out(o, "[");
    for (const DashEntry& e : entries) {
        if (e.decimals)
            float_out(o, e.value);
        else
            num_out(o, static_cast<long>(e.value));
    }
    cmd_out(o, "]");
    num_out(o, 0);
    cmd_out(o, "setdash");
}

void flushpath(const SpecialContext& ctx, bool invisible)
{
    // With fewer than 2 points nothing is drawn and the points are dropped.
    if (ctx.specials.tpic.path_length < 2) {
        report_error("Path less than 2 points - ignored");
        ctx.specials.tpic.path_length = 0;
        return;
    }
    const bool trace = debugging(debug_specials);
    if (trace)
        trace_point(ctx, 1);
    // The fill comes first: the path is built and filled. A path that is not closed is closed
    // anyway with an error message, and then filled.
    if (ctx.specials.tpic.fill_pending) {
        if (!path_out(ctx, trace)) {
            cmd_out(ctx.output.output_state, "closepath");
            int last = static_cast<int>(ctx.specials.tpic.path_length);
            report_error("Attempt to fill a non-closed path");
            std::fprintf(stderr, "\tfirst point: x=%ld, y=%ld; last point: x=%ld, y=%ld\n",
                         static_cast<long>(ctx.specials.tpic.path_x[1]), static_cast<long>(ctx.specials.tpic.path_y[1]),
                         static_cast<long>(ctx.specials.tpic.path_x[last]), static_cast<long>(ctx.specials.tpic.path_y[last]));
        }
        fill_done(ctx);
    }
    // The fill used up the path, so the outline builds it again; ip and the dashed commands stop
    // after the fill.
    if (!invisible) {
        path_out(ctx, false);
        cmd_out(ctx.output.output_state, "st");
    }
    ctx.specials.tpic.path_length = 0;
}

// One edge with a dash pattern of its own, which fits a whole number of
// dashes (an odd number, for dashes, so that both ends get one) on it.
void dashed_edge(const SpecialContext& ctx, int i, int dash, bool dotted)
{
    // The edge from point i-1 to point i is measured in pixels.
    double dx = static_cast<double>(point_h(ctx, i - 1) - point_h(ctx, i));
    double dy = static_cast<double>(point_v(ctx, i - 1) - point_v(ctx, i));
    float length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    // For dots, the pen width is taken off the edge length before the spacing is worked out.
    if (dotted)
        length -= static_cast<float>(ctx.specials.tpic.pen_width);
    // The nearest whole count: an edge of 100 pixels with dash 10 gives n = 10.
    long n = static_cast<long>(length / dash + 0.5f);
    // An even dash count moves to whichever odd neighbour keeps the dash closer to the wanted
    // length: |10-100/9| = 1.11 and |10-100/11| = 0.91, so n becomes 11 and step becomes 9.09.
    if (n > 2 && n % 2 == 0 && !dotted) {
        if (std::fabs(dash - length / (n - 1)) < std::fabs(dash - length / (n + 1)))
            --n;
        else
            ++n;
    } else if (n < 1) {
        n = 1;
    }
    float step = length / static_cast<float>(n);
    // A zero-length edge would give step 0, so it is set to 1 to keep the pattern positive.
    if (step <= 0)
        step = 1;
    if (dotted)
        dash_out(ctx.output.output_state, {{static_cast<double>(ctx.specials.tpic.pen_width), false},
                  {std::fabs(step - static_cast<float>(ctx.specials.tpic.pen_width)), true}});
    else
        dash_out(ctx.output.output_state, {{step, true}});
    point_out(ctx, i - 1);
    cmd_out(ctx.output.output_state, "a");
    point_out(ctx, i);
    cmd_out(ctx.output.output_state, "li");
    cmd_out(ctx.output.output_state, "st");
}

void dashed_path(const SpecialContext& ctx, const char* text, bool dotted)
{
    // flushpath sets path_length to zero, so the count is saved and put back; the invisible flush
    // only carries out a pending fill.
    long remembered = ctx.specials.tpic.path_length;
    float length;
    if (std::sscanf(text, " %f ", &length) != 1 || !std::isfinite(length)) {
        report_error("Illegal format for dotted/dashed line");
        return;
    }
    if (length <= 0) {
        report_error("Length of dash/dot cannot be negative");
        return;
    }
    length *= 1000;
    flushpath(ctx, true);   // a pending fill first
    ctx.specials.tpic.path_length = remembered;
    // The dash in horizontal pixels is held to 16 bits; 0.05 inch is 50 mils, which at 300 dpi and
    // mag 1000 gives 15 pixels. A result of 0 becomes 1.
    int dash = held_16(conv_h(ctx, std::trunc(length)));
    if (dash == 0)
        dash = 1;
    if (ctx.specials.tpic.path_length < 2) {
        report_error("Path less than 2 points - ignored");
        ctx.specials.tpic.path_length = 0;
    } else {
        cmd_out(ctx.output.output_state, "np");
        for (int i = 2; i <= ctx.specials.tpic.path_length; ++i)
            dashed_edge(ctx, i, dash, dotted);
        cmd_out(ctx.output.output_state, "[] 0 setdash");
        ctx.specials.tpic.path_length = 0;
    }
    cmd_out(ctx.output.output_state, "[] 0 setdash");
}

void arc(const SpecialContext& ctx, const char* special, bool invisible)
{
    TpicArc parsed;
    if (!parse_tpic_arc(special, parsed)) {
        report_error("Illegal arc specification");
        return;
    }
    const long cx = parsed.cx, cy = parsed.cy, rx = parsed.rx, ry = parsed.ry;
    const float s = parsed.start, e = parsed.end;
    const long h = ctx.output.positions.cur_h + conv_h(ctx, cx);
    const long v = ctx.output.positions.cur_v + conv_v(ctx, cy);
    if (ctx.specials.tpic.fill_pending) {
        cmd_out(ctx.output.output_state, "np");
        num_out(ctx.output.output_state, h);
        num_out(ctx.output.output_state, v);
        num_out(ctx.output.output_state, conv_h(ctx, rx));
        // The fill uses arc only when both radii and both resolutions are equal; otherwise it
        // writes ellipse with both radii.
        bool circle = rx == ry && ctx.settings.h_dpi == ctx.settings.v_dpi;
        if (!circle)
            num_out(ctx.output.output_state, conv_h(ctx, ry));
        float_out(ctx.output.output_state, degrees(s));
        float_out(ctx.output.output_state, degrees(e));
        cmd_out(ctx.output.output_state, circle ? "arc" : "ellipse");
        fill_done(ctx);
    }
    if (invisible)
        return;
    const float a = static_cast<float>(degrees(s));
    const float b = static_cast<float>(degrees(e));
    cmd_out(ctx.output.output_state, "np");
    // Equal start and end angles draw a one-pixel line at the point of the ellipse halfway between
    // the two angles, so the mark is still visible.
    if (a != b) {
        num_out(ctx.output.output_state, h);
        num_out(ctx.output.output_state, v);
        num_out(ctx.output.output_state, conv_h(ctx, rx));
        if (rx != ry)
            num_out(ctx.output.output_state, conv_h(ctx, ry));
        float_out(ctx.output.output_state, a);
        float_out(ctx.output.output_state, b);
        cmd_out(ctx.output.output_state, rx == ry ? "arc" : "ellipse");
    } else {
        // A single point of the ellipse: a line of one pixel.
        double t = (static_cast<double>(s) + e) / 2;
        long px = held_32(std::trunc(std::cos(t) * rx + cx));
        long py = held_32(std::trunc(std::sin(t) * ry + cy));
        num_out(ctx.output.output_state, ctx.output.positions.cur_h + conv_h(ctx, px));
        num_out(ctx.output.output_state, ctx.output.positions.cur_v + conv_v(ctx, py));
        cmd_out(ctx.output.output_state, "a");
        num_out(ctx.output.output_state, ctx.output.positions.cur_h + conv_h(ctx, px) + 1);
        num_out(ctx.output.output_state, ctx.output.positions.cur_v + conv_v(ctx, py) + 1);
        cmd_out(ctx.output.output_state, "li");
    }
    cmd_out(ctx.output.output_state, "st");
}

// The text after "xx ", or empty for the bare command.
const char* optional_argument(const char* special)
{
    // special is "xx" or "xx arg". For "sh 0.3" this returns "0.3"; for a bare "sh", special[2] is
    // the terminator and the result is empty.
    return special[2] ? special + 3 : special + 2;
}

int one_bits(char digit)
{
    // Called only for hex digits, of either case: 'B' gives 11, binary 1011, so 3 one bits.
    int value = std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : std::tolower(digit) - 'a' + 10;
    int bits = 0;
    for (; value; value >>= 1)
        bits += value & 1;
    return bits;
}

} // namespace

long tpic_pixels_h(const SpecialContext& ctx, double mils)
{
    // Magnification and dpi together scale mils to pixels: 1000 mils at mag 1000 and 300 dpi gives
    // 1000*1000*300/1e6 = 300 pixels.
    return held_32(std::trunc(mils * ctx.dvi_input.mag * ctx.settings.h_dpi / 1000000.0));
}

long tpic_pixels_v(const SpecialContext& ctx, double mils)
{
    return held_32(std::trunc(mils * ctx.dvi_input.mag * ctx.settings.v_dpi / 1000000.0));
}

bool parse_tpic_pen(const SpecialContext& ctx, const char* special, long& pixels)
{
    // As " %ld " reads it, with the conversion that format uses (blanks, a
    // sign, digits; clamped to a long), but without interpreting a format.
    const char* at = special + 2;
    char* end;
    // strtol skips leading blanks and sets end to at when no digits follow, which is how a missing
    // number is found.
    const long size = std::strtol(at, &end, 10);
    if (end == at)
        return false;
    // The size is read in mils, converted to horizontal pixels and then passed through
    // page_line_width.
    pixels = static_cast<long>(page_line_width(ctx, static_cast<double>(conv_h(ctx, held_32(size)))));
    return true;
}

bool parse_tpic_point(const char* special, int32_t& x, int32_t& y)
{
    // As " %ld %ld " reads them, with the conversion that format uses
    // (blanks, a sign, digits; clamped to a long), but without interpreting
    // a format at every point of a path.
    const char* at = special + 2;
    char* end;
    const long read_x = std::strtol(at, &end, 10);
    if (end == at)
        return false;
    at = end;
    const long read_y = std::strtol(at, &end, 10);
    if (end == at)
        return false;
    x = static_cast<int32_t>(held_32(read_x));
    y = static_cast<int32_t>(held_32(read_y));
    return true;
}

bool parse_tpic_arc(const char* special, TpicArc& arc)
{
    long cx, cy, rx, ry;
    float s, e;
    // All six fields must be read, and both angles must be finite.
    if (std::sscanf(special + 2, " %ld %ld %ld %ld %f %f ", &cx, &cy, &rx, &ry, &s, &e) != 6 || !std::isfinite(s) ||
        !std::isfinite(e))
        return false;
    arc = {held_32(cx), held_32(cy), held_32(rx), held_32(ry), s, e};
    return true;
}

void tpic_pn(const SpecialContext& ctx, const char* special)
{
    long pixels;
    if (!parse_tpic_pen(ctx, special, pixels)) {
        report_error("Illegal .ps command format");
        return;
    }
    ctx.specials.tpic.pen_width = pixels;
    num_out(ctx.output.output_state, ctx.specials.tpic.pen_width);
    cmd_out(ctx.output.output_state, "setlinewidth");
}

void tpic_pa(const SpecialContext& ctx, const char* special)
{
    // path_length is increased before storing, so points start at index 1 and index
    // tpic_max_points is the last slot in the arrays.
    if (++ctx.specials.tpic.path_length > tpic_max_points)
        fatal_error("! Too many points");
    // A malformed point ends the run, unlike most tpic errors, which only report and skip the
    // special.
    if (!parse_tpic_point(special, ctx.specials.tpic.path_x[ctx.specials.tpic.path_length], ctx.specials.tpic.path_y[ctx.specials.tpic.path_length]))
        fatal_error("! Malformed path expression");
}

void tpic_fp(const SpecialContext& ctx, const char*)
{
    flushpath(ctx, false);
}

void tpic_ip(const SpecialContext& ctx, const char*)
{
    flushpath(ctx, true);
}

void tpic_da(const SpecialContext& ctx, const char* special)
{
    dashed_path(ctx, special + 2, false);
}

void tpic_dt(const SpecialContext& ctx, const char* special)
{
    dashed_path(ctx, special + 2, true);
}

void tpic_sp(const SpecialContext& ctx, const char* special)
{
    const char* text = optional_argument(special);
    float length = 0;
    int dash = 0;
    if (*text) {
        if (std::sscanf(text, "%f ", &length) != 1 || !std::isfinite(length)) {
            report_error("Illegal format for dotted/dashed spline");
            return;
        }
        // An optional length in inches becomes milli-inches held to 16 bits; its sign is kept to
        // choose between dots and dashes.
        dash = held_16(held_32(std::trunc(length * 1000.0)));
    }
    const int last = static_cast<int>(ctx.specials.tpic.path_length);
    if (last < 2) {
        report_error("Spline less than two points - ignored");
        ctx.specials.tpic.path_length = 0;
        return;
    }
    // A negative length gives dots: pen width on, then the gap |converted length - pen width| off.
    // A positive length gives dashes of the converted length. A length of 0 keeps the current
    // pattern.
    if (*text && dash != 0) {
        if (length < 0)
            dash_out(ctx.output.output_state, {{static_cast<double>(ctx.specials.tpic.pen_width), false},
                      {static_cast<double>(std::labs(conv_h(ctx, -dash) - ctx.specials.tpic.pen_width)), false}});
        else
            dash_out(ctx.output.output_state, {{static_cast<double>(conv_h(ctx, dash)), false}});
    }
    const int32_t* x = ctx.specials.tpic.path_x;
    const int32_t* y = ctx.specials.tpic.path_y;
    cmd_out(ctx.output.output_state, "np");
    point_out(ctx, 1);
    cmd_out(ctx.output.output_state, "a");
    // The curve starts at point 1 with a straight line to the middle of the first edge.
    num_out(ctx.output.output_state, conv_h(ctx, (static_cast<long>(x[2]) - x[1]) / 2));
    num_out(ctx.output.output_state, conv_v(ctx, (static_cast<long>(y[2]) - y[1]) / 2));
    cmd_out(ctx.output.output_state, "rl");
    // Each curve runs from the middle of one edge to the middle of the next,
    // guided by their shared corner.
    for (int i = 2; i < last; ++i) {
        long dx1 = conv_h(ctx, static_cast<long>(x[i]) - x[i - 1]);
        long dy1 = conv_v(ctx, static_cast<long>(y[i]) - y[i - 1]);
        long dx2 = conv_h(ctx, static_cast<long>(x[i + 1]) - x[i]);
        long dy2 = conv_v(ctx, static_cast<long>(y[i + 1]) - y[i]);
        // These are the relative control points of a quadratic curve with the corner as its
        // control point, written in cubic form: edge steps dx1=60, dx2=30 give 20, 35 and 45. The
        // curve ends at the middle of the next edge.
        num_out(ctx.output.output_state, dx1 / 3);
        num_out(ctx.output.output_state, dy1 / 3);
        num_out(ctx.output.output_state, (3 * dx1 + dx2) / 6);
        num_out(ctx.output.output_state, (3 * dy1 + dy2) / 6);
        num_out(ctx.output.output_state, (dx1 + dx2) / 2);
        num_out(ctx.output.output_state, (dy1 + dy2) / 2);
        cmd_out(ctx.output.output_state, "rc");
    }
    // The last half-edge, from the final middle to the last point, is straight.
    point_out(ctx, last);
    cmd_out(ctx.output.output_state, "li");
    cmd_out(ctx.output.output_state, "st");
    ctx.specials.tpic.path_length = 0;
    // The dash pattern is reset only when a length was given, because only then could one have
    // been set.
    if (*text)
        cmd_out(ctx.output.output_state, "[] 0 setdash");
}

void tpic_ar(const SpecialContext& ctx, const char* special)
{
    arc(ctx, special, false);
}

void tpic_ia(const SpecialContext& ctx, const char* special)
{
    arc(ctx, special, true);
}

void tpic_sh(const SpecialContext& ctx, const char* special)
{
    const char* text = optional_argument(special);
    if (*text) {
        float level;
        // A level outside 0..1, or one that cannot be read, keeps the previous shade, but the gray
        // fill is still set up.
        if (std::sscanf(text, "%f ", &level) != 1)
            report_error("Illegal format for shade level");
        else if (!(level >= 0 && level <= 1))
            report_error("Invalid shade level");
        else
            ctx.specials.tpic.shade = 1 - level;
    }
    ctx.specials.tpic.fill_pending = 2;
    char gray[32];
    std::snprintf(gray, sizeof gray, "%1.3f setgray", ctx.specials.tpic.shade);
    cmd_out(ctx.output.output_state, gray);
}

void tpic_wh(const SpecialContext& ctx, const char*)
{
    // wh writes white gray at once and marks the next figure for filling.
    ctx.specials.tpic.fill_pending = 3;
    cmd_out(ctx.output.output_state, "1 setgray");
}

void tpic_bk(const SpecialContext& ctx, const char*)
{
    // bk writes black gray at once and marks the next figure for filling.
    ctx.specials.tpic.fill_pending = 1;
    cmd_out(ctx.output.output_state, "0 setgray");
}

// The gray of a texture is the fraction of white in its pattern; it is
// written by the next sh without a level.
void tpic_tx(const SpecialContext& ctx, const char* special)
{
    // Each hex digit adds 4 pixels and its one bits: "C0 00" gives count 16 and bits 2, so shade
    // 0.875. Blanks are skipped, and other characters are reported but do not stop the scan.
    int count = 0, bits = 0;
    for (const char* p = optional_argument(special); *p; ++p) {
        if (*p == ' ')
            continue;
        if (std::isxdigit(static_cast<unsigned char>(*p))) {
            count += 4;
            bits += one_bits(*p);
        } else {
            report_error("Invalid character in .tx pattern");
        }
    }
    // A pattern without digits leaves the shade as it was.
    if (count > 0)
        ctx.specials.tpic.shade = 1 - static_cast<double>(bits) / count;
    ctx.specials.tpic.fill_pending = 2;
}
