#include "fonts/pk_packing.h"

#include <algorithm>
#include <vector>

namespace {

struct Pixels {
    const uint8_t* data;
    int width;
    int height;
    const uint8_t* row(int y) const { return data + static_cast<size_t>(y) * width; }
};

std::string bitmap_bytes(const Pixels& g)
{
    const size_t count = static_cast<size_t>(g.width) * g.height;
    std::string bytes((count + 7) / 8, '\0');
    for (size_t i = 0; i < count; ++i)
        if (g.data[i])
            bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
    return bytes;
}

// Packed numbers as nybbles.
struct Nybbles {
    std::vector<int> values;

    void count(int64_t n, int dyn_f)
    {
        if (n <= dyn_f) {
            values.push_back(static_cast<int>(n));
        } else if (n <= (13 - dyn_f) * 16 + dyn_f) {
            int64_t rest = n - dyn_f - 1;
            values.push_back(static_cast<int>(rest / 16 + dyn_f + 1));
            values.push_back(static_cast<int>(rest % 16));
        } else {
            // Hexadecimal digits, one zero in front for each digit after
            // the first.
            int64_t j = n - (13 - dyn_f) * 16 - dyn_f + 15;
            std::vector<int> digits;
            for (; j; j /= 16)
                digits.insert(digits.begin(), static_cast<int>(j % 16));
            values.insert(values.end(), digits.size() - 1, 0);
            values.insert(values.end(), digits.begin(), digits.end());
        }
    }

    void repeat(int64_t n, int dyn_f)
    {
        if (n == 1) {
            values.push_back(15);
        } else {
            values.push_back(14);
            count(n, dyn_f);
        }
    }

    std::string bytes() const
    {
        std::string out;
        for (size_t i = 0; i < values.size(); i += 2)
            out += static_cast<char>(values[i] << 4 | (i + 1 < values.size() ? values[i + 1] : 0));
        return out;
    }
};

// The glyph as runs: the rows that are kept (a repeated row stands for its
// copies) and, for each run, the repeat count to put in front of it.
struct Runs {
    bool black_first = false;
    std::vector<int64_t> lengths;
    std::vector<int64_t> repeats;   // per run; 0: none
};

bool same_row(const Pixels& g, int a, int b)
{
    return std::equal(g.row(a), g.row(a) + g.width, g.row(b));
}

Runs runs_of(const Pixels& g, bool use_repeats)
{
    // A repeat count rides on the first run that begins in the row, so a
    // row can only be repeated when some run begins in it.
    std::vector<uint8_t> stream;
    std::vector<std::pair<size_t, int64_t>> repeated;   // stream position of a row, its repeat count
    int last = -1;
    for (int y = 0; y < g.height;) {
        int copies = 0;
        while (use_repeats && y + copies + 1 < g.height && same_row(g, y, y + copies + 1))
            ++copies;
        const uint8_t* row = g.row(y);
        bool run_begins = last < 0 || (row[0] != 0) != (last != 0) ||
                          std::adjacent_find(row, row + g.width, [](uint8_t a, uint8_t b) {
                              return (a != 0) != (b != 0);
                          }) != row + g.width;
        if (!run_begins)
            copies = 0;
        if (copies)
            repeated.push_back({stream.size(), copies});
        for (int x = 0; x < g.width; ++x)
            stream.push_back(row[x] != 0);
        last = row[g.width - 1] != 0;
        y += copies + 1;
    }
    Runs runs;
    if (stream.empty())
        return runs;
    runs.black_first = stream[0];
    size_t next_repeat = 0;
    for (size_t start = 0; start < stream.size();) {
        size_t end = start;
        while (end < stream.size() && stream[end] == stream[start])
            ++end;
        int64_t repeat = 0;
        // The first run that begins in a repeated row carries its count.
        if (next_repeat < repeated.size() && repeated[next_repeat].first <= start)
            repeat = repeated[next_repeat++].second;
        runs.lengths.push_back(static_cast<int64_t>(end - start));
        runs.repeats.push_back(repeat);
        start = end;
    }
    return runs;
}

std::string run_bytes(const Runs& runs, int dyn_f)
{
    Nybbles n;
    for (size_t i = 0; i < runs.lengths.size(); ++i) {
        if (runs.repeats[i])
            n.repeat(runs.repeats[i], dyn_f);
        n.count(runs.lengths[i], dyn_f);
    }
    return n.bytes();
}

} // namespace

PackedRaster pack_pk_raster(const uint8_t* pixels, int width, int height, PkRaster encoding, int dyn_f,
                            bool repeats)
{
    const Pixels g{pixels, width, height};
    PackedRaster bitmap{14, false, width > 0 && height > 0 ? bitmap_bytes(g) : std::string()};
    if (encoding == PkRaster::bitmap || width <= 0 || height <= 0)
        return bitmap;
    Runs runs = runs_of(g, repeats);
    PackedRaster best;
    for (int f = 0; f < 14; ++f) {
        if (dyn_f >= 0 && f != dyn_f)
            continue;
        std::string bytes = run_bytes(runs, f);
        if (best.dyn_f == 14 || bytes.size() < best.bytes.size())
            best = {f, runs.black_first, bytes};
    }
    if (encoding == PkRaster::automatic && bitmap.bytes.size() <= best.bytes.size())
        return bitmap;
    return best;
}
