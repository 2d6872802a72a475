/*
 * Type 1 encryption works with a 16-bit running key. Each byte is XORed with the key's high byte,
 * and the key then moves on by the cipher byte, in both directions, so that encrypting and
 * decrypting from the same key stay in step.
 */
#include "fonts/type1_cipher.h"

namespace {

// The key moves on by each cipher byte.
constexpr uint16_t c1 = 52845;
constexpr uint16_t c2 = 22719;

uint16_t next_key(uint16_t key, unsigned char cipher)
{
    return static_cast<uint16_t>((unsigned{cipher} + key) * c1 + c2);   // modulo 65536
}

} // namespace

std::string type1_decrypt(std::string_view cipher, uint16_t key)
{
    std::string plain(cipher.size(), '\0');
    for (size_t i = 0; i < cipher.size(); ++i) {
        const auto c = static_cast<unsigned char>(cipher[i]);
        // For eexec_key 55665 (0xD971), the first mask is 0xD9.
        plain[i] = static_cast<char>(c ^ (key >> 8));
        key = next_key(key, c);
    }
    return plain;
}

std::string type1_encrypt(std::string_view plain, uint16_t key)
{
    std::string cipher(plain.size(), '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
        const auto c = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (key >> 8));
        cipher[i] = static_cast<char>(c);
        key = next_key(key, c);
    }
    return cipher;
}
