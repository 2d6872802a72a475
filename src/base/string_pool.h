// The string pool: names and file names live here for the whole run, in
// blocks of 25000 bytes of which the last 200 are slack for direct writers.
#pragma once

#include <string_view>

#include "base/storage.h"

void new_string_block();

// A block with room for a text of length bytes that does not fit the room
// left: 2 × length + 1000 bytes, of which the last 300 are slack. The rest of
// the old block is abandoned.
void new_text_block(long length);

// Copies a text into the pool; none for none. A text of 24799 characters or
// more can never fit a block and is fatal.
char* new_string(const char* text);
char* new_string(std::string_view text);

// Starts a new block when more than 12500 bytes of the current one are used.
void ensure_string_room();

// A direct write: copies the text (and its terminating zero) at the cursor
// and advances past it, starting a new block first when the block cannot hold
// it. Used for names the run builds piece by piece.
char* pool_write(std::string_view text);

// Empties the pool and starts its first block.
void init_string_pool();
