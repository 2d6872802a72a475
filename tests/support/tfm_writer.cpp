/*
 * Builds the TFM bytes field by field. character grows the code range bc..ec and appends a width.
 * extent appends a height and a depth for a code already in range. bytes then writes the length
 * header, the header words, char_info and the width, height, depth, italic and parameter tables,
 * and cuts the result at cut_at.
 */
#include "support/tfm_writer.h"

#include "support/big_endian.h"

TfmWriter& TfmWriter::character(int code, int32_t width)
{
    // A range with bc above ec is empty, as it is by default (1..0), so the first character sets
    // both bounds to its own code.
    if (bc > ec) {
        bc = ec = code;
        char_info.assign(1, {0, 0, 0, 0});
    }
    while (code < bc) {
        char_info.insert(char_info.begin(), {0, 0, 0, 0});
        --bc;
    }
    // Codes in the gap get all-zero char_info. For example, giving 65 and then 67 leaves 66 zero,
    // with widths {0, w65, w67}.
    while (code > ec) {
        char_info.push_back({0, 0, 0, 0});
        ++ec;
    }
    // A repeated code appends a new width and points to it, and the old width stays in the table.
    widths.push_back(width);
    // Width index, and height/depth index 1 (a height of its own) so that
    // the char_info is not all zero even for width index 0.
    char_info[code - bc] = {static_cast<uint8_t>(widths.size() - 1), 0x10, 0, 0};
    return *this;
}

TfmWriter& TfmWriter::extent(int code, int32_t height, int32_t depth)
{
    heights.push_back(height);
    depths.push_back(depth);
    auto& info = char_info.at(code - bc);
    // Each call appends a height and a depth, so the first call yields height index 2 and depth
    // index 1, which is byte 0x21. Each index has 4 bits.
    info[1] = static_cast<uint8_t>((heights.size() - 1) << 4 | (depths.size() - 1));
    return *this;
}

TfmWriter& TfmWriter::info(int code, std::array<uint8_t, 4> bytes)
{
    char_info.at(code - bc) = bytes;
    return *this;
}

std::string TfmWriter::bytes() const
{
    // The heights, the depths, one italic entry and the parameters.
    const int nh = static_cast<int>(heights.size()), nd = static_cast<int>(depths.size());
    const int ni = 1, nl = 0, nk = 0, ne = 0, np = static_cast<int>(params.size());
    int written_nw = nw >= 0 ? nw : static_cast<int>(widths.size());
    // The word count always uses the real table sizes, even when nw overrides the written width
    // count. For example, one character and no parameters give 6+2+1+2+2+1+1 = 15 words, which is
    // 60 bytes.
    int words = 6 + lh + static_cast<int>(char_info.size()) + static_cast<int>(widths.size()) + nh + nd + ni + np;
    std::string out;
    for (int v : {words, lh, bc, ec, written_nw, nh, nd, ni, nl, nk, ne, np})
        put_big_endian(out, static_cast<uint32_t>(v), 2);
    put_big_endian(out, checksum, 4);
    put_big_endian(out, static_cast<uint32_t>(design_size), 4);
    // The checksum and the design size fill the first two header words, and any further words are
    // written as zeros.
    for (int i = 2; i < lh; ++i)
        put_big_endian(out, 0, 4);
    for (const auto& info : char_info)
        for (uint8_t b : info)
            out += static_cast<char>(b);
    for (int32_t width : widths)
        put_big_endian(out, static_cast<uint32_t>(width), 4);
    for (int32_t v : heights)
        put_big_endian(out, static_cast<uint32_t>(v), 4);
    for (int32_t v : depths)
        put_big_endian(out, static_cast<uint32_t>(v), 4);
    put_big_endian(out, 0, 4);   // the italic correction
    for (int32_t v : params)
        put_big_endian(out, static_cast<uint32_t>(v), 4);
    if (cut_at < out.size())
        out.resize(cut_at);
    return out;
}
