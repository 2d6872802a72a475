/*
 * Writes decoded pictures as PostScript images. A decoder first checks the size with
 * picture_size_allowed and picture_data_fits. start_picture then writes the frame and image header
 * and sizes the row buffer. For each row the decoder calls clear_row, set_black for dark pixels,
 * and put_row, which counts rows_written. finish_picture pads the rest with white rows and closes
 * the frame, so the image operator always reads height rows.
 */
#include "specials/picture_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "output/primitives.h"
#include "specials/special_kit.h"
#include "output/output_part.h"

namespace {

void image_header(OutputState& o, PictureShape shape, long width, long height, long row_bytes)
{
    cmd_out(o, shape == PictureShape::pcx ? "/picstr " : "/picstr");
    num_out(o, row_bytes);
    cmd_out(o, "string def");
    num_out(o, width);
    num_out(o, height);
    num_out(o, 1);
    if (shape == PictureShape::pcx)
        new_line(o);
    // The matrix maps the unit square onto the picture: top row first, or
    // for the usual BMP files bottom row first, turned upright.
    bool bottom_up = shape == PictureShape::bmp_bottom_up;
    cmd_out(o, "[");
    // For example, 100 x 50 top down gives [100 0 0 -50 0 0], and bottom up gives [100 0 0 50 0
    // 50].
    for (long n : {width, 0L, 0L, bottom_up ? height : -height, 0L, bottom_up ? height : 0L})
        num_out(o, n);
    cmd_out(o, "]");
    line_cmd_out(o, "{currentfile picstr readhexstring pop} image");
}

} // namespace

void note_line(const char* text)
{
    // A progress line left unfinished is ended first, and the column is reset so the next note
    // does not add another break.
    if (diagnostics.progress_column > 0)
        std::fputc('\n', stderr);
    diagnostics.progress_column = 0;
    std::fputs(text, stderr);
}

bool picture_size_allowed(const SpecialContext& ctx, const char* name, long width, long height)
{
    long row_bytes = (width + 7) / 8;
    // Dividing instead of multiplying keeps the test from overflowing. For example, width 800
    // gives 100 row bytes and allows at most 335544 rows. A width below 1 would give 0 row bytes
    // and divide by zero.
    if (row_bytes <= max_picture_row_bytes && height <= max_picture_bytes / row_bytes)
        return true;
    special_error(ctx, format_text("ky:graph: %s: a picture of %ld x %ld pixels is too large; ignored", name, width,
                              height).c_str());
    return false;
}

bool picture_data_fits(const SpecialContext& ctx, const PictureInput& in, const char* name, long width, long height, long needed)
{
    if (needed <= in.size)
        return true;
    special_error(ctx, format_text("ky:graph: %s: the file is too short for a picture of %ld x %ld pixels; ignored", name,
                              width, height).c_str());
    return false;
}

void begin_graph(const SpecialContext& ctx, const char* name, long width, long height, double wanted_width, double wanted_height)
{
    if (!ctx.settings.quiet) {
        progress_break(static_cast<int>(std::strlen(name)));
        progress_write("<");
        progress_write(name);
        std::fflush(stderr);
    }
    sync_position(ctx.output.output_state, ctx.output.positions);
    line_cmd_out(ctx.output.output_state, "@beginspecial @setspecial");
    // One token, so that a long name stays on the comment's line.
    if (!ctx.settings.no_comments) {
        cmd_out(ctx.output.output_state, ("%%BeginDocument: ky:graph " + std::string(name)).c_str());
        new_line(ctx.output.output_state);
    }
    // A wanted size of 0 or less takes the picture's own pixel count.
    float w = wanted_width > 0 ? static_cast<float>(wanted_width) : static_cast<float>(width);
    float h = wanted_height > 0 ? static_cast<float>(wanted_height) : static_cast<float>(height);
    // Converts printer pixels to big points: 600 pixels at 300 dpi give 144, so the unit-square
    // image is scaled to two inches.
    float_out(ctx.output.output_state, 72 * w / ctx.settings.h_dpi);
    float_out(ctx.output.output_state, h * 72 / ctx.settings.v_dpi);
    new_line(ctx.output.output_state);
    cmd_out(ctx.output.output_state, "scale");
    if (debugging(debug_specials)) {
        std::fprintf(stderr, "\nky:graph: %s width  %ld pixels scaled to %.1f pixels\n", name, width, w);
        std::fprintf(stderr, "ky:graph: %s height %ld pixels scaled to %.1f pixels\n", name, height, h);
    }
}

void end_graph(const SpecialContext& ctx)
{
    if (!ctx.settings.no_comments) {
        out_text(ctx.output.output_state, "\n%%EndDocument\n");
        // The text ends with a line break, so the line position is set back to its start.
        ctx.output.output_state.line_pos = 0;
    }
    line_cmd_out(ctx.output.output_state, "@endspecial");
    if (!ctx.settings.quiet) {
        progress_write(">");
        std::fflush(stderr);
    }
}

OutputPicture start_picture(const SpecialContext& ctx, const PictureRequest& request, PictureShape shape, long width, long height)
{
    // For example, width 10 gives 2 row bytes, of which the last 6 bits are padding.
    OutputPicture picture{&ctx.output.output_state, request.name, width, height, (width + 7) / 8, 0, {}};
    picture.row.resize(static_cast<size_t>(picture.row_bytes));
    begin_graph(ctx, request.name, width, height, request.wanted_width, request.wanted_height);
    image_header(ctx.output.output_state, shape, width, height, picture.row_bytes);
    return picture;
}

void clear_row(OutputPicture& picture)
{
    // The padding bits are set too, so they print white.
    std::memset(picture.row.data(), 0xFF, picture.row.size());
}

void put_row(OutputPicture& picture)
{
    // Each row starts on a new line; finish_picture uses rows_written to know how many rows
    // remain.
    new_line(*picture.out);
    hex_out(*picture.out, picture.row.data(), picture.row_bytes);
    ++picture.rows_written;
}

void put_rows(OutputPicture& picture, long count)
{
    if (count <= 0)
        return;
    put_row(picture);
    if (--count == 0)
        return;
    // After a row every further copy is the same text: a line break, then
    // the digits in lines of 72 (from the first column the data fills each
    // line). Made once and written in blocks of copies: a file of a few
    // bytes may declare millions of rows.
    std::string row = "\n";
    for (long i = 0; i < picture.row_bytes; ++i) {
        if (i && i % (output_line_length / 2) == 0)
            row += '\n';
        row += hex_digits[picture.row[static_cast<size_t>(i)] >> 4];
        row += hex_digits[picture.row[static_cast<size_t>(i)] & 15];
    }
    // The number of copies per block keeps a block near a quarter of output_buffer_size; a row
    // longer than that still goes out as one copy.
    const long per_block = std::max(1L, static_cast<long>(output_buffer_size / 4 / row.size()));
    std::string block;
    for (long i = 0; i < std::min(per_block, count); ++i)
        block += row;
    // The last pass writes a prefix of the block: count 250 with 100 per block writes 100, 100,
    // then 50.
    for (long left = count; left > 0; left -= per_block) {
        const long copies = std::min(per_block, left);
        out_bytes(*picture.out, block.data(), static_cast<size_t>(copies) * row.size());
    }
    // The first row was already counted by put_row, and count was decremented after it.
    picture.rows_written += count;
}

void finish_picture(const SpecialContext& ctx, OutputPicture& picture, bool cut_short)
{
    // A cleared row makes every missing row white; for a complete picture the count is 0 and
    // nothing is written.
    clear_row(picture);
    put_rows(picture, picture.height - picture.rows_written);
    if (cut_short)
        special_error(ctx, format_text("ky:graph: %s: the picture data ends early; the rest is left white", picture.name)
                          .c_str());
    end_graph(ctx);
}
