// The DVI preamble: format checks and the conversion values.
#pragma once

struct DviInput;
struct RunFacts;

// Reads the preamble at the current position and sets num, den, mag, conv,
// v_conv, alpha, font_size_tolerance and the comment (Settings' mag is
// combined with the file's as -x and -y ask).
void read_dvi_preamble(DviInput& in, const RunFacts& facts);

// Scaled points per DVI unit: exactly 1 for the units TeX writes
// (num 25400000, den 473628672); other producers (groff) choose their own.
double scaled_points_per_dvi_unit(const DviInput& in);
