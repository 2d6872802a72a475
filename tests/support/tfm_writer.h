// Writes TFM files for tests: a real layout (header, char_info, width,
// height, depth and italic tables) with fields that can be set to anything,
// malformed values included.
//
//   TfmWriter tfm;
//   tfm.checksum = 0x1234;
//   tfm.character('A', fix_word(0.5)).character('B', fix_word(0.25));
//   dir.write("f.tfm", tfm.bytes());
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A fix_word: 20 fraction bits.
constexpr int32_t fix_word(double value)
{
    return static_cast<int32_t>(value * 1048576.0 + (value < 0 ? -0.5 : 0.5));
}

struct TfmWriter {
    uint32_t checksum = 0;
    int32_t design_size = 10 << 20;   // fix_word, in points
    int lh = 2;                        // header words; those after the first two are zero
    int bc = 1;                        // first and last code as written; character()
    int ec = 0;                        // widens them
    std::vector<int32_t> widths{0};    // fix_words; width 0 is 0 by convention
    // Heights and depths (fix_words); entry 0 is 0 by convention. Every
    // character() gets height 1 and depth 0 unless extent() says otherwise.
    std::vector<int32_t> heights{0, fix_word(0.7)};
    std::vector<int32_t> depths{0};
    std::vector<int32_t> params;       // the first one is the slant
    // One entry per code bc..ec: width index and the height/depth, italic
    // and tag bytes.
    std::vector<std::array<uint8_t, 4>> char_info;
    int nw = -1;                       // written count; -1: widths.size()
    size_t cut_at = std::string::npos; // the file ends here, to make it short

    // Gives a code a width of its own (extending bc..ec with all-zero
    // char_info for the codes in between).
    TfmWriter& character(int code, int32_t width);
    // Gives a code already in bc..ec a height and a depth of its own
    // (at most 15 of each in all).
    TfmWriter& extent(int code, int32_t height, int32_t depth);
    // Sets the raw char_info of a code already in bc..ec.
    TfmWriter& info(int code, std::array<uint8_t, 4> bytes);

    std::string bytes() const;
};
