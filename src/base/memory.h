// Memory for records that live until the run ends, list reversal and the
// hexadecimal digit table.
#pragma once

#include <array>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "base/storage.h"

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
inline constexpr std::array<unsigned char, 256> hex_value = [] {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<unsigned char>(10 + i);
        table['a' + i] = static_cast<unsigned char>(10 + i);
    }
    return table;
}();
