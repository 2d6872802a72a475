#include "specials/special_rows.h"

#include <cassert>
#include <cstring>

#include "specials/ky_special.h"
#include "specials/special_actions.h"
#include "specials/tpic.h"

namespace {

// Before output: what must be known before the prologue is written.
const SpecialRow scan_rows[] = {
    {"!", Match::prefix, header_text_special, true},
    {"color", Match::prefix, color_scan_special, true},
    {"header", Match::prefix, header_file_special, true},
    {"landscape", Match::prefix, landscape_special, false},
    {"papersize", Match::prefix, papersize_special, false},
    // Its output goes to the figure keywords, whose frame the special
    // prologue defines.
    {"xtex:", Match::prefix, ignore_special, true},
    // Source-line markers for previewers; nothing to print.
    {"src:", Match::prefix, ignore_special, false},
};

// At output time; a text that passes none of the rows is a figure special.
const SpecialRow output_rows[] = {
    {"!", Match::prefix, ignore_special, false},     // collected at scan time
    {"\"", Match::prefix, quoted_literal_special, false},
    {"background", Match::prefix, ignore_special, false},   // painted at page start
    {"color", Match::prefix, color_output_special, false},
    {"header", Match::prefix, ignore_special, false},
    {"html:", Match::prefix, ignore_special, false},
    {"ky:", Match::prefix, do_ky_special, false},
    {"landscape", Match::prefix, ignore_special, false},
    {"papersize", Match::prefix, ignore_special, false},
    {"ps:", Match::prefix, ps_special, false},
    // A source-line marker's words would otherwise be taken for a figure
    // file's name.
    {"src:", Match::prefix, ignore_special, false},
    {"pn ", Match::prefix, tpic_row<tpic_pn>, false},
    {"pa ", Match::prefix, tpic_row<tpic_pa>, false},
    {"fp", Match::exact, tpic_row<tpic_fp>, false},
    {"ip", Match::exact, tpic_row<tpic_ip>, false},
    {"da ", Match::prefix, tpic_row<tpic_da>, false},
    {"dt ", Match::prefix, tpic_row<tpic_dt>, false},
    {"sp", Match::exact, tpic_row<tpic_sp>, false},
    {"sp ", Match::prefix, tpic_row<tpic_sp>, false},
    {"ar ", Match::prefix, tpic_row<tpic_ar>, false},
    {"ia ", Match::prefix, tpic_row<tpic_ia>, false},
    {"sh", Match::exact, tpic_row<tpic_sh>, false},
    {"sh ", Match::prefix, tpic_row<tpic_sh>, false},
    {"wh", Match::exact, tpic_row<tpic_wh>, false},
    {"bk", Match::exact, tpic_row<tpic_bk>, false},
    {"tx ", Match::prefix, tpic_row<tpic_tx>, false},
};

bool passes(const char* text, const SpecialRow& row)
{
    // Most rows differ from the text in its first letter (after the "W" of
    // a warning): those are passed over without a string comparison.
    const char first = row.match == Match::warning ? text[0] == '\0' ? '\0' : text[1] : text[0];
    if (row.word[0] != '\0' && first != row.word[0])
        return false;
    switch (row.match) {
    case Match::prefix:
        return starts_with(text, row.word);
    case Match::exact:
        return std::strcmp(text, row.word) == 0;
    case Match::warning:
        return (text[0] == 'W' || text[0] == 'w') && starts_with(text + 1, row.word);
    }
    return false;
}

// The letters a text that passes the row may begin with.
void mark_first_letters(const SpecialRow& row, unsigned char index, std::array<unsigned char, 256>& first_row)
{
    if (row.match == Match::warning) {
        first_row['W'] = index;
        first_row['w'] = index;
    } else if (row.word[0] == '\0') {
        first_row.fill(index);
    } else {
        first_row[static_cast<unsigned char>(row.word[0])] = index;
    }
}

} // namespace

SpecialRows::SpecialRows(std::span<const SpecialRow> table) : rows(table)
{
    assert(table.size() < 256);
    first_row.fill(static_cast<unsigned char>(table.size()));
    for (size_t i = table.size(); i-- > 0;)
        mark_first_letters(table[i], static_cast<unsigned char>(i), first_row);
}

const SpecialRows shared_scan_rows{scan_rows};
const SpecialRows shared_output_rows{output_rows};

const SpecialRow* find_special_row(const char* text, const SpecialRows& rows)
{
    for (size_t i = rows.first_row[static_cast<unsigned char>(text[0])]; i < rows.rows.size(); ++i)
        if (passes(text, rows.rows[i]))
            return &rows.rows[i];
    return nullptr;
}
