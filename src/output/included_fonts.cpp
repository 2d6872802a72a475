#include "output/included_fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "base/text_reading.h"
#include "config/path_search.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_costs.h"
#include "fonts/font_definition.h"
#include "output/primitives.h"
#include "fonts/font_part.h"
#include "output/output_part.h"


namespace {

// Lines are read like fgets into a buffer of 500 characters; the rest of a
// longer line is read past.
constexpr size_t line_buffer_size = 500;

// Font memory for a new size, and more for a new font name.
constexpr int size_entry_cost = 20;
constexpr int name_entry_cost = 40;

bool read_line(File& file, std::string& line)
{
    if (!file_gets(line, line_buffer_size, file))
        return false;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        return true;
    }
    // A line longer than the buffer: its rest is no line of its own.
    std::string rest;
    while (file_gets(rest, line_buffer_size, file) && rest.back() != '\n') {
    }
    return true;
}

bool is_comment_line(const std::string& line)
{
    return line.size() >= 2 && line[0] == '%' && (line[1] == '!' || line[1] == '%' || line[1] == '*');
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<std::string_view> items_of(std::string_view text)
{
    std::vector<std::string_view> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !is_blank(text[i]))
            ++i;
        if (i > start)
            items.push_back(text.substr(start, i - start));
    }
    return items;
}

// A size in big points, written as a plain decimal number (an optional
// sign, digits, at most one point), as DVI units; 0 when the item is no
// such number, or the size is not positive or beyond 32 bits. The text
// goes back into the output as a PostScript number, so nothing else may
// pass.
int32_t size_in_dvi_units(const RunParts& run, std::string_view item)
{
    size_t i = item[0] == '+' || item[0] == '-' ? 1 : 0;
    int digits = 0, points = 0;
    for (; i < item.size(); ++i) {
        if (item[i] >= '0' && item[i] <= '9')
            ++digits;
        else if (item[i] == '.' && points == 0)
            ++points;
        else
            return 0;
    }
    if (digits == 0)
        return 0;
    // Big points to DVI units at magnification 1000: the magnification is
    // applied when the font is loaded, as for the document's own fonts.
    double per_point = settings.h_dpi / (72.0 * run.dvi_input.conv) * (run.dvi_input.mag / 1000.0);
    double value = std::strtod(std::string(item).c_str(), nullptr) * per_point;
    if (!(value >= 1.0 && value < 2147483648.0))
        return 0;
    return static_cast<int32_t>(value);
}

bool marks_only(const RunParts& run)
{
    return run.output.included_fonts.charges->marks_only;
}

// The font name item on its own line of the error stream, before the
// warning about it.
void warn_about(const RunParts& run, std::string_view item, const char* message)
{
    if (marks_only(run))
        return;
    if (diagnostics.progress_column > 0)
        std::fputc('\n', stderr);
    diagnostics.progress_column = 0;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(item.size()), item.data());
    report_error(message);
}

void enter_included_font(const RunParts& run, FontDesc& font)
{
    IncludedFonts& table = run.output.included_fonts;
    run.fonts.font_budget.font_memory_left -= size_entry_cost;
    for (int i = 0; i < table.chain_count; ++i) {
        FontDesc* head = table.chains[i];
        if (std::strcmp(head->name, font.name) == 0 && std::strcmp(head->area, font.area) == 0) {
            font.next_size = head;
            table.chains[i] = &font;
            return;
        }
    }
    if (table.chain_count >= max_included_font_names)
        fatal_error("! Too many fonts in included psfiles");
    run.fonts.font_budget.font_memory_left -= static_cast<int>(std::strlen(font.name) + std::strlen(font.area)) + name_entry_cost;
    table.chains[table.chain_count++] = &font;
}

// A new descriptor at the head of the font list.
FontDesc* define_included_font(const RunParts& run, const std::string& name, const std::string& area, int32_t scaled, int32_t design)
{
    const char* pooled_area = new_string(area);
    const char* pooled_name = new_string(name);
    FontDesc* font = new_font_desc(run.fonts, 0, scaled, design, pooled_name, pooled_area);
    font->next = run.fonts.font_tables.font_list;
    run.fonts.font_tables.font_list = font;
    return font;
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_digit_value(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Two hexadecimal digits, ":", then hexadecimal digits only.
bool is_char_list(std::string_view text)
{
    if (text.size() < 3 || !is_hex_digit(text[0]) || !is_hex_digit(text[1]) || text[2] != ':')
        return false;
    for (char c : text.substr(3))
        if (!is_hex_digit(c))
            return false;
    return true;
}

void parse_char_list(const RunParts& run, FontDesc& font, std::string_view text)
{
    if (!is_char_list(text)) {
        warn_about(run, text, "Bad syntax in included font usage table");
        return;
    }
    // A virtual font is never downloaded: nothing of it can be charged.
    if (font.load_state == load_virtual)
        return;
    int code = hex_digit_value(text[0]) * 16 + hex_digit_value(text[1]);
    for (char digit : text.substr(3)) {
        int bits = hex_digit_value(digit);
        for (int bit = 8; bit > 0; bit >>= 1) {
            if (bits & bit)
                run.output.included_fonts.charges->use_char(run.output.included_fonts.charges->context, font, code);
            if (code == 255)
                return;
            ++code;
        }
    }
}

void parse_font_usage(const RunParts& run, std::string_view text)
{
    std::vector<std::string_view> items = items_of(text);
    if (items.empty())
        return;
    std::string_view full_name = items[0];
    size_t slash = full_name.rfind('/');
    std::string area = slash == std::string_view::npos ? "" : std::string(full_name.substr(0, slash + 1));
    std::string name(slash == std::string_view::npos ? full_name : full_name.substr(slash + 1));
    if (name.empty())
        return;
    int32_t scaled = items.size() > 1 ? size_in_dvi_units(run, items[1]) : 0;
    if (scaled == 0) {
        warn_about(run, full_name, "No scaled size for included font");
        return;
    }
    int32_t design = items.size() > 2 ? size_in_dvi_units(run, items[2]) : 0;
    if (design == 0) {
        warn_about(run, full_name, "No design size for included font");
        return;
    }
    std::string size_text(items[1]);
    const IncludedFontCharges& charges = *run.output.included_fonts.charges;
    FontDesc* font = match_font(run.fonts, name.c_str(), area.c_str(), scaled, size_text.c_str());
    if (charges.marks_only) {
        // A new descriptor gets its size text (and its entry) when the
        // section scan meets it.
        if (!font)
            font = define_included_font(run, name, area, scaled, design);
        charges.use_font(charges.context, *font);
        parse_char_list(run, *font, items.size() > 3 ? items[3] : std::string_view());
        return;
    }
    if (!font) {
        font = define_included_font(run, name, area, scaled, design);
        font->scale_name = new_string(size_text);
        charges.use_font(charges.context, *font);
        enter_included_font(run, *font);
    } else {
        charges.use_font(charges.context, *font);
        if (!font->scale_name) {
            font->scale_name = new_string(size_text);
            enter_included_font(run, *font);
        }
    }
    run.output.included_fonts.included_fonts_used = true;
    font->ps_used |= ps_used_page;
    parse_char_list(run, *font, items.size() > 3 ? items[3] : std::string_view());
}

// The first number, or the larger of the first two.
long vm_usage_value(const RunParts& run, const char* text)
{
    long first = 0, second = 0;
    if (!read_decimal(text, &first)) {
        if (!marks_only(run))
            report_error("Missing data in VMusage comment");
        return 0;
    }
    if (read_decimal(text, &second) && second > first)
        return second;
    return first;
}

// Fewer than 30 characters, all printable, none that ends a PostScript
// name.
bool is_simple_name(const char* name)
{
    size_t length = std::strlen(name);
    if (length >= 30)
        return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c > 126 || std::strchr("()<>[]{}%/", c))
            return false;
    }
    return true;
}

// Characters as a string literal takes them, escapes included.
long escaped_length(const std::string& text)
{
    long length = 0;
    for (unsigned char c : text)
        length += c < 32 || c >= 127 || c == '%' ? 4 : c == '(' || c == ')' || c == '\\' ? 2 : 1;
    return length;
}

// A literal name when the name allows one, else a string made a name. A
// string longer than one literal of the output goes out in hexadecimal.
void emit_font_name(const RunParts& run, const char* area, const char* name)
{
    if (!*area && is_simple_name(name)) {
        cmd_out(run.output.output_state, (std::string("/") + name).c_str());
        return;
    }
    std::string full = std::string(area) + name;
    if (escaped_length(full) <= string_split_length) {
        for (unsigned char c : full)
            string_char_out(run.output.output_state, c);
        string_end(run.output.output_state);
    } else {
        raw_char_out(run.output.output_state, '<');
        hex_out(run.output.output_state, reinterpret_cast<const unsigned char*>(full.data()), static_cast<long>(full.size()));
        raw_char_out(run.output.output_state, '>');
    }
    cmd_out(run.output.output_state, "cvn");
}

} // namespace

void scan_included_fonts(const RunParts& run, const char* name)
{
    if (!run.output.included_fonts.charges)
        return;
    FileHandle file = search_open(run.config.path_search, settings.figure_path, name, "r");
    if (!file)
        return;
    long* page_cost = run.output.included_fonts.charges->page_cost;
    long vm_total = *page_cost;
    bool vm_seen = false;
    std::string line;
    while (read_line(*file, line) && is_comment_line(line)) {
        if (line.compare(0, 7, "%*Font:") == 0) {
            parse_font_usage(run, std::string_view(line).substr(7));
        } else if (line.compare(0, 9, "%%VMusage") == 0) {
            vm_total += vm_usage_value(run, line.size() > 10 ? line.c_str() + 10 : "");
            vm_seen = true;
        }
    }
    if (vm_seen)
        *page_cost = vm_total;
}

void store_included_fonts(const RunParts& run)
{
    const IncludedFonts& table = run.output.included_fonts;
    for (int i = 0; i < table.chain_count; ++i) {
        FontDesc* first = table.chains[i];
        while (first && first->ps_used != ps_used_download)
            first = first->next_size;
        if (!first)
            continue;
        emit_font_name(run, first->area, first->name);
        long pairs = 0;
        for (FontDesc* f = first; f; f = f->next_size) {
            if (f->ps_used != ps_used_download)
                continue;
            cmd_out(run.output.output_state, f->scale_name);
            char font_name[4] = "/";
            make_ps_font_name(font_name + 1, f->ps_font_number);
            cmd_out(run.output.output_state, font_name);
            ++pairs;
        }
        num_out(run.output.output_state, pairs);
        cmd_out(run.output.output_state, "fstore");
    }
}
