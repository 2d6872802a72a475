// Choosing the paper: which definition applies, in which orientation and
// with which dimensions; and the paper code's lines.
#pragma once

#include "base/settings.h"
#include "output/paper.h"

struct RunParts;

struct PaperChoice {
    PaperSize* chosen_paper = nullptr;   // none until find_paper_size runs
};


// 8.5 in by 11 in, the paper when the configuration defines none.
constexpr int default_paper_width = 40258437;
constexpr int default_paper_height = 52099154;

// Chooses chosen_paper and fixes facts.landscape, paper_width and
// paper_height; does nothing once a paper is chosen.
void find_paper_size(const RunParts& run);

// A length in scaled points as whole big points, rounded up unless it lies
// within 1.76 sp above a whole point.
int to_points(long length);

// Within 18 bp.
bool near_enough(long difference);

// Writes the lines of a paper code: with header_part only the "!" lines
// (without the "!" and the blanks after it), else only the other lines.
void send_paper_code(const RunParts& run, const char* code, bool header_part);

// The warning when both landscape and a paper size are asked for; the later
// request is ignored.
constexpr const char* landscape_conflict = "both landscape and papersize specified; ignoring landscape";

// A paper format name (from -t or a configuration line): "landscape" turns
// the page unless a paper size is already set (then a warning); any other
// name becomes paper_format.
void set_landscape_from_name(Settings& configured, const char* value);
