/*
 * Hands out zero-filled blocks owned by storage.memory_state.blocks, which frees them only through
 * release or release_all_memory; allocate adds each size to total_allocated.
 */
#include "base/memory.h"

#include <cstdio>
#include <utility>

#include "base/diagnostics.h"
#include "base/settings.h"

Storage storage;
void* allocate(long size)
{
    if (size > allocation_limit)
        fatal_error("! can't allocate more than 64K!");
    // Zero or negative requests still get one byte of their own.
    if (size <= 0)
        size = 1;
    storage.memory_state.total_allocated += size;
    if (debugging(debug_memory))
        std::fprintf(stderr, "Alloc %ld\n", size);
    unsigned char* block = new (std::nothrow) unsigned char[size]();
    if (!block)
        fatal_error("! no memory");
    storage.memory_state.blocks.emplace_back(block);
    return block;
}

void release(void* block)
{
    auto& blocks = storage.memory_state.blocks;
    // The block given back is most often one of the latest.
    for (size_t i = blocks.size(); i-- > 0;) {
        if (blocks[i].get() == block) {
            // Overwriting the entry frees the block; the last entry takes its place, so block
            // order is not kept.
            blocks[i] = std::move(blocks.back());
            blocks.pop_back();
            return;
        }
    }
}

void release_all_memory()
{
    storage.memory_state.blocks.clear();
    storage.memory_state.total_allocated = 0;
}
