// Writing one section into the open output: its call of @start, the
// download of its fonts, its pages (each interpreted, repeated for page
// copies, the whole run repeated for section copies) and its trailer; and
// the page progress on the terminal.
#pragma once

#include "dvi/sectioning.h"

struct Run;

void do_section(Run& run, const Section& section, int copies);
