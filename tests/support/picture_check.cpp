/*
 * Counts the device pixels where a rendering disagrees with a scaled picture.
 */
#include "support/picture_check.h"

int picture_mismatches(const Bitmap& page, const RgbPicture& source, int x0, int y0, int scale_x, int scale_y,
                       std::string* where)
{
    const int width = source.width * scale_x;
    const int height = source.height * scale_y;
    int wrong = 0;
    // The loop runs two pixels past every edge, where want_black stays false; a 3 by 2 source at
    // scale 2 visits 10 by 8 pixels.
    for (int y = -2; y < height + 2; ++y)
        for (int x = -2; x < width + 2; ++x) {
            bool inside = x >= 0 && y >= 0 && x < width && y < height;
            bool want_black = inside && !source.prints_white(x / scale_x, y / scale_y);
            if (page.black(x0 + x, y0 + y) == want_black)
                continue;
            // Only the first mismatch is recorded, relative to (x0, y0).
            if (wrong++ == 0 && where)
                *where = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return wrong;
}
