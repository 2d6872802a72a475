// Reading picture files: bytes and little-endian numbers with the end of
// the file noticed, and what the decoders share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_io.h"
#include "specials/special_kit.h"

struct PictureInput {
    File* file;
    long size;            // bytes in the file
    bool ended = false;   // a read went past the end
};

// The file, positioned at its start, with its size measured.
PictureInput picture_input(File& file);

// The next byte, or -1 at the end of the file (which sets ended).
inline int picture_byte(PictureInput& in)
{
    int c = getc_unlocked(in.file->fp);
    if (c == EOF)
        in.ended = true;
    return c;
}

// n bytes into buffer; false (with ended set and the rest of the buffer
// zero) when the file ends first.
bool picture_read(PictureInput& in, unsigned char* buffer, size_t n);

// Positions the file; false when the position lies beyond its end.
bool picture_seek(PictureInput& in, long position);

// Little-endian numbers inside a header read whole.
inline uint32_t le16(const unsigned char* p)
{
    return p[0] | static_cast<uint32_t>(p[1]) << 8;
}

inline uint32_t le32(const unsigned char* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// What a decoder is asked for: the name to show and the wanted size in
// printer pixels (<= 0: the picture's own).
struct PictureRequest {
    const char* name;
    double wanted_width;
    double wanted_height;
};

// The three decoders; each gets the file positioned at its start and
// writes the picture, or reports why it cannot.
void decode_pcx(const SpecialContext& ctx, PictureInput& in, const PictureRequest& request);
void decode_msp(const SpecialContext& ctx, PictureInput& in, const PictureRequest& request);
void decode_bmp(const SpecialContext& ctx, PictureInput& in, const PictureRequest& request);
