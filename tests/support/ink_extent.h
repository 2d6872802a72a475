// Where the pixels of one kind lie on a rendered page: how many there are
// and the columns and rows they span.
#pragma once

#include <algorithm>

struct InkExtent {
    long count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;   // columns x0..x1, rows y0..y1
};

// The extent of the pixels for which kind(page, x, y) holds; page is any
// image with a width and a height (Bitmap, ColorBitmap).
template <class Page, class Kind>
InkExtent ink_extent(const Page& page, Kind kind)
{
    InkExtent e;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (kind(page, x, y)) {
                ++e.count;
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y);
                e.y1 = std::max(e.y1, y);
            }
    return e;
}
