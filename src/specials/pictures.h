// Bitmap pictures (PCX, MSP and BMP files) placed on the page by the
// special "ky:graph". Every picture is printed in black and white: a pixel
// is white exactly when its colour is pure white (red, green and blue all
// 255), black otherwise.
#pragma once

#include "specials/special_kit.h"

// Finds the picture (on the figure path, then on the path in PINTOXGRAPH;
// the name as given first, then with ".pcx", ".msp" and ".bmp" appended),
// recognises its format by its first bytes and writes it at the current
// position, its top-left corner on the reference point. The wanted sizes
// are printer pixels; a value <= 0 means the picture's own size in that
// direction. A file that is missing or of none of the three formats is
// reported as "ky:graph: %s: File not found" and nothing is written.
void include_graph(const SpecialContext& ctx, const char* name, double wanted_width, double wanted_height);
