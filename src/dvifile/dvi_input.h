// The DVI file being read, the byte readers shared by every DVI and
// virtual-font consumer, and the values the preamble sets. A run holds its
// DviInput (run.dvi_input); every reader takes the input it reads.
//
// The file is read ahead into a buffer of our own: position it only through
// dvi_tell and dvi_seek, which account for the bytes already buffered.
// While packet_pos is set, every reader takes its bytes from a virtual
// character's packet instead of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_io.h"

// Where a walk over the pages stands. The section scan keeps one in the input;
// the glyph-marking pass keeps its own.
struct PageWalk {
    int first_seen = -1;        // occurrences of the -p page met (never reset)
    int last_seen = -1;         // occurrences of the -l page met (never reset)
    int page_count = 0;         // 1-based position in the file of the current page
    long bop_position = 0;      // file position just after the current page's bop byte
};

// Follows the buffered bytes: an opcode that no DVI file may use.
constexpr unsigned char dvi_buffer_end_mark = 255;

struct DviInput {
    FileHandle dvi_file;            // opened by the run; must be positionable

    // Read-ahead of the file: buffer_data[0] lies at file position buffer_start.
    // The byte at buffer_end is always dvi_buffer_end_mark, which is no
    // character, so a loop over the letters of a word stops there by itself.
    std::unique_ptr<unsigned char[]> buffer_data;
    const unsigned char* buffer_pos = nullptr;
    const unsigned char* buffer_end = nullptr;
    long buffer_start = 0;

    // The packet of the virtual character being executed, or none.
    const unsigned char* packet_pos = nullptr;
    const unsigned char* packet_end = nullptr;

    // Preamble values.
    int32_t num = 0;
    int32_t den = 0;
    int32_t mag = 0;                // the magnification in force (1000 = 1.0); 0 until the preamble is read
    double conv = 0;                // horizontal printer pixels per DVI unit
    double v_conv = 0;              // vertical printer pixels per DVI unit
    double alpha = 0;               // TFM units (fix_word × 2^-20 points) to DVI units
    int32_t font_size_tolerance = 0;   // DVI units within which two sizes are one font
    std::string preamble_comment;   // at most 255 characters
    bool marking_glyphs = false;       // the glyph-marking pass is reading: the comment is skipped

    int cur_page_number = 0;        // \count0 of the page whose bop was read last
    PageWalk walk;                  // the section scan's walk over the pages
};

constexpr int dvi_eop = 140;   // what a packet yields once it is exhausted

// Makes a file the DVI file, reading from its current position.
void attach_dvi_file(DviInput& in, FileHandle file);

// File position of the next byte the readers will take from the file.
long dvi_tell(const DviInput& in);
// Positions the file; false when it cannot be positioned.
bool dvi_seek(DviInput& in, long position);

// Refills the buffer and returns (consumes) its first byte; the end of the
// file is fatal. Only dvi_byte and dvi_skip_across call it.
int dvi_refill(DviInput& in);
[[noreturn]] void dvi_packet_overrun();

inline int dvi_byte(DviInput& in)
{
    if (in.packet_pos)
        return in.packet_pos < in.packet_end ? *in.packet_pos++ : dvi_eop;
    if (in.buffer_pos < in.buffer_end)
        return *in.buffer_pos++;
    return dvi_refill(in);
}

inline int dvi_signed_byte(DviInput& in)
{
    if (in.packet_pos && in.packet_pos >= in.packet_end)
        dvi_packet_overrun();
    return static_cast<int8_t>(dvi_byte(in));
}

inline int dvi_pair(DviInput& in)
{
    int high = dvi_byte(in);
    return high << 8 | dvi_byte(in);
}

inline int32_t dvi_trio(DviInput& in)
{
    int32_t high = dvi_pair(in);
    return high << 8 | dvi_byte(in);
}

inline int dvi_signed_pair(DviInput& in)
{
    int high = dvi_signed_byte(in);
    return high * 256 + dvi_byte(in);
}

inline int32_t dvi_signed_trio(DviInput& in)
{
    int32_t high = dvi_signed_pair(in);
    return high * 256 + dvi_byte(in);
}

inline int32_t dvi_signed_quad(DviInput& in)
{
    // Unsigned arithmetic: the sum wraps into the 32-bit signed value.
    uint32_t high = static_cast<uint32_t>(dvi_signed_pair(in));
    return static_cast<int32_t>(high * 65536u + static_cast<uint32_t>(dvi_pair(in)));
}

// dvi_skip beyond the buffered bytes, or in a packet.
void dvi_skip_across(DviInput& in, long n);

// Reads and drops n bytes; n of 0 or less reads nothing.
inline void dvi_skip(DviInput& in, long n)
{
    if (!in.packet_pos && n >= 0 && n <= in.buffer_end - in.buffer_pos)
        in.buffer_pos += n;
    else
        dvi_skip_across(in, n);
}

// Reads n bytes as dvi_byte would, one by one; bytes that lie in the
// buffer are copied at once.
void dvi_read_bytes(DviInput& in, char* to, long n);

// A big-endian value of 1 to 4 bytes: unsigned for 1 to 3 bytes, signed
// for 4 (the length of xxx4 and the number of fnt4).
int32_t dvi_length(DviInput& in, int bytes);

// A signed big-endian value of 1 to 4 bytes (movements).
inline int32_t dvi_signed_value(DviInput& in, int bytes)
{
    switch (bytes) {
    case 1:
        return dvi_signed_byte(in);
    case 2:
        return dvi_signed_pair(in);
    case 3:
        return dvi_signed_trio(in);
    default:
        return dvi_signed_quad(in);
    }
}
