// Where a printed picture must show on a Ghostscript rendering.
#pragma once

#include <string>

#include "support/ghostscript.h"
#include "support/picture_writers.h"

// Compares the picture's black-and-white version, each source pixel
// covering scale_x by scale_y device pixels from the device pixel (x0, y0)
// on, with the rendering, and a margin of two pixels around it that must
// stay white. Returns the number of pixels that differ and, in where, the
// first of them relative to the corner.
int picture_mismatches(const Bitmap& page, const RgbPicture& source, int x0, int y0, int scale_x, int scale_y,
                       std::string* where = nullptr);
