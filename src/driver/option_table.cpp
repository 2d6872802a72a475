/*
 * Maps each option letter to a row giving its value kind, its usage description, whether it is
 * named in the bad-option message, and a handler. Each handler takes its value through OptionPass
 * (the letter's own text, or else the next word) and writes it into the global settings; some also
 * read a printer configuration, add a header, or parse a page list. usage_lines and
 * bad_option_message are derived from the same rows, so a new row shows up in both according to
 * its description and named_when_bad fields.
 */
#include "driver/option_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/program_identity.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "config/config_file.h"
#include "config/dimensions.h"
#include "dvi/page_list.h"
#include "dvi/run_state.h"
#include "output/headers.h"
#include "output/paper_choice.h"

const char* OptionPass::value()
{
    // With "-c3" the value is "3". With "-c 3" the next word is consumed and index advances past
    // it, even when that word begins with '-'.
    if (*own)
        return own;
    if (index + 1 < words.size())
        return words[++index].c_str();
    return nullptr;
}

bool OptionPass::number(int* field)
{
    const char* text = value();
    // A missing value counts as success and leaves the field unchanged; only text that
    // read_decimal rejects returns false.
    if (!text)
        return true;
    long n;
    if (!read_decimal(text, &n))
        return false;
    *field = static_cast<int>(n);
    return true;
}

namespace {

// A page option "[=]number[.number]": how many numbers were read.
int read_page_option(const char* text, int* page, int* sequence)
{
    if (*text == '=') {
        // The '=' sets absolute_pages for the whole run, whichever page option carries it.
        settings.absolute_pages = true;
        ++text;
    }
    long first = 0;
    if (!read_decimal(text, &first))
        return 0;
    *page = static_cast<int>(first);
    long second = 0;
    if (*text == '.') {
        ++text;
        if (read_decimal(text, &second)) {
            *sequence = static_cast<int>(second);
            return 2;
        }
    }
    // Returns 1 both when there is no '.' and when the text after '.' is not a number, so "5."
    // counts as a page alone.
    return 1;
}

int number_in_range(OptionPass& pass, int start, IntRange range, const char* message)
{
    int n = start;
    // start is also the default, so a missing value passes whenever the current setting lies
    // within the range.
    if (!pass.number(&n) || n < range.low || n > range.high)
        fatal_error(message);
    return n;
}

void page_option(OptionPass& pass, int* page, int* sequence, bool* given, const char* message)
{
    const char* text = pass.value();
    // A missing value reads as "" and gives 0 numbers, which is fatal.
    if (!text)
        text = "";
    int read = read_page_option(text, page, sequence);
    if (read == 0)
        fatal_error(message);
    // With a page alone the sequence is reset to 0 rather than keeping an earlier value.
    if (read == 1)
        *sequence = 0;
    *given = true;
}

template <bool Settings::*field>
void flag(OptionPass& pass, char)
{
    settings.*field = pass.flag();
}

template <bool Settings::*field>
void set(OptionPass&, char)
{
    settings.*field = true;
}

constexpr char bad_copies[] = "! Bad number of copies option (-c).";
constexpr char bad_collated_copies[] = "! Bad number of collated copies option (-C).";
constexpr char bad_max_pages[] = "! Bad number of pages option (-n).";
constexpr char bad_section_size[] = "! Bad section size arg (-S).";

// A number without a range; a value that is not a number is fatal.
template <int Settings::*field, const char* message>
void number(OptionPass& pass, char)
{
    if (!pass.number(&(settings.*field)))
        fatal_error(message);
}

void prompt(OptionPass&, char)
{
    settings.prompt_for_options = true;
}

void usage(OptionPass&, char)
{
    print_banner();
    print_usage();
}

void page_copies(OptionPass& pass, char)
{
    // The missing-value case and the range case report different messages. With no value, the
    // current count is rechecked against the range.
    int n = settings.page_copies;
    if (!pass.number(&n))
        fatal_error("! Bad number of page copies option (-b).");
    if (n < page_copies_range.low || n > page_copies_range.high)
        fatal_error("! can only print one to a thousand page copies");
    settings.page_copies = n;
}

void debug(OptionPass& pass, char)
{
    // Round-trips through int because pass.number writes an int.
    int n = static_cast<int>(settings.debug_flags);
    if (!pass.number(&n))
        fatal_error("! Bad debug option (-d).");
    settings.debug_flags = static_cast<unsigned>(n);
}

constexpr const char* bad_dpi = "! Bad dpi parameter (-D).";

void resolution(OptionPass& pass, char)
{
    // -D sets both resolutions, while -X and -Y set one each; all three use the same range and
    // message.
    settings.h_dpi = settings.v_dpi = number_in_range(pass, settings.h_dpi, dpi_range, bad_dpi);
}

void horizontal_resolution(OptionPass& pass, char)
{
    settings.h_dpi = number_in_range(pass, settings.h_dpi, dpi_range, bad_dpi);
}

void vertical_resolution(OptionPass& pass, char)
{
    settings.v_dpi = number_in_range(pass, settings.v_dpi, dpi_range, bad_dpi);
}

void max_drift(OptionPass& pass, char)
{
    int n = settings.max_drift;
    if (!pass.number(&n) || n < 0)
        fatal_error("! Bad maxdrift option (-e).");
    // Both drift limits get the same value, and a negative value is fatal.
    settings.max_drift = settings.v_max_drift = n;
}

void filter(OptionPass& pass, char)
{
    settings.filter_mode = pass.flag();
    // Filter mode clears the output name. Whatever the flag's value, the printer is marked chosen
    // and control-D is turned off.
    if (settings.filter_mode)
        settings.output_name = storage.string_pool.empty_string;
    settings.printer_chosen = true;
    settings.send_control_d = false;
}

void header(OptionPass& pass, char)
{
    const char* name = pass.value();
    // "-" turns headers off, while a missing or empty name is ignored.
    if (name && std::strcmp(name, "-") == 0)
        settings.no_headers = true;
    else if (name && *name)
        add_header(run_parts(pass.run), name);
}

void last_page(OptionPass& pass, char)
{
    page_option(pass, &settings.last_page, &settings.last_page_seq, &settings.last_page_given,
                "! Bad last page option (-l).");
}

// The name is the option's own text, else the next word unless that is an
// option.
void output_file(OptionPass& pass, char)
{
    const char* name = pass.own;
    // Unlike OptionPass::value, a following word that starts with '-' is left for the next option,
    // and the name then stays empty. An empty next word is also taken, since its first character
    // is the terminator.
    if (!*name && pass.index + 1 < pass.words.size() && pass.words[pass.index + 1][0] != '-')
        name = pass.words[++pass.index].c_str();
    settings.output_name = new_string(name);
    settings.printer_chosen = true;
    settings.send_control_d = false;
}

void offsets(OptionPass& pass, char)
{
    const char* text = pass.value();
    parse_dimension(text ? text : "", &settings.h_offset, &settings.v_offset);
}

// -p first page, -pp page list, -pj and -pv the font-making job file.
void page_choice(OptionPass& pass, char)
{
    // pass.own holds the text after 'p'. For "-pp1-3" it becomes "1-3". For "-pj=job" the '=' (or
    // ':') is also skipped, leaving "job".
    char second = pass.own[0];
    if (second == 'p') {
        pass.own += 1;
        const char* text = pass.value();
        if (parse_page_list(pass.run, text ? text : "") != 0)
            fatal_error("! Bad page list specifier (-pp).");
        settings.page_list_given = true;
    } else if (second == 'j' || second == 'v') {
        pass.own += 1;
        if (*pass.own == '=' || *pass.own == ':')
            pass.own += 1;
        const char* text = pass.value();
        settings.mfjob_name = new_string(text ? text : "");
    } else {
        page_option(pass, &settings.first_page, &settings.first_page_seq, &settings.first_page_given,
                    "! Bad first page option (-p).");
    }
}

void printer(OptionPass& pass, char)
{
    const char* name = pass.value();
    settings.printer_name = new_string(name ? name : "");
    settings.printer_chosen = true;
    // The printer's configuration is read at the point where the option appears in the option
    // sequence.
    read_printer_config(config_target(pass.run), nullptr);
}

void paper_format(OptionPass& pass, char)
{
    const char* name = pass.value();
    set_landscape_from_name(settings, name ? name : "");
}

void paper_size(OptionPass& pass, char)
{
    const char* text = pass.value();
    parse_dimension(text ? text : "", &settings.paper_width, &settings.paper_height);
    // An explicit size cancels a landscape setting from an earlier option and reports the
    // conflict.
    if (settings.landscape) {
        report_error(landscape_conflict);
        settings.landscape = false;
    }
}

// -x overrides the document's magnification, -y multiplies by it.
void magnification(OptionPass& pass, char letter)
{
    // The old magnification is the default when no value is given. mag_override is 1 for -x and -1
    // for -y.
    settings.mag = number_in_range(pass, settings.mag, magnification_range, "! Bad magnification parameter (-x).");
    settings.mag_override = letter == 'x' ? 1 : -1;
}

using K = OptionKind;

} // namespace

// The order of the described rows fixes the usage layout: there are 40 described rows, so half is
// 20 and line i pairs row i with row i+20 ('a' with 'y'). Rows with a null description are
// accepted but not listed in the usage text.
const OptionRow option_rows[] = {
    // The left column of the usage text.
    {'a', K::flag, "Conserve memory, not time", true, flag<&Settings::conserve_memory>},
    {'b', K::number, "Page copies, for posters e.g.", false, page_copies},
    {'c', K::number, "Uncollated copies", true, number<&Settings::copies, bad_copies>},
    {'d', K::number, "Debugging", true, debug},
    {'e', K::number, "Maxdrift value", true, max_drift},
    {'f', K::flag, "Run as filter", true, filter},
    {'h', K::file, "Add header file", true, header},
    {'i', K::flag, "Separate file per section", true, flag<&Settings::separate_files>},
    {'k', K::flag, "Print crop marks", true, flag<&Settings::crop_marks>},
    {'l', K::number, "Last page", true, last_page},
    {'m', K::flag, "Manual feed", true, flag<&Settings::manual_feed>},
    {'n', K::number, "Maximum number of pages", true, number<&Settings::max_pages, bad_max_pages>},
    {'o', K::file, "Output file", true, output_file},
    {'p', K::number, "First page", true, page_choice},
    {'q', K::flag, "Run quietly", true, flag<&Settings::quiet>},
    {'r', K::flag, "Reverse order of pages", true, flag<&Settings::reverse_order>},
    {'s', K::flag, "Enclose output in save/restore", true, flag<&Settings::safety_enclosure>},
    {'t', K::string, "Paper format", true, paper_format},
    {'x', K::number, "Override dvi magnification", true, magnification},
    {'j', K::flag, "Download only glyphs used", false, flag<&Settings::subset_fonts>},
    // The right column.
    {'y', K::number, "Multiply by dvi magnification", false, magnification},
    {'A', K::none, "Print only odd (TeX) pages", false, set<&Settings::odd_pages_only>},
    {'B', K::none, "Print only even (TeX) pages", false, set<&Settings::even_pages_only>},
    {'C', K::number, "Collated copies", true, number<&Settings::collated_copies, bad_collated_copies>},
    {'D', K::number, "Resolution", true, resolution},
    {'E', K::flag, "Try to create EPSF", true, flag<&Settings::try_epsf>},
    {'F', K::flag, "Send control-D at end", true, flag<&Settings::send_control_d>},
    {'K', K::flag, "Pull comments from inclusions", true, flag<&Settings::remove_comments>},
    {'M', K::flag, "Don't make fonts", true, flag<&Settings::no_font_making>},
    {'N', K::flag, "No structured comments", true, flag<&Settings::no_comments>},
    {'O', K::dimensions, "Set/change paper offset", true, offsets},
    {'P', K::string, "Load $s.cfg", true, printer},
    {'R', K::none, "Run securely", false, set<&Settings::secure>},
    {'S', K::number, "Max section size in pages", true, number<&Settings::max_section_pages, bad_section_size>},
    {'T', K::dimensions, "Specify desired page size", true, paper_size},
    {'U', K::flag, "Disable string param trick", true, flag<&Settings::disable_string_trick>},
    {'V', K::flag, "Send downloadable PS fonts as PK", false, flag<&Settings::ps_fonts_as_pk>},
    {'X', K::number, "Horizontal resolution", true, horizontal_resolution},
    {'Y', K::number, "Vertical resolution", true, vertical_resolution},
    {'Z', K::flag, "Compress bitmap fonts", true, flag<&Settings::compress_fonts>},
    // Not in the usage text.
    {'H', K::file, nullptr, false, header},
    {'Q', K::flag, nullptr, false, flag<&Settings::quiet>},
    {'-', K::none, nullptr, false, prompt},
    {'?', K::none, nullptr, true, usage},
};
// The table is searched linearly and the first row with the letter is returned. The letters are
// unique, and an unknown letter gives nullptr.
const size_t option_row_count = std::size(option_rows);

const OptionRow* find_option(char letter)
{
    for (const OptionRow& row : option_rows)
        if (row.letter == letter)
            return &row;
    return nullptr;
}

namespace {

// "a*  Conserve memory, not time", "b # Page copies, for posters e.g."
std::string usage_cell(const OptionRow& row)
{
    std::string cell(1, row.letter);
    // Flags show "*" directly after the letter. Other kinds show a blank and the kind's own
    // character, so OptionKind values double as usage symbols.
    if (row.kind == OptionKind::flag)
        cell += "* ";
    else
        cell += std::string(" ") + static_cast<char>(row.kind);
    return cell + " " + row.description;
}

// The left column's width: its cells and the blank before the right one.
constexpr size_t left_column_width = 35;

} // namespace

std::vector<std::string> usage_lines()
{
    std::vector<const OptionRow*> described;
    for (const OptionRow& row : option_rows)
        if (row.description)
            described.push_back(&row);
    const size_t half = (described.size() + 1) / 2;
    std::vector<std::string> lines;
    for (size_t i = 0; i < half; ++i) {
        std::string line = usage_cell(*described[i]);
        if (i + half < described.size()) {
            // The left cell is padded to at least 35 columns before the right cell is added. When
            // the count of described rows is odd, the last line has no right cell.
            line.resize(std::max(line.size(), left_column_width), ' ');
            line += usage_cell(*described[i + half]);
        }
        lines.push_back(line);
    }
    lines.push_back("    # = number   f = file   s = string  * = suffix, `0' to turn off");
    lines.push_back("    c = comma-separated dimension pair (e.g., 3.2in,-32.1cm)");
    return lines;
}

std::string bad_option_message()
{
    std::string letters;
    for (const OptionRow& row : option_rows)
        if (row.named_when_bad)
            letters += row.letter;
    // Sorts lowercase letters first, then uppercase letters, then other characters, each group by
    // character code. The current rows give "! Bad option, not one of
    // acdefhiklmnopqrstxCDEFKMNOPSTUXYZ?".
    auto order = [](char c) {
        return std::islower(static_cast<unsigned char>(c)) ? 0 : std::isupper(static_cast<unsigned char>(c)) ? 1 : 2;
    };
    std::stable_sort(letters.begin(), letters.end(),
                     [&](char a, char b) { return order(a) != order(b) ? order(a) < order(b) : a < b; });
    return "! Bad option, not one of " + letters;
}

void print_banner()
{
    std::fprintf(stderr, "This is %s\n", banner_text().c_str());
}

void print_usage()
{
    std::fprintf(stderr, "quill for POSIX systems, converting TeX DVI files to PostScript\n\n");
    std::fprintf(stderr, "     Usage: quill [options] filename[.dvi]\n");
    // Each usage line is indented by one blank and written to stderr, like the banner.
    for (const std::string& line : usage_lines())
        std::fprintf(stderr, " %s\n", line.c_str());
}
