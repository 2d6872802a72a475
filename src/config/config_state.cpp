/*
 * Reports a faulty configuration line by printing the stored line, and turns a line's argument
 * into a pool string, either the quoted text or the bare text with trailing blanks trimmed.
 */
#include "config/config_state.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "base/string_pool.h"
#include "config/config_part.h"


namespace {

constexpr size_t config_string_limit = 290;

} // namespace

void config_error(const ConfigState& state)
{
    report_error("Error in config file:");
    std::fprintf(stderr, "%s\n", state.line.c_str());
    std::fflush(stderr);
    // The throw unwinds out of the reader, so code after a call to config_error never runs.
    throw RunExit{1};
}

char* config_string(const ConfigState& state, const char* text, bool may_be_empty)
{
    const char* p = text;
    while (is_blank_code(*p))
        ++p;
    std::string value;
    // A quoted value ends at the closing quote or a newline, and anything after the closing quote
    // is ignored; blanks inside the quotes are kept.
    if (*p == '"') {
        const char* end = p + 1;
        while (*end && *end != '"' && *end != '\n')
            ++end;
        value.assign(p + 1, end);
    } else {
        value = p;
        while (!value.empty() && is_blank_code(value.back()))
            value.pop_back();
    }
    if (value.size() > config_string_limit)
        value.resize(config_string_limit);
    // The check comes after trimming and truncation, so "" or an all-blank argument is an error
    // unless may_be_empty.
    if (value.empty() && !may_be_empty)
        config_error(state);
    return new_string(value);
}
