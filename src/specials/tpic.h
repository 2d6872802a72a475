// tpic graphics: the two-letter drawing specials (lines, polygons, splines,
// arcs, dashes, shading) turned into PostScript path operations.
#pragma once

#include <cstdint>

#include "specials/special_kit.h"

constexpr int tpic_max_points = 599;

struct TpicState {
    // Points 1..599 in milli-inches from the reference point of the special
    // that draws them, y downwards; entry 0 is unused.
    int32_t path_x[tpic_max_points + 1] = {};
    int32_t path_y[tpic_max_points + 1] = {};
    long path_length = 0;
    long pen_width = 2;       // pixels
    int fill_pending = 0;     // 1 black, 2 gray, 3 white: the next figure is filled
    double shade = 0.5;       // PostScript gray level that sh writes
};


// Milli-inches to pixels as drawn: magnified, truncated toward zero, held
// to 32 bits.
long tpic_pixels_h(const SpecialContext& ctx, double mils);
long tpic_pixels_v(const SpecialContext& ctx, double mils);

// The arguments of the commands that take numbers, read once for the writer
// and for the bounding box of -E; false when they are malformed. special is
// the whole special ("pa 100 200").
bool parse_tpic_pen(const SpecialContext& ctx, const char* special, long& pixels);   // pn: the pen width as drawn
bool parse_tpic_point(const char* special, int32_t& x, int32_t& y);   // pa: held to 32 bits

struct TpicArc {
    long cx, cy, rx, ry;   // milli-inches, held to 32 bits
    float start, end;      // radians
};
bool parse_tpic_arc(const char* special, TpicArc& arc);   // ar, ia

// One entry point per command; each takes the whole special text as the
// dispatcher has trimmed it (for example "pa 100 200" or "sp"), draws at the
// page's wanted position and reads its arguments from the text after the
// command letters.
using TpicCommand = void (*)(const SpecialContext& ctx, const char* special);

void tpic_pn(const SpecialContext& ctx, const char* special);   // pen size, milli-inches
void tpic_pa(const SpecialContext& ctx, const char* special);   // add a point
void tpic_fp(const SpecialContext& ctx, const char* special);   // draw the path
void tpic_ip(const SpecialContext& ctx, const char* special);   // fill the path without outline
void tpic_da(const SpecialContext& ctx, const char* special);   // dashed path, dash length in inches
void tpic_dt(const SpecialContext& ctx, const char* special);   // dotted path, dot spacing in inches
void tpic_sp(const SpecialContext& ctx, const char* special);   // spline, optional dash length (negative: dotted)
void tpic_ar(const SpecialContext& ctx, const char* special);   // arc
void tpic_ia(const SpecialContext& ctx, const char* special);   // filled arc without outline
void tpic_sh(const SpecialContext& ctx, const char* special);   // gray fill, optional level 0..1
void tpic_wh(const SpecialContext& ctx, const char* special);   // white fill
void tpic_bk(const SpecialContext& ctx, const char* special);   // black fill
void tpic_tx(const SpecialContext& ctx, const char* special);   // texture pattern in hexadecimal digits
