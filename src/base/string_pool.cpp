/*
 * Keeps a cursor in the current block and opens a new block from allocate when a text will not
 * fit; old blocks stay allocated, so pointers already returned remain valid. new_string stops at
 * limit, keeping the last 200 bytes for pool_write, which may fill up to end.
 */
#include "base/string_pool.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"

void new_string_block()
{
    // Each block starts with a zero byte, an empty string that init_string_pool keeps as
    // empty_string.
    auto* start = static_cast<char*>(allocate(string_block_size));
    storage.string_pool.block = start;
    storage.string_pool.next_string = start;
    storage.string_pool.limit = start + string_block_limit;
    storage.string_pool.end = start + string_block_size;
    *storage.string_pool.next_string++ = '\0';
}

void new_text_block(long length)
{
    auto* start = static_cast<char*>(allocate(2 * length + 1000));
    storage.string_pool.block = start;
    storage.string_pool.next_string = start;
    storage.string_pool.limit = start + 2 * length + 700;
    storage.string_pool.end = start + 2 * length + 1000;
}

void init_string_pool()
{
    new_string_block();
    storage.string_pool.empty_string = storage.string_pool.block;
}

char* new_string(std::string_view text)
{
    long n = static_cast<long>(text.size());
    if (storage.string_pool.next_string + n >= storage.string_pool.limit) {
        // A fresh block's first byte is taken, so a text fits only if 1 + n < 24800: n = 24798
        // fits, 24799 is fatal.
        if (n >= string_block_limit - 1)
            fatal_error("! out of string space");
        new_string_block();
    }
    char* result = storage.string_pool.next_string;
    std::memcpy(result, text.data(), text.size());
    result[n] = '\0';
    storage.string_pool.next_string += n + 1;
    return result;
}

char* new_string(const char* text)
{
    if (!text)
        return nullptr;
    return new_string(std::string_view(text));
}

void ensure_string_room()
{
    if (storage.string_pool.next_string - storage.string_pool.block > string_block_size / 2)
        new_string_block();
}

char* pool_write(std::string_view text)
{
    long needed = static_cast<long>(text.size()) + 1;
    long room = storage.string_pool.end - storage.string_pool.next_string;
    if (needed > room) {
        // A fresh block leaves 24999 bytes up to end, so a text of up to 24998 characters still
        // fits.
        if (needed > string_block_size - 1)
            fatal_error("! out of string space");
        new_string_block();
    }
    char* result = storage.string_pool.next_string;
    std::memcpy(result, text.data(), text.size());
    result[text.size()] = '\0';
    storage.string_pool.next_string += needed;
    return result;
}
