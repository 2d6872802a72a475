// Reading the binary font files (TFM, PK): big-endian numbers, and the one
// fatal form of their format errors, "! Bad <kind> file <name>: <reason>".
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_io.h"

struct FontFileReader {
    File& file;
    const char* kind;          // "TFM" or "PK"
    const std::string& name;   // the file as the messages name it

    [[noreturn]] void refuse(const char* reason) const;

    int byte()
    {
        int c = file_getc(file);
        if (c == EOF)
            refuse("unexpected eof");
        return c;
    }

    // n big-endian bytes.
    uint32_t number(int n)
    {
        uint32_t value = 0;
        while (n-- > 0)
            value = value << 8 | static_cast<uint32_t>(byte());
        return value;
    }

    int32_t quad() { return static_cast<int32_t>(number(4)); }

    void read(unsigned char* to, long n);

    // Passes n bytes; a count of 0 or less passes nothing.
    void skip(int64_t n);
};
