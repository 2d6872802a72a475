/*
 * Re-packs a glyph for compressed download: repack_glyph unpacks the PK packet into a scratch
 * raster, repack_rows marks each row's bytes against the row above, and RowEncoder turns the
 * changed stretches into commands. Every byte goes through emit into repack_state's output buffer,
 * which is reused by every glyph; out_length is reset per glyph. Rows equal to the one above are
 * held as a pending count and flushed as repeat commands. Finally the result is copied into the
 * packet's old storage or into new storage, and its stream length is filled in.
 */
#include "fonts/glyph_repack.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "fonts/glyph_packet.h"
#include "fonts/glyph_unpack.h"
#include "fonts/raster_pool.h"
#include "fonts/font_part.h"


namespace {

constexpr long first_out_capacity = 2020;

// Change marks of a row position.
enum Mark : unsigned char {
    mark_changed = 1,
    mark_left_shift = 2,    // the byte is the left shift of the one above
    mark_right_shift = 4,
    mark_ones = 8,          // the byte is 255
    mark_zero = 16,         // the byte is 0
    mark_row_end = 32,
};
constexpr unsigned char mark_shifts = mark_left_shift | mark_right_shift;
constexpr unsigned char mark_kinds = mark_shifts | mark_ones | mark_zero;

// First command bytes of the ops (op × 18).
enum Op : unsigned char {
    op_byte = 0,
    op_bytes = 36,
    op_left = 72,
    op_right = 108,
    op_skip = 144,
    op_repeat_rows = 162,
    op_ones = 180,
    op_zeros = 198,
    op_two_bytes = 216,
    op_row_end = 252,
};
constexpr int op_span = 18;           // largest p + 1
constexpr int row_ending = op_span;   // added to an op 0, 2, 4, 6 or 12 byte to end the row

unsigned char left_shift(unsigned char x)
{
    return x == 0 ? 1 : x == 255 ? 254 : static_cast<unsigned char>((2 * x) % 256 + x % 2);
}

unsigned char right_shift(unsigned char x)
{
    return x == 0 ? 128 : x == 255 ? 127 : static_cast<unsigned char>(x / 2 + (x & 128));
}

void emit(FontPart& fonts, unsigned char byte)
{
    RepackState& r = fonts.repack_state;
    if (r.out_length == r.out_capacity) {
        // The buffer lives for the run; its limit is the allocator's.
        long capacity = r.out_capacity ? 2 * r.out_capacity : first_out_capacity;
        auto* bigger = static_cast<unsigned char*>(allocate(capacity));
        if (r.out_length)
            std::memcpy(bigger, r.out, static_cast<size_t>(r.out_length));
        r.out = bigger;
        r.out_capacity = capacity;
    }
    r.out[r.out_length++] = byte;
}

void emit(FontPart& fonts, const unsigned char* bytes, long n)
{
    for (long i = 0; i < n; ++i)
        emit(fonts, bytes[i]);
}

// Rows equal to the row above, at most 18 to a command.
void flush_repeats(FontPart& fonts, long& pending)
{
    // Pending 20 gives 179 for 18 rows, then 163 for 2; pending 18 gives one 179.
    for (; pending > op_span; pending -= op_span)
        emit(fonts, op_repeat_rows + op_span - 1);
    if (pending > 0)
        emit(fonts, static_cast<unsigned char>(op_repeat_rows - 1 + pending));
    pending = 0;
}

// Marks every byte of cur against prev (none: zeros); true when any changed.
bool mark_row(const unsigned char* prev, const unsigned char* cur, long nb, unsigned char* marks)
{
    bool changed = false;
    for (long k = 0; k < nb; ++k) {
        unsigned char above = prev ? prev[k] : 0, x = cur[k];
        unsigned char m = 0;
        // Change and shift marks are set only where the byte differs from the one above, but the 0
        // and 255 marks are set on every byte.
        if (x != above) {
            changed = true;
            m = mark_changed;
            if (x == right_shift(above))
                m |= mark_right_shift;
            else if (x == left_shift(above))
                m |= mark_left_shift;
        }
        if (x == 0)
            m |= mark_zero;
        else if (x == 255)
            m |= mark_ones;
        marks[k] = m;
    }
    // The end mark has no change or kind bit, so every scan of this row stops there.
    marks[nb] = mark_row_end;
    return changed;
}

// Where the changes from position k on stop: before the first unchanged
// byte or before a run of two or more zero or 255 bytes (whose length then
// is run); literal becomes true when a byte there can only be sent as it is.
struct Stretch {
    long end;
    long run = 0;
    bool zero_run = false;
};

Stretch scan_changes(const unsigned char* marks, long k, bool& literal)
{
    for (long j = k;; ++j) {
        // The stopping position is tested before the stop, so ending at the row end mark, or at an
        // unchanged byte other than 0 and 255, also sets literal.
        if (!(marks[j] & mark_kinds))
            literal = true;
        if (!(marks[j] & mark_changed))
            return {j};
        for (unsigned char kind : {mark_zero, mark_ones}) {
            // A run starts where this byte and the next are of the same kind and goes on over
            // further bytes of that kind, changed or not, up to the end mark at the latest.
            if (marks[j] & marks[j + 1] & kind) {
                long run = 0;
                while (marks[j + run] & kind)
                    ++run;
                return {j, run, kind == mark_zero};
            }
        }
    }
}

struct RowEncoder {
    FontPart& fonts;
    const unsigned char* cur;
    const unsigned char* marks;
    long e = 0;         // the decoder's cursor
    long k = 0;         // the next position to look at
    long last = -1;     // the last command that can take the end of the row

    // Moves the cursor so that an op with p = k - e reaches k.
    void reach_for_op()
    {
        // Ops carry p of at most 17, so a gap of exactly 18 is bridged by byte 161, a skip of 18,
        // leaving p = 0.
        if (e + op_span == k) {
            emit(fonts, op_skip + op_span - 1);
            e = k;
        }
    }

    void skip_to_k()
    {
        if (k > e) {
            emit(fonts, static_cast<unsigned char>(op_skip - 1 + (k - e)));
            e = k;
        }
    }

    void literal_bytes(long end)
    {
        long n = end - k;
        // Three or more bytes go with op 2, 18 at a time: 40 bytes give 53 with 18 bytes, 53 with
        // 18 more, then 39 with the last 4. One or two bytes use op 0 or op 12, with the offset
        // folded into p.
        if (n > 2) {
            skip_to_k();
            for (; n > op_span; n -= op_span, k += op_span, e += op_span) {
                emit(fonts, op_bytes + op_span - 1);
                emit(fonts, cur + k, op_span);
            }
            last = fonts.repack_state.out_length;
            emit(fonts, static_cast<unsigned char>(op_bytes - 1 + n));
            emit(fonts, cur + k, n);
        } else {
            reach_for_op();
            last = fonts.repack_state.out_length;
            emit(fonts, static_cast<unsigned char>((n == 1 ? op_byte : op_two_bytes) + (k - e)));
            emit(fonts, cur + k, n);
        }
        k = end;
        e = end;
    }

    void changed_bytes(long end)
    {
        for (; k < end; e = ++k) {
            unsigned char m = marks[k];
            if (m & mark_shifts) {
                reach_for_op();
                last = fonts.repack_state.out_length;
                emit(fonts, static_cast<unsigned char>(((m & mark_left_shift) ? op_left : op_right) + (k - e)));
            } else if (m & (mark_zero | mark_ones)) {
                emit(fonts, (m & mark_zero) ? op_zeros : op_ones);
                // Adding 18 to an op 10 or 11 byte would change the op, so last is cleared and the
                // row needs an explicit 252.
                last = -1;
            } else {
                // A non-literal stretch should hold only shift, 0 or 255 bytes; any other byte
                // here stops the run.
                fatal_error("! bug");
            }
        }
    }

    void run_of(long run, bool zero)
    {
        skip_to_k();
        k += run;
        const unsigned char op = zero ? op_zeros : op_ones;
        // Twenty zeros give 215 for 18 bytes, then 199 for 2.
        for (; run > op_span; run -= op_span, e += op_span)
            emit(fonts, op + op_span - 1);
        last = -1;
        emit(fonts, static_cast<unsigned char>(op - 1 + run));
        e += run;
    }

    void encode(long nb)
    {
        while (k < nb) {
            if (!(marks[k] & mark_changed)) {
                ++k;
                continue;
            }
            // Ops 10 and 11 act at the cursor with no offset, so a 0 or 255 byte can open a
            // non-literal stretch only when the cursor is already at k; a shift op can carry an
            // offset.
            bool literal = !(marks[k] & (e == k ? mark_kinds : mark_shifts));
            Stretch s = scan_changes(marks, k, literal);
            // Gaps over 18 are closed with skips of 18 first: a gap of 40 emits two 161 bytes and
            // leaves p = 4.
            for (; k - e > op_span; e += op_span)
                emit(fonts, op_skip + op_span - 1);
            if (s.end > k) {
                if (literal)
                    literal_bytes(s.end);
                else
                    changed_bytes(s.end);
            }
            if (s.run)
                run_of(s.run, s.zero_run);
        }
        // Adding 18 turns op 0, 2, 4, 6 or 12 into its row-ending partner; last is only set on
        // such op bytes and is cleared after ops 10 and 11. Unchanged bytes at the row's end need
        // no command.
        if (last >= 0)
            fonts.repack_state.out[last] = static_cast<unsigned char>(fonts.repack_state.out[last] + row_ending);
        else
            emit(fonts, op_row_end);
        if (k != nb)
            fatal_error("! internal inconsistency in repack");
    }
};

void put_length(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

} // namespace

void repack_rows(FontPart& fonts, const unsigned char* raster, int w, int h, long stride)
{
    const long nb = (w + 7) / 8;
    std::vector<unsigned char>& marks = fonts.repack_state.marks;
    if (static_cast<long>(marks.size()) < nb + 1)
        marks.resize(static_cast<size_t>(nb + 30));
    const unsigned char* prev = nullptr;
    long pending = 0;
    for (int row = 0; row < h; ++row) {
        const unsigned char* cur = raster + row * stride;
        // The first row is compared with zeros, so a blank first row only raises the pending
        // count.
        if (mark_row(prev, cur, nb, marks.data())) {
            flush_repeats(fonts, pending);
            RowEncoder{fonts, cur, marks.data()}.encode(nb);
        } else {
            ++pending;
        }
        prev = cur;
    }
    flush_repeats(fonts, pending);
}

void repack_glyph(FontPart& fonts, CharDesc& c)
{
    if (!c.packet)
        fatal_error("! no raster?");
    RepackState& r = fonts.repack_state;
    const GlyphHeader g = glyph_header(c.packet);
    const long f = g.size;
    r.out_length = 0;
    // Four zero bytes hold the place of the stream length, which put_length fills in at the end.
    emit(fonts, c.packet, f);
    for (int i = 0; i < 4; ++i)
        emit(fonts, 0);

    const long s = (c.flags & char_big) ? 0 : 5;
    // Unpacked rows are padded to 16-bit words while repack_rows reads only (w + 7) / 8 bytes of
    // each: w = 5 gives a stride of 2 and 1 byte read.
    const long stride = 2 * ((g.width + 15) / 16);
    const long raster_bytes = g.height * stride;
    unsigned char* raster = scratch_raster(fonts, (raster_bytes > 0 ? raster_bytes : 2) + s);
    const long v = unpack_glyph(c.packet + f, static_cast<long>(c.packet_length) - f, raster, g.width, g.height,
                                c.packet[0]);
    repack_rows(fonts, raster, g.width, g.height, stride);
    for (long i = 0; i < s; ++i)
        emit(fonts, 0);

    const long total = r.out_length;
    if (debugging(debug_compression))
        std::fprintf(stderr, "PK %ld bytes, unpacked %ld, compressed %ld\n", v,
                     long{g.height} * ((g.width + 7) / 8), total - f - 4);
    unsigned char* place = c.packet;
    // v is how far unpacking read into the PK data, so the new form overwrites the old packet only
    // when it fits in the header plus those bytes.
    if (v + f < total) {
        place = total <= raster_own_storage_limit ? take_raster(fonts, total) : static_cast<unsigned char*>(allocate(total));
        // -Z gives such a packet storage of its own (the raster pool).
        if (v + f > raster_own_storage_limit && settings.compress_fonts)
            release(c.packet);
    }
    std::memcpy(place, r.out, static_cast<size_t>(total));
    // The stored length is the stream alone: f = 5, a 30-byte stream and s = 5 give a total of 44
    // and 44 - 5 - 4 - 5 = 30.
    put_length(place + f, static_cast<uint32_t>(total - f - 4 - s));
    c.packet = place;
    c.packet_length = static_cast<uint32_t>(total);
    c.flags |= char_repacked;
}
