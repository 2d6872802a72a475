// Memory for records that live until the run ends, list reversal and the
// hexadecimal digit table.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

struct MemoryState {
    long total_allocated = 0;
    // Every block handed out, kept so that nothing is lost before the end.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
};

extern MemoryState memory_state;

constexpr long allocation_limit = 65500;

// A zero-filled block of at least one byte; requests above 65500 bytes and an
// exhausted system are fatal.
void* allocate(long size);

// A value-initialised record from allocate. Records are never destroyed, so
// they must not own anything.
template <class T>
T* allocate_record()
{
    static_assert(std::is_trivially_destructible_v<T>);
    return new (allocate(sizeof(T))) T{};
}

// Gives a block from allocate back before the run ends. A pointer that is
// not the start of such a block is left alone.
void release(void* block);

// Drops every block (tests start each run afresh with it).
void release_all_memory();

// Reverses a singly linked list of records whose link is `next`.
template <class T>
T* reverse_list(T* head)
{
    T* previous = nullptr;
    while (head) {
        T* following = head->next;
        head->next = previous;
        previous = head;
        head = following;
    }
    return previous;
}

// Digit values of "0".."9", "A".."F" and "a".."f"; 0 for every other code.
extern unsigned char hex_value[256];
void init_hex_table();
