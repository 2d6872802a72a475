// A picture in the PostScript output: a one-bit image (bit 1 white, the
// leftmost pixel in the most significant bit, rows padded to whole bytes)
// drawn with the image operator from hexadecimal rows, in a figure frame
// scaled so that the picture covers its wanted size in printer pixels.
#pragma once

#include <vector>

#include "specials/picture_input.h"
#include "output/primitives.h"
#include "specials/special_kit.h"

// The largest picture written: rows of at most 65500 bytes (a PostScript
// string holds one row) and at most 32 MiB of picture data, that is about
// 64 MiB of output. Larger pictures are refused before anything is written.
constexpr long max_picture_row_bytes = 65500;
constexpr long max_picture_bytes = 32L << 20;

// How the rows are stored: top row first (PCX, MSP and top-down BMP
// files), or bottom row first (the usual BMP files). The header of each
// format has its own small differences of spelling.
enum class PictureShape { pcx, msp, bmp_bottom_up, bmp_top_down };

struct OutputPicture {
    OutputState* out;            // where the rows are written
    const char* name;
    long width;
    long height;
    long row_bytes;
    long rows_written = 0;
    std::vector<unsigned char> row;
};

// Whether a picture of this size may be written; reports the refusal
// ("ky:graph: %s: a picture of %ld x %ld pixels is too large; ignored").
// Both sizes must be at least 1.
bool picture_size_allowed(const SpecialContext& ctx, const char* name, long width, long height);

// Whether the file holds at least `needed` bytes, the least that a picture
// of this size takes in its format; reports the refusal otherwise, so that
// a header that lies about the size is caught before anything is written.
bool picture_data_fits(const SpecialContext& ctx, const PictureInput& in, const char* name, long width, long height, long needed);

// The frame (begin_graph) and the image header; the rows follow.
OutputPicture start_picture(const SpecialContext& ctx, const PictureRequest& request, PictureShape shape, long width, long height);

// Sets every bit of the row (white).
void clear_row(OutputPicture& picture);

inline void set_black(OutputPicture& picture, long x)
{
    picture.row[x >> 3] &= static_cast<unsigned char>(~(0x80 >> (x & 7)));
}

// Writes the row as a line of hexadecimal digits.
void put_row(OutputPicture& picture);

// Writes the row count times (none for a count below 1), as that many
// put_row calls would.
void put_rows(OutputPicture& picture, long count);

// Completes the picture with white rows, so that the image operator always
// gets all its data, and closes the frame (end_graph). cut_short says that
// the file ended before the picture did, which is reported.
void finish_picture(const SpecialContext& ctx, OutputPicture& picture, bool cut_short);

// Writes a note straight to the error stream, on a line of its own when a
// progress line is pending.
void note_line(const char* text);

// The frame around every picture, as the decoders write it.
void begin_graph(const SpecialContext& ctx, const char* name, long width, long height, double wanted_width, double wanted_height);
void end_graph(const SpecialContext& ctx);
