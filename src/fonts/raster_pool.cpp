/*
 * Hands out byte ranges for glyph packets and virtual-font rasters from chunks of
 * raster_chunk_size. Large requests get a block of their own. take_raster and take_vf_raster share
 * the chunk cursor (next, left) in fonts.raster_pool. scratch_raster returns a single reused
 * buffer, zeroed up to the size asked for, so its earlier contents are lost on every call.
 */
#include "fonts/raster_pool.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "fonts/font_part.h"


namespace {

// A request that what is left of the current chunk cannot serve.
void trace_request(FontPart& fonts, long n)
{
    if (debugging(debug_memory))
        std::fprintf(stderr, "Allocating new raster memory (%ld req, %ld left)\n", n, fonts.raster_pool.left);
}

// The next n bytes of the current chunk, after starting a new chunk when
// fewer are left.
unsigned char* from_chunk(FontPart& fonts, long n)
{
    RasterPool& pool = fonts.raster_pool;
    if (pool.left < n) {
        // The rest of the old chunk is abandoned and never reused.
        pool.next = static_cast<unsigned char*>(allocate(raster_chunk_size));
        pool.left = raster_chunk_size;
    }
    unsigned char* bytes = pool.next;
    pool.next += n;
    pool.left -= n;
    return bytes;
}

} // namespace

unsigned char* take_raster(FontPart& fonts, long n)
{
    RasterPool& pool = fonts.raster_pool;
    // With compress_fonts, a large packet always gets its own block even when the chunk has room.
    // Without it, a large request that fits is taken from the chunk.
    if (pool.left < n || (n > raster_own_storage_limit && settings.compress_fonts)) {
        trace_request(fonts, n);
        // A large packet gets its own block and the current chunk stays.
        if (n > raster_own_storage_limit)
            return static_cast<unsigned char*>(allocate(n));
    }
    return from_chunk(fonts, n);
}

unsigned char* take_vf_raster(FontPart& fonts, long n)
{
    RasterPool& pool = fonts.raster_pool;
    if (pool.left < n) {
        trace_request(fonts, n);
        if (n > raster_own_storage_limit) {
            // Unlike take_raster, the current chunk is given up, so the next small request starts
            // a new one.
            pool.left = 0;
            if (n <= allocation_limit)
                return static_cast<unsigned char*>(allocate(n));
            // Above allocation_limit the block is made with new and owned by large_packets; a
            // failure ends the run.
            unsigned char* bytes = new (std::nothrow) unsigned char[static_cast<size_t>(n)];
            if (!bytes)
                fatal_error("! no memory");
            pool.large_packets.emplace_back(bytes);
            return bytes;
        }
    }
    return from_chunk(fonts, n);
}

unsigned char* scratch_raster(FontPart& fonts, long need)
{
    RasterPool& pool = fonts.raster_pool;
    if (need > pool.scratch_size || !pool.scratch) {
        // The buffer only grows. Example: if need exceeds the minimum and is 100000, the size
        // becomes 125000, leaving room for later, slightly larger requests.
        long size = need <= scratch_raster_minimum ? scratch_raster_minimum : need + need / 4;
        pool.scratch.reset(new (std::nothrow) unsigned char[size]);
        pool.scratch_size = pool.scratch ? size : 0;
        if (!pool.scratch)
            fatal_error("! no memory");
    }
    std::memset(pool.scratch.get(), 0, static_cast<size_t>(need));
    return pool.scratch.get();
}
