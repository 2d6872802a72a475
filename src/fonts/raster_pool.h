// Storage for glyph packets (PK, virtual-font and re-packed): cut from
// chunks of 8192 bytes so that the many small packets of a font are not
// allocated one by one; and the scratch raster into which a glyph is
// unpacked for re-packing or download.
#pragma once

#include <memory>
#include <vector>

struct FontPart;

constexpr long raster_chunk_size = 8192;
// With -Z every packet longer than this has storage of its own, so that
// the re-packer may replace it.
constexpr long raster_own_storage_limit = 240;
constexpr long scratch_raster_minimum = 8192;

struct RasterPool {
    unsigned char* next = nullptr;   // the next free byte of the current chunk
    long left = 0;                   // bytes left in the current chunk
    std::unique_ptr<unsigned char[]> scratch;
    long scratch_size = 0;
    // Virtual-character packets beyond the memory allocator's limit.
    std::vector<std::unique_ptr<unsigned char[]>> large_packets;
};


// n bytes (n >= 1) that live for the run: the next bytes of the current
// chunk, or storage of their own when the chunk has fewer left or, with -Z,
// when n is over 240; a request that fits a chunk but not what is left of
// it starts a new chunk.
unsigned char* take_raster(FontPart& fonts, long n);

// n bytes (n >= 1) for a virtual character's packet: the next bytes of the
// current chunk when it has n left; otherwise a new chunk for n up to 240,
// and for more, storage of its own, which also gives up the rest of the
// current chunk. That storage is not bound by the memory allocator's
// limit, so that every packet a VF file can hold (up to 65535 bytes with
// its length) is stored.
unsigned char* take_vf_raster(FontPart& fonts, long n);

// The scratch raster with its first need bytes cleared. It holds at least
// 8192 bytes and grows to 1.25 times a larger need; the memory allocator's
// limit does not apply to it, since one glyph may need more.
unsigned char* scratch_raster(FontPart& fonts, long need);
