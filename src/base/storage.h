// The storage of records and names that live until the run ends: the
// blocks that `allocate` hands out and the string pool. One object outside
// the run state, because the configuration stores names before a document
// is read and every floor stores them.
#pragma once

#include <memory>
#include <vector>

struct MemoryState {
    long total_allocated = 0;
    // Every block handed out, kept so that nothing is lost before the end.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
};

constexpr long string_block_size = 25000;
constexpr long string_block_limit = 24800;

struct StringPool {
    char* block = nullptr;          // start of the current block
    char* next_string = nullptr;    // write cursor
    char* limit = nullptr;          // block + 24800
    char* end = nullptr;            // the end of the block
    char* empty_string = nullptr;   // the empty string at the very start
};

struct Storage {
    MemoryState memory_state;
    StringPool string_pool;
};

extern Storage storage;
