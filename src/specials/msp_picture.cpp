// MSP pictures (Microsoft Paint): a 32-byte header, then either the rows
// as they are (version 1, key "DanM") or a table of the rows' lengths and
// the rows run-length encoded (version 2, key "LinS"). Bit 1 is white, as
// in the output.
#include <cstring>
#include <vector>

#include "specials/picture_input.h"
#include "specials/picture_output.h"

namespace {

constexpr long header_size = 32;
// Key, width, height and the fields after them that are read and not used.
constexpr size_t fields_size = 26;

// Row bytes go to the row while it has room: runs that overrun it are cut.
struct RowFill {
    OutputPicture& picture;
    long at = 0;
    void put(int byte)
    {
        if (at < picture.row_bytes)
            picture.row[static_cast<size_t>(at)] = static_cast<unsigned char>(byte);
        ++at;
    }
};

// One compressed row of n bytes: a byte t other than 0 is followed by t
// bytes taken as they are; 0 by a count and the byte to repeat. False
// when the file ends first.
bool decode_row(PictureInput& in, OutputPicture& picture, long n)
{
    RowFill fill{picture};
    while (n > 0) {
        int t = picture_byte(in);
        if (t < 0)
            return false;
        if (t != 0) {
            for (int i = 0; i < t; ++i) {
                int c = picture_byte(in);
                if (c < 0)
                    return false;
                fill.put(c);
            }
            n -= t + 1;
            continue;
        }
        int count = picture_byte(in);
        int value = picture_byte(in);
        if (value < 0)
            return false;
        for (int i = 0; i < count && fill.at < picture.row_bytes; ++i)
            fill.put(value);
        n -= 3;
    }
    return true;
}

// Version 1: the rows as they are. False when the file ends first.
bool copy_rows(PictureInput& in, OutputPicture& picture)
{
    while (picture.rows_written < picture.height) {
        if (!picture_read(in, picture.row.data(), picture.row.size()))
            return false;
        put_row(picture);
    }
    return true;
}

// Version 2: the table of row lengths, then the rows.
bool decode_rows(PictureInput& in, OutputPicture& picture)
{
    std::vector<unsigned char> table(static_cast<size_t>(2 * picture.height));
    if (!picture_read(in, table.data(), table.size()))
        return false;
    for (long y = 0; y < picture.height; ++y) {
        clear_row(picture);
        if (!decode_row(in, picture, le16(&table[static_cast<size_t>(2 * y)])))
            return false;
        put_row(picture);
    }
    return true;
}

} // namespace

void decode_msp(const SpecialContext& ctx, PictureInput& in, const PictureRequest& request)
{
    unsigned char head[fields_size];
    bool complete = picture_read(in, head, sizeof head);
    long width = le16(head + 4);
    long height = le16(head + 6);
    if (!complete || width == 0 || height == 0) {
        note_line("ky:graph: Unable to Read Valid MSP Header\n");
        return;
    }
    bool version_1 = std::memcmp(head, "DanM", 4) == 0;
    long row_bytes = (width + 7) / 8;
    if (!picture_size_allowed(ctx, request.name, width, height) ||
        !picture_data_fits(ctx, in, request.name, width, height, header_size + height * (version_1 ? row_bytes : 2)))
        return;
    OutputPicture picture = start_picture(ctx, request, PictureShape::msp, width, height);
    bool whole = picture_seek(in, header_size) && (version_1 ? copy_rows(in, picture) : decode_rows(in, picture));
    finish_picture(ctx, picture, !whole);
}
