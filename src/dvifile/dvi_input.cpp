#include "dvifile/dvi_input.h"

#include <cstring>

#include "base/diagnostics.h"

namespace {

// Large enough that sequential reading costs one system call per block,
// small enough that re-reading a section from a stored position is cheap.
constexpr size_t buffer_size = 16384;

void drop_buffer(DviInput& in)
{
    in.buffer_pos = nullptr;
    in.buffer_end = nullptr;
}

[[noreturn]] void unexpected_eof()
{
    fatal_error("! unexpected eof on DVI file");
}

} // namespace

void attach_dvi_file(DviInput& in, FileHandle file)
{
    in.dvi_file = std::move(file);
    drop_buffer(in);
}

long dvi_tell(const DviInput& in)
{
    if (in.buffer_end)
        return in.buffer_start + (in.buffer_pos - in.buffer_data.get());
    return in.dvi_file ? file_tell(*in.dvi_file) : 0;
}

bool dvi_seek(DviInput& in, long position)
{
    if (in.buffer_end && position >= in.buffer_start &&
        position <= in.buffer_start + (in.buffer_end - in.buffer_data.get())) {
        in.buffer_pos = in.buffer_data.get() + (position - in.buffer_start);
        return true;
    }
    drop_buffer(in);
    return in.dvi_file && file_seek(*in.dvi_file, position);
}

int dvi_refill(DviInput& in)
{
    if (!in.dvi_file)
        unexpected_eof();
    if (!in.buffer_data)
        in.buffer_data = std::make_unique<unsigned char[]>(buffer_size + 1);
    // The buffer is exhausted, so the stream stands exactly where the
    // readers do (also after an outside seek on a freshly attached file).
    in.buffer_start = file_tell(*in.dvi_file);
    size_t got = file_read(in.buffer_data.get(), buffer_size, *in.dvi_file);
    if (got == 0) {
        drop_buffer(in);
        unexpected_eof();
    }
    in.buffer_data[got] = dvi_buffer_end_mark;
    in.buffer_pos = in.buffer_data.get();
    in.buffer_end = in.buffer_pos + got;
    return *in.buffer_pos++;
}

void dvi_packet_overrun()
{
    fatal_error("! unexpected end of virtual packet");
}

void dvi_skip_across(DviInput& in, long n)
{
    if (n <= 0)
        return;
    if (in.packet_pos) {
        // Bytes past the end of a packet read as eop: nothing to fail on.
        long left = in.packet_end - in.packet_pos;
        in.packet_pos += n < left ? n : (left > 0 ? left : 0);
        return;
    }
    for (;;) {
        long buffered = in.buffer_end - in.buffer_pos;
        if (n <= buffered) {
            in.buffer_pos += n;
            return;
        }
        n -= buffered + 1;
        in.buffer_pos = in.buffer_end;
        dvi_refill(in);
    }
}

void dvi_read_bytes(DviInput& in, char* to, long n)
{
    if (!in.packet_pos && n > 0 && n <= in.buffer_end - in.buffer_pos) {
        std::memcpy(to, in.buffer_pos, static_cast<size_t>(n));
        in.buffer_pos += n;
        return;
    }
    for (long i = 0; i < n; ++i)
        to[i] = static_cast<char>(dvi_byte(in));
}

int32_t dvi_length(DviInput& in, int bytes)
{
    uint32_t value = static_cast<uint32_t>(dvi_byte(in));
    for (int i = 1; i < bytes; ++i)
        value = value * 256u + static_cast<uint32_t>(dvi_byte(in));
    return static_cast<int32_t>(value);
}
