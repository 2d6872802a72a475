// The bounding box of encapsulated output: the page is read once more
// through the page interpreter into a measuring sink, which takes the
// extent of every character from its TFM box (height, depth, width, and
// for a leaning font the slant) and of every rule, and the extremes are
// turned into PostScript points with a margin of one point.
#pragma once

#include <cstdint>
#include <string>

struct DviInput;
struct Run;

// The extremes that a page's contents reach, in DVI units from the page's
// origin (h rightwards, v downwards). Nothing covered: min above max.
struct PageExtremes {
    int32_t min_h = 1000000000;
    int32_t min_top = 1000000000;
    int32_t max_h = -1000000000;
    int32_t max_bottom = -1000000000;

    // Widens the extremes to the rectangle left..right, top..bottom.
    void cover(int32_t left, int32_t top, int32_t right, int32_t bottom);
};

// The box "llx lly urx ury" in PostScript points on letter paper, the page
// origin 72 points right of and below its top-left corner and moved by the
// -O offsets, one point added on every side; each number rounded to the
// nearest point and kept to 16 bits. An empty box (nothing covered, or a
// side of no length) is "72 72 72 72". Needs the preamble's num and den and
// the magnification.
std::string box_in_points(const DviInput& in, const PageExtremes& extremes);

// The extremes of the page whose contents start at the DVI file position
// `contents` (just after its bop parameters): every character's TFM box
// (a virtual character's own box and those of its pieces), every rule,
// and what the specials that tell their extent draw (special_extent.h).
// The page must have been scanned; the file position is kept.
PageExtremes measure_page(Run& run, long contents);

// The box of the first page the section scan scanned, as box_in_points gives
// it, copied into the string pool; none when no page was scanned.
const char* compute_bounding_box(Run& run);
