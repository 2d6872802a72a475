// The dispatch tables of specials: a text is matched against rows of tests,
// and the row that matches says what to do with it. Each program
// configuration adds rows of its own to the rows both share.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "specials/special_kit.h"

enum class Match : unsigned char {
    prefix,     // the text begins with the word
    exact,      // the text is the word
    warning,    // "Warning" or "warning" and whatever follows
};

struct SpecialRow {
    const char* word;
    Match match;
    void (*action)(const SpecialContext& ctx, char* text);   // called with the whole trimmed text
    bool sets_special_header;      // scan rows: the output needs "special.pro"
};

// A table of rows, with the first row each text may pass by its first
// letter: a lookup starts there instead of trying every row of the table.
struct SpecialRows {
    std::span<const SpecialRow> rows;
    std::array<unsigned char, 256> first_row;   // rows.size() when no row fits the letter

    SpecialRows(std::span<const SpecialRow> table = {});
};

extern const SpecialRows shared_scan_rows;
extern const SpecialRows shared_output_rows;
extern const SpecialRows configuration_scan_rows;
extern const SpecialRows configuration_output_rows;

// The row whose test the text passes, or none. No text passes two rows of
// the tables, so their order does not matter.
const SpecialRow* find_special_row(const char* text, const SpecialRows& rows);

// The limit on the length of a special at scan time, as the string pool
// sets it (the text itself is held by the dispatcher).
void check_special_room(int32_t length);
