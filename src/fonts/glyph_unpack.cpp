/*
 * Expands a PK glyph's packed data into rows of big-endian 16-bit words, each row starting on a
 * word boundary. The flag's high nybble is dyn_f: 14 selects the bitmap form, read bit by bit. Any
 * other value selects the run form, where Decoder::packed_number yields run counts of alternating
 * colour and row repeat counts. Input that ends early, or that holds more pixels than w by h, ends
 * the run with a fatal error.
 */
#include "fonts/glyph_unpack.h"

#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"

namespace {

constexpr int bitmap_dyn_f = 14;
// Packed numbers stop growing here: any larger run overshoots every raster.
constexpr int64_t run_limit = int64_t{1} << 40;

struct Decoder {
    const unsigned char* data;
    long length;
    int dyn_f;
    long cursor = 0;
    bool low_half = false;   // the next nybble is the low half of the cursor byte
    int mask = 256;          // the bit taken last, for the bitmap form
    int64_t repeat = 0;      // pending row repeat count; 0: none

    [[noreturn]] static void ends_early()
    {
        fatal_error("! error while unpacking; raster data ends early");
    }

    int nybble()
    {
        if (cursor >= length)
            ends_early();
        int byte = data[cursor];
        if (low_half) {
            low_half = false;
            ++cursor;
            return byte & 15;
        }
        low_half = true;
        return byte >> 4;
    }

    bool bit()
    {
        mask >>= 1;
        if (mask == 0) {
            ++cursor;
            mask = 128;
        }
        if (cursor >= length)
            ends_early();
        return data[cursor] & mask;
    }

    int64_t packed_number()
    {
        int i = nybble();
        if (i == 0) {
            // Large form: the zero nybbles, counted with the one in i, say how many nybbles follow
            // the first nonzero one; with dyn_f 10, nybbles 0, 1, 5 give j = 21, then 21 - 15 + 48
            // + 10 = 64.
            int zeros = 1;
            int64_t j;
            while ((j = nybble()) == 0)
                ++zeros;
            for (; zeros > 0; --zeros)
                j = j < run_limit ? j * 16 + nybble() : (nybble(), run_limit);
            return j - 15 + (13 - dyn_f) * 16 + dyn_f;
        }
        if (i <= dyn_f)
            return i;
        // With dyn_f 10, nybbles 12 and 3 give (12 - 10 - 1) * 16 + 3 + 11 = 30.
        if (i < 14)
            return (i - dyn_f - 1) * 16 + nybble() + dyn_f + 1;
        if (repeat != 0)
            fatal_error("! recursive repeat count in pk file");
        // repeat is set before a nested count is read, so a repeat code inside that count, or a
        // second one before the row ends, is fatal; 15 means one repeat, 14 reads the count, and
        // the run itself follows either way.
        repeat = 1;
        if (i == 14)
            repeat = packed_number();
        return packed_number();
    }
};

// Stores 16-bit words high byte first.
struct RasterWriter {
    unsigned char* raster;
    long next = 0;   // word index

    void store(unsigned word)
    {
        raster[2 * next] = static_cast<unsigned char>(word >> 8);
        raster[2 * next + 1] = static_cast<unsigned char>(word);
        ++next;
    }
};

[[noreturn]] void overshoot()
{
    fatal_error("! error while unpacking; more bits than required");
}

void unpack_bitmap(Decoder& in, RasterWriter& out, int w, int h)
{
    for (int row = 0; row < h; ++row) {
        // Input bits run on across rows with no padding, while each output row ends with a partly
        // filled word: w = 20 stores two words per row, the second holding 4 pixels.
        unsigned word = 0, weight = 0x8000;
        for (int column = 0; column < w; ++column) {
            if (in.bit())
                word += weight;
            weight >>= 1;
            if (weight == 0) {
                out.store(word);
                word = 0;
                weight = 0x8000;
            }
        }
        if (weight != 0x8000)
            out.store(word);
    }
}

void unpack_runs(Decoder& in, RasterWriter& out, int w, int h, bool black)
{
    // ones(weight) - ones(weight - n) sets the n bits just below those already filled: weight 16
    // and n = 3 add 0xE000.
    auto ones = [](int k) { return (1u << k) - 1; };   // 2^k - 1, the low k bits
    const long row_words = (w + 15) / 16;
    int64_t rows_left = h;
    int64_t hbit = w;    // pixels left in the row
    int weight = 16;     // bits left in the word
    unsigned word = 0;
    while (rows_left > 0) {
        int64_t count = in.packed_number();
        while (count != 0) {
            if (rows_left <= 0)
                overshoot();
            if (count < weight && count < hbit) {
                // The run ends inside the word and the row.
                int n = static_cast<int>(count);
                if (black)
                    word += ones(weight) - ones(weight - n);
                hbit -= n;
                weight -= n;
                count = 0;
            } else if (hbit <= count && hbit <= weight) {
                // The row ends inside the word: store it and its repeats.
                int n = static_cast<int>(hbit);
                if (black)
                    word += ones(weight) - ones(weight - n);
                out.store(word);
                // The repeated rows are copies of the row that was just stored, row_words words
                // each; repeats past the last row are an error.
                if (in.repeat + 1 > rows_left)
                    overshoot();
                for (int64_t copy = 0; copy < in.repeat; ++copy) {
                    std::memcpy(out.raster + 2 * out.next, out.raster + 2 * (out.next - row_words),
                                static_cast<size_t>(2 * row_words));
                    out.next += row_words;
                }
                rows_left -= in.repeat + 1;
                in.repeat = 0;
                word = 0;
                weight = 16;
                count -= hbit;
                hbit = w;
            } else {
                // The word is full.
                if (black)
                    word += ones(weight);
                out.store(word);
                word = 0;
                count -= weight;
                hbit -= weight;
                weight = 16;
            }
        }
        // The colours alternate, starting with the one that flag bit 8 gives; a zero count only
        // flips the colour.
        black = !black;
    }
    if (rows_left != 0 || hbit != w)
        overshoot();
}

} // namespace

long unpack_glyph(const unsigned char* packed, long packed_length, unsigned char* raster, int w, int h,
                  int flag)
{
    if (w <= 0 || h <= 0)
        return 0;
    Decoder in{packed, packed_length, flag >> 4};
    RasterWriter out{raster};
    if (in.dyn_f == bitmap_dyn_f)
        unpack_bitmap(in, out, w, h);
    else
        unpack_runs(in, out, w, h, flag & 8);
    // In the run form the cursor counts input bytes whose low nybble was read; in the bitmap form
    // it is the index of the byte that held the last bit.
    return in.cursor;
}
