/*
 * Reads picture files for the decoders. The size is measured once, a short read comes back
 * zero-filled with ended set, and a seek past that size fails.
 */
#include "specials/picture_input.h"

#include <cstring>

PictureInput picture_input(File& file)
{
    PictureInput in{&file, 0};
    if (std::fseek(file.fp, 0, SEEK_END) == 0)
        in.size = std::ftell(file.fp);
    // A failed tell leaves the size at 0.
    if (in.size < 0)
        in.size = 0;
    file_seek(file, 0);
    return in;
}

bool picture_read(PictureInput& in, unsigned char* buffer, size_t n)
{
    size_t got = file_read(buffer, n, *in.file);
    if (got == n)
        return true;
    std::memset(buffer + got, 0, n - got);
    in.ended = true;
    return false;
}

bool picture_seek(PictureInput& in, long position)
{
    return position >= 0 && position <= in.size && file_seek(*in.file, position);
}
