/*
 * Applies one configuration line to the settings: the line's first character picks a handler from
 * line_actions and the rest of the line is its argument. Handlers read that argument through
 * word_of, number_of or number_within, which pass bad input to config_error with the line state in
 * config_state. Paper definitions ("@") are the only lines that keep
 * config_state.paper_in_progress; every other line clears it before its handler runs, so a
 * continuation must follow its definition directly.
 */
#include "config/config_lines.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "base/text_reading.h"
#include "config/config_state.h"
#include "config/dimensions.h"
#include "config/environment.h"
#include "fonts/font_costs.h"
#include "fonts/font_libraries.h"
#include "output/headers.h"
#include "output/paper_choice.h"
#include "platform/shell.h"
#include "config/config_part.h"
#include "fonts/font_part.h"

namespace {

// The argument's first blank-delimited word; a missing word is an error.
std::string word_of(const ConfigTarget& to, const char* argument)
{
    // Text after the first word is ignored: an "H a b" line yields "a".
    const char* p = argument;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (end == p)
        config_error(to.config.config_state);
    return std::string(p, end);
}

long number_of(const ConfigTarget& to, const char* argument)
{
    long n;
    // read_decimal skips leading blanks and clamps to 32 bits, so "D 300dpi" reads 300 and the
    // later int cast cannot overflow.
    if (!read_decimal(argument, &n))
        config_error(to.config.config_state);
    return n;
}

int number_within(const ConfigTarget& to, const char* argument, IntRange range)
{
    long n = number_of(to, argument);
    if (n < range.low || n > range.high)
        config_error(to.config.config_state);
    return static_cast<int>(n);
}

// Comment and blank lines, the first eight table entries, land here.
void ignore(const ConfigTarget&, const char*) {}

// A flag letter: on, unless the character right after the letter is "0".
template <bool Settings::*field>
void flag(const ConfigTarget& to, const char* argument)
{
    // A lone "a" (argument "") switches on, as does "a 0", whose first character is a blank.
    to.settings.*field = argument[0] != '0';
}

template <const char* Settings::*path>
void search_path(const ConfigTarget& to, const char* argument)
{
    // The field's current value goes to expand_path_list along with the new word.
    to.settings.*path = expand_path_list(word_of(to, argument).c_str(), to.settings.*path);
}

void page_copies(const ConfigTarget& to, const char* argument)
{
    to.settings.page_copies = number_within(to, argument, page_copies_range);
}

void resolution(const ConfigTarget& to, const char* argument)
{
    // One D line sets both resolutions; X and Y set one each.
    to.settings.h_dpi = to.settings.v_dpi = number_within(to, argument, dpi_range);
}

void horizontal_resolution(const ConfigTarget& to, const char* argument)
{
    to.settings.h_dpi = number_within(to, argument, dpi_range);
}

void vertical_resolution(const ConfigTarget& to, const char* argument)
{
    to.settings.v_dpi = number_within(to, argument, dpi_range);
}

// The same range as the -x and -y options: a magnification of zero or below
// would break every scaled size.
template <int override_direction>
void magnification(const ConfigTarget& to, const char* argument)
{
    to.settings.mag = number_within(to, argument, magnification_range);
    to.settings.mag_override = override_direction;
}

void max_drift(const ConfigTarget& to, const char* argument)
{
    // Both drift limits get the same value; the range starts at 0, so the computed default of -1
    // cannot be asked for here.
    to.settings.max_drift = to.settings.v_max_drift = number_within(to, argument, {0, INT_MAX});
}

void command(const ConfigTarget& to, const char* argument)
{
    // With secure set, the command is reported and not run; otherwise the whole argument, blanks
    // included, goes to run_command.
    if (to.settings.secure)
        report_error("quill -R option used, which disables E in config");
    else
        run_command(argument);
}

void header(const ConfigTarget& to, const char* argument)
{
    add_header(to.parts(), word_of(to, argument).c_str());
}

void separate_files(const ConfigTarget& to, const char* argument)
{
    to.settings.separate_files = true;
    long pages = 0;
    // A missing number leaves max_section_pages at 0; pages is already within 32 bits from
    // read_decimal.
    to.settings.max_section_pages = read_decimal(argument, &pages) ? static_cast<int>(pages) : 0;
}

void font_libraries(const ConfigTarget& to, const char* argument)
{
    std::string names;
    // split_library_list returns the directories and fills names; the directories extend the
    // library path and names replace font_library_names.
    std::string directories = split_library_list(word_of(to, argument), names);
    to.settings.font_library_path = expand_path_list(directories.c_str(), to.settings.font_library_path);
    to.settings.font_library_names = new_string(names);
}

void mf_mode(const ConfigTarget& to, const char* argument)
{
    to.settings.mf_mode = config_string(to.config.config_state, argument, false);
}

// The memory the header files declared so far is already counted (negative)
// in font_budget.font_memory_left.
void printer_memory(const ConfigTarget& to, const char* argument)
{
    // Computed in long so the sum cannot overflow, then clamped: "m 500000" with 20000 already
    // declared gives 480000.
    long total = number_of(to, argument) + long{to.fonts.font_budget.font_memory_left};
    to.settings.printer_memory = static_cast<int>(total < INT_MIN ? INT_MIN : total > INT_MAX ? INT_MAX : total);
}

void offsets(const ConfigTarget& to, const char* argument)
{
    // The argument holds both offsets; parse_dimension writes them straight into the settings.
    parse_dimension(argument, &to.settings.h_offset, &to.settings.v_offset);
}

// A name ending with ":" is a device such as a printer port.
void output_name(const ConfigTarget& to, const char* argument)
{
    char* name = config_string(to.config.config_state, argument, true);
    to.settings.output_name = name;
    // The empty name is skipped so that strlen - 1 is never taken on it.
    if (*name && name[std::strlen(name) - 1] == ':')
        to.settings.send_control_d = true;
}

// "p name" sets the main map; "p +name" adds a map, which the resident-font
// reader reads in this order.
void font_map(const ConfigTarget& to, const char* argument)
{
    const char* p = argument;
    while (is_blank_code(*p))
        ++p;
    // Without "+" the whole argument, blanks and all, goes to config_string.
    if (*p != '+') {
        to.settings.font_map_name = config_string(to.config.config_state, argument, false);
        return;
    }
    // Each extra map is a run-long record; repeated names are kept, in reading order.
    FontMapName* map = allocate_record<FontMapName>();
    map->name = new_string(word_of(to, p + 1));
    to.config.config_state.extra_font_maps.push_back(map);
}

// Resolutions ascending; the table keeps room for the closing 32000.
void last_resort_sizes(const ConfigTarget& to, const char* argument)
{
    // capacity is 40, the length of the settings table.
    constexpr int capacity = sizeof to.settings.last_resort_sizes / sizeof to.settings.last_resort_sizes[0];
    int sizes[capacity];
    int count = 0;
    for (const char* p = argument;;) {
        while (is_blank_code(*p))
            ++p;
        if (!*p)
            break;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            fatal_error("! only numbers expected on `R' line in config!");
        int size = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            size = std::min(10 * size + (*p - '0'), 32767);
        if (count > 0 && size < sizes[count - 1]) {
            report_error("last resort sizes (R) must be sorted");
            config_error(to.config.config_state);
        }
        // At most 39 sizes are kept, leaving the 40th slot for the closing 32000; "R 300 600"
        // stores 300, 600, 32000.
        if (count == capacity - 1)
            config_error(to.config.config_state);
        sizes[count++] = size;
    }
    // Written before the early return, so an empty R line clears the table.
    to.settings.last_resort_sizes[0] = 0;
    if (count == 0)
        return;
    std::copy(sizes, sizes + count, to.settings.last_resort_sizes);
    to.settings.last_resort_sizes[count] = 32000;
}

void safety_enclosure(const ConfigTarget& to, const char*)
{
    // The argument is not read; any s line turns it on.
    to.settings.safety_enclosure = true;
}

void paper_format(const ConfigTarget& to, const char* argument)
{
    set_landscape_from_name(to.settings, word_of(to, argument).c_str());
}

void warning(const ConfigTarget& to, const char* argument)
{
    while (*argument == ' ' || *argument == '\t')
        ++argument;
    // A blank W line clears an earlier warning.
    to.settings.config_warning = *argument ? new_string(argument) : nullptr;
}

// A first character and the handler that receives the rest of the line.
struct LineAction {
    char letter;
    void (*act)(const ConfigTarget& to, const char* argument);
};

// Letters are case-sensitive; F/f, Q/q and V/v share a handler.
constexpr LineAction line_actions[] = {
    // Comments and empty lines.
    {'\0', ignore}, {'\n', ignore}, {' ', ignore}, {'#', ignore},
    {'%', ignore}, {'*', ignore}, {';', ignore}, {'=', ignore},

    {'@', paper_definition_line},
    {'a', flag<&Settings::conserve_memory>},
    {'b', page_copies},
    {'D', resolution},
    {'E', command},
    {'e', max_drift},
    {'F', flag<&Settings::filter_mode>},
    {'f', flag<&Settings::filter_mode>},
    {'H', search_path<&Settings::header_path>},
    {'h', header},
    {'I', flag<&Settings::printer_chosen>},
    {'i', separate_files},
    {'j', flag<&Settings::subset_fonts>},
    {'K', flag<&Settings::remove_comments>},
    {'L', font_libraries},
    {'M', mf_mode},
    {'m', printer_memory},
    {'N', flag<&Settings::no_comments>},
    {'O', offsets},
    {'o', output_name},
    {'P', search_path<&Settings::pk_path>},
    {'p', font_map},
    {'Q', flag<&Settings::quiet>},
    {'q', flag<&Settings::quiet>},
    {'R', last_resort_sizes},
    {'r', flag<&Settings::reverse_order>},
    {'S', search_path<&Settings::figure_path>},
    {'s', safety_enclosure},
    {'T', search_path<&Settings::tfm_path>},
    {'t', paper_format},
    {'U', flag<&Settings::disable_string_trick>},
    {'V', search_path<&Settings::vf_path>},
    {'v', search_path<&Settings::vf_path>},
    {'W', warning},
    {'X', horizontal_resolution},
    {'Y', vertical_resolution},
    {'x', magnification<1>},
    {'y', magnification<-1>},
    {'Z', flag<&Settings::compress_fonts>},
};

} // namespace

void process_config_line(const ConfigTarget& to, const char* line)
{
    if (line[0] != '@')
        to.config.config_state.paper_in_progress = nullptr;
    for (const LineAction& action : line_actions) {
        if (action.letter == line[0]) {
            // An empty line passes itself, not the byte past its terminator.
            action.act(to, line[0] ? line + 1 : line);
            return;
        }
    }
    // Any first character absent from the table is a configuration error.
    config_error(to.config.config_state);
}
