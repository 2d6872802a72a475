#include "support/pk_writer.h"

#include <algorithm>
#include <functional>

#include "support/big_endian.h"

Glyph::Glyph(int w, int h, bool black)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, black ? 1 : 0)
{
}

Glyph::Glyph(std::initializer_list<std::string> rows)
{
    height = static_cast<int>(rows.size());
    for (const std::string& row : rows)
        width = std::max(width, static_cast<int>(row.size()));
    pixels.assign(static_cast<size_t>(width) * height, 0);
    int y = 0;
    for (const std::string& row : rows) {
        for (size_t x = 0; x < row.size(); ++x)
            set(static_cast<int>(x), y, row[x] == '#');
        ++y;
    }
}

std::string Glyph::picture() const
{
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += at(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

Glyph glyph_of_raster(const unsigned char* raster, int w, int h)
{
    Glyph g(w, h);
    int stride = 2 * ((w + 15) / 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.set(x, y, (raster[y * stride + x / 8] >> (7 - x % 8)) & 1);
    return g;
}

namespace {

std::string bitmap_bytes(const Glyph& g)
{
    std::string bytes((g.pixels.size() + 7) / 8, '\0');
    for (size_t i = 0; i < g.pixels.size(); ++i)
        if (g.pixels[i])
            bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
    return bytes;
}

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

bool same_row(const Glyph& g, int a, int b)
{
    return std::equal(g.pixels.begin() + static_cast<long>(a) * g.width,
                      g.pixels.begin() + static_cast<long>(a + 1) * g.width,
                      g.pixels.begin() + static_cast<long>(b) * g.width);
}

Runs runs_of(const Glyph& g, bool use_repeats)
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
        const uint8_t* row = &g.pixels[static_cast<size_t>(y) * g.width];
        bool run_begins = last < 0 || row[0] != last ||
                          std::adjacent_find(row, row + g.width, std::not_equal_to<>()) != row + g.width;
        if (!run_begins)
            copies = 0;
        if (copies)
            repeated.push_back({stream.size(), copies});
        stream.insert(stream.end(), row, row + g.width);
        last = row[g.width - 1];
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

PackedRaster pack_raster(const Glyph& glyph, PkRaster encoding, int dyn_f, bool repeats)
{
    PackedRaster bitmap{14, false, bitmap_bytes(glyph)};
    if (encoding == PkRaster::bitmap || glyph.pixels.empty())
        return bitmap;
    Runs runs = runs_of(glyph, repeats);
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

PkForm PkWriter::form_of(const PkChar& c)
{
    if (c.form != PkForm::automatic)
        return c.form;
    auto within = [](int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; };
    const Glyph& g = c.glyph;
    size_t raster = c.raster ? c.raster->size() : pack_raster(g, c.encoding, c.dyn_f, c.repeats).bytes.size();
    if (within(g.width, 0, 255) && within(g.height, 0, 255) && within(c.hoff, -128, 127) &&
        within(c.voff, -128, 127) && within(c.dx, 0, 255) && within(c.tfm_width, 0, 0xffffff) &&
        raster + 8 < 1024)
        return PkForm::short_form;
    if (within(g.width, 0, 65535) && within(g.height, 0, 65535) && within(c.hoff, -32768, 32767) &&
        within(c.voff, -32768, 32767) && within(c.dx, 0, 65535) && within(c.tfm_width, 0, 0xffffff) &&
        raster + 13 < 3 * 65536)
        return PkForm::extended;
    return PkForm::long_form;
}

PkWriter& PkWriter::character(const PkChar& c)
{
    items_.emplace_back(c);
    return *this;
}

PkWriter& PkWriter::special(const std::string& text, int length_bytes)
{
    std::string bytes(1, static_cast<char>(239 + length_bytes));
    put_big_endian(bytes, static_cast<uint32_t>(text.size()), length_bytes);
    return raw(bytes + text);
}

PkWriter& PkWriter::numspecial(int32_t value)
{
    std::string bytes(1, static_cast<char>(244));
    put_big_endian(bytes, static_cast<uint32_t>(value), 4);
    return raw(bytes);
}

PkWriter& PkWriter::no_op()
{
    return raw(std::string(1, static_cast<char>(246)));
}

PkWriter& PkWriter::raw(const std::string& bytes)
{
    items_.emplace_back(bytes);
    return *this;
}

namespace {

// Field sizes of the three packet forms.
struct FormLayout {
    int length_bytes, code_bytes, tfm_bytes, dx_bytes, dimension_bytes;
};

std::string packet(const PkChar& c, PkForm form)
{
    const bool long_form = form == PkForm::long_form;
    const FormLayout layout = long_form                    ? FormLayout{4, 4, 4, 4, 4}
                              : form == PkForm::extended ? FormLayout{2, 1, 3, 2, 2}
                                                         : FormLayout{1, 1, 3, 1, 1};
    PackedRaster packed = pack_raster(c.glyph, c.encoding, c.dyn_f, c.repeats);
    std::string raster = c.raster ? *c.raster : packed.bytes;
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    std::string fields;   // from the code on
    put_big_endian(fields, u(long_form ? c.written_code.value_or(c.code) : c.code), layout.code_bytes);
    put_big_endian(fields, u(c.tfm_width), layout.tfm_bytes);
    if (long_form) {
        put_big_endian(fields, c.dx_fixed ? u(*c.dx_fixed) : u(c.dx) << 16, 4);
        put_big_endian(fields, 0, 4);   // dy
    } else {
        put_big_endian(fields, u(c.dx), layout.dx_bytes);
    }
    for (int32_t v : {c.glyph.width, c.glyph.height, c.hoff, c.voff})
        put_big_endian(fields, u(v), layout.dimension_bytes);
    // The length counts from after the code.
    int64_t pl = static_cast<int64_t>(fields.size() - layout.code_bytes + raster.size()) + c.length_change;
    int flag = packed.flag() | (long_form ? 7 : form == PkForm::extended ? 4 + ((pl >> 16) & 3) : (pl >> 8) & 3);
    std::string out(1, static_cast<char>(c.flag.value_or(flag)));
    put_big_endian(out, static_cast<uint32_t>(pl), layout.length_bytes);
    return out + fields + raster;
}

} // namespace

std::string PkWriter::bytes() const
{
    std::string out;
    put_big_endian(out, static_cast<uint32_t>(pre), 1);
    put_big_endian(out, static_cast<uint32_t>(id), 1);
    put_big_endian(out, static_cast<uint32_t>(comment.size()), 1);
    out += comment;
    for (int32_t v : {design_size, static_cast<int32_t>(checksum), hppp, vppp})
        put_big_endian(out, static_cast<uint32_t>(v), 4);
    for (const auto& item : items_) {
        if (const PkChar* c = std::get_if<PkChar>(&item))
            out += packet(*c, form_of(*c));
        else
            out += std::get<std::string>(item);
    }
    if (post) {
        out += static_cast<char>(245);
        while (out.size() % 4)
            out += static_cast<char>(246);
    }
    return out.substr(0, cut_at);
}
