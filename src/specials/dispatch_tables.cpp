// Compiled once per program: what the two special dispatches do differently.
#include "base/diagnostics.h"
#include "base/string_pool.h"
#include "specials/special_actions.h"
#include "specials/special_rows.h"

#if defined(QUILL_SPECIALS_ALTERNATIVE)

namespace {

// Every special but "landscape", "papersize", "xtex:" and "html:" asks for
// the special prologue, so "background" does too.
const SpecialRow scan_rows[] = {
    {"background", Match::prefix, background_special, true},
    {"html:", Match::prefix, ignore_special, false},
};

} // namespace

const SpecialRows configuration_scan_rows{scan_rows};
// No Warning specials: such a text goes to the figure keywords.
const SpecialRows configuration_output_rows{};

// A special longer than the room left in the string pool is fatal.
void check_special_room(int32_t length)
{
    if (length > storage.string_pool.limit - storage.string_pool.next_string)
        fatal_error("! out of string space in predospecial");
}

#else

namespace {

// "html:" is not recognised before output: it goes to the keyword step.
const SpecialRow scan_rows[] = {
    {"background", Match::prefix, background_special, false},
};

const SpecialRow output_rows[] = {
    {"arning", Match::warning, warning_special, false},
};

} // namespace

const SpecialRows configuration_scan_rows{scan_rows};
const SpecialRows configuration_output_rows{output_rows};

// A special longer than the room left in the string pool starts a pool
// block of twice its length, so that the output pass (which has the same
// limit) finds the room again.
void check_special_room(int32_t length)
{
    if (length > storage.string_pool.limit - storage.string_pool.next_string)
        new_text_block(length);
}

#endif
