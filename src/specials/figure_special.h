// Figure specials: every special that no other row claims is a list of
// keywords naming a PostScript file to include (or an IFF or Tektronix file
// to convert) with its size, offsets, scales, rotation, bounding box and
// clipping, written as a frame of procedures of the special prologue:
//   @beginspecial <value> @hscale ... @setspecial <the file> @endspecial
#pragma once

#include "specials/special_kit.h"

// Writes the frame for a trimmed special text at the wanted position
// cur_h, cur_v.
void figure_special(const SpecialContext& ctx, char* text);

// Whether the figure path finds the file.
bool figure_file_found(const SpecialContext& ctx, const char* name);

// Runs a converter on a file found along the picture path, putting its
// PostScript into the output.
void run_converter(const SpecialContext& ctx, const char* converter, const char* name);
