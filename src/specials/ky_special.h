// Point-and-line graphics: the specials that begin with "ky:". A document
// marks numbered points on the page and later joins any two with a straight
// line, draws from the last marked position, sets line widths in printer
// units, prints messages and places bitmap pictures ("ky:graph").
#pragma once

#include <cstddef>
#include <cstdint>

#include "specials/special_kit.h"

struct KyPoint {
    KyPoint* next;     // in its chain, or in the list of records to reuse
    int16_t number;
    int32_t h, v;      // printer pixels: the page position when it was set
};

constexpr int ky_point_chains = 161;

struct KyState {
    // Points by number; a point's chain is its number (taken without its
    // sign) mod 161.
    KyPoint* chains[ky_point_chains] = {};
    // Records of earlier pages, used again before new ones are allocated.
    KyPoint* spare = nullptr;
    bool points_used = false;      // no point can be found while clear
    // The position of the last moveto or lineto; it outlives the page.
    int32_t last_h = 0;
    int32_t last_v = 0;
};


enum class KyWord : unsigned char { linewidth, moveto, lineto, point, line, message, graph, unknown };

// A ky special as read, once for the writer and for the bounding box of -E.
struct KyCommand {
    KyWord word = KyWord::unknown;
    char* command = nullptr;          // the text from the command word on
    bool width_given = false;         // linewidth, line: a width that could be read
    double width = 0;                 // its pixels
    int16_t first = 0, second = 0;    // point: its number; line: its ends
    char* name = nullptr;             // graph: the file name, not yet ended
    size_t name_length = 0;
    double graph_width = -1;          // graph: the wanted size in pixels; -1: none
    double graph_height = -1;
};

// Reads a special that begins with "ky:". Widths are a number and a unit of
// two letters (blanks allowed between them); a line's ends are numbers,
// each with an optional letter h, v or p and a comma after it; a graph's
// name ends at a blank or comma and its width and height follow.
KyCommand parse_ky(const SpecialContext& ctx, char* text);

// text is the whole special, beginning with "ky:"; it draws at the page's
// wanted position (cur_h, cur_v). Commands: linewidth, moveto, lineto,
// point, line, message, graph.
void do_ky_special(const SpecialContext& ctx, char* text);

// Forgets the points: they belong to one page. Called at every page start.
void reset_points(const SpecialContext& ctx);

// Sets point number to (h, v), replacing an earlier definition.
KyPoint* define_point(const SpecialContext& ctx, int16_t number, int32_t h, int32_t v);

// The point of this number on this page; none (after the rate-limited
// message "!ky: point %d not defined", which ends the run while special
// errors are still reported) when it is not defined.
KyPoint* find_point(const SpecialContext& ctx, int16_t number);

// value in the unit (pt, pc, in, bp, cm, mm, dd, cc, sp; two letters,
// case-sensitive) as horizontal printer pixels; -1 when the unit is not
// one of these. Results are held to the 32-bit range.
double to_pixels(const SpecialContext& ctx, double value, const char* unit);
