// A set of the 256 character codes of a font, as a section records the
// characters it downloads: 16 words of 16 bits, code c being bit
// 15 - (c mod 16) of word c div 16 (the top bit of word 0 is code 0).
#pragma once

#include <cstdint>

struct CharSet {
    uint16_t words[16] = {};

    bool contains(int code) const { return (words[code >> 4] >> (15 - (code & 15))) & 1; }
    void add(int code) { words[code >> 4] |= static_cast<uint16_t>(0x8000u >> (code & 15)); }
};
