// Numbers in the byte order of DVI, TFM and PK files: most significant
// byte first.
#pragma once

#include <cstdint>
#include <string>

// Appends the low `bytes` bytes of v.
inline void put_big_endian(std::string& to, uint32_t v, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        to += static_cast<char>((v >> shift) & 0xff);
}
