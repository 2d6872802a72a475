// The cipher of Type 1 font programs: the eexec part of a font and each of
// its charstrings are encrypted with the same running-key scheme, started
// from a different key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t eexec_key = 55665;
constexpr uint16_t charstring_key = 4330;

// The plain bytes of cipher bytes encrypted from the key.
std::string type1_decrypt(std::string_view cipher, uint16_t key);

// The cipher bytes of plain bytes, from the key: type1_decrypt undoes it.
std::string type1_encrypt(std::string_view plain, uint16_t key);
