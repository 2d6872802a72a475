/*
 * Writes one figure special as a frame of prologue procedures at the synced position. Keywords are
 * read in order and handed to take_keyword, which writes output keywords at once and records the
 * figure's file name and converter. After @setspecial the figure is converted, copied, or left
 * blank with an error.
 */
#include "specials/figure_special.h"
#include "config/config_part.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "output/file_copy.h"
#include "output/primitives.h"
#include "specials/figure_keywords.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"
#include "output/output_part.h"

namespace {

constexpr size_t figure_name_size = 512;

struct Figure {
    char name[figure_name_size] = {};
    const char* converter = nullptr;
};

void set_name(const SpecialContext& ctx, Figure& figure, const char* name)
{
    size_t length = std::strlen(name);
    if (length >= figure_name_size) {
        special_error(ctx, "figure file name too long; ignored");
        return;
    }
    std::memcpy(figure.name, name, length + 1);
}

// Whole numbers (within a thousandth) as integers, others with six
// decimals.
void write_number(OutputState& o, float value)
{
    // Only values well within the range of a long are rounded; others go straight to the decimal
    // form.
    if (value > -2e9f && value < 2e9f) {
        // Rounds half away from zero and writes an integer when it is within a thousandth. 49.9996
        // gives 50 (off 0.0004). 12.5 gives 13 with off 0.5, so 12.500000 is written.
        long n = static_cast<long>(value >= 0 ? value + 0.5 : value - 0.5);
        double off = static_cast<double>(n) - value;
        if (off > -0.001 && off < 0.001) {
            num_out(o, n);
            return;
        }
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    cmd_out(o, buffer);
}

void take_keyword(const SpecialContext& ctx, Figure& figure, const KeywordResult& k)
{
    const int index = k.index;
    // Each value comes before its procedure, which is named as the keyword was written, so
    // "HScale=50" gives "50 @HScale".
    if (index >= first_output_keyword) {
        if (keyword_table[index].kind == number_value)
            write_number(ctx.output.output_state, k.value_num);
        cmd_out(ctx.output.output_state, ("@" + std::string(k.keyword_text)).c_str());
    } else if (index >= 0) {
        if (figure.name[0])
            special_error(ctx, 
                format_text("More than one \\special %s given; %.100s ignored", "psfile", k.value_text).c_str());
        else
            set_name(ctx, figure, k.value_text);
        figure.converter = keyword_table[index].converter;   // the last file keyword decides
    } else if (!figure.name[0] && figure_file_found(ctx, k.keyword_text)) {
        set_name(ctx, figure, k.keyword_text);   // a bare file name
    } else {
        special_error(ctx, 
            format_text("Unknown keyword (%.100s) in \\special will be ignored", k.keyword_text).c_str());
    }
}

} // namespace

bool figure_file_found(const SpecialContext& ctx, const char* name)
{
    return search_open(ctx.config.path_search, ctx.settings.figure_path, name, "r") != nullptr;
}

void figure_special(const SpecialContext& ctx, char* text)
{
    Figure figure;
    sync_position(ctx.output.output_state, ctx.output.positions);
    cmd_out(ctx.output.output_state, "@beginspecial");
    for (char* cursor = text;;) {
        KeywordResult k = parse_keyword(ctx, cursor);
        if (!k.cursor)
            break;
        cursor = k.cursor;
        take_keyword(ctx, figure, k);
    }
    cmd_out(ctx.output.output_state, "@setspecial");
    if (!figure.name[0]) {
        special_error(ctx, "No \\special psfile was given; figure will be blank");
    } else if (figure.converter) {
        run_converter(ctx, figure.converter, figure.name);
    } else {
        // A leading backquote is removed from the name and passed on as the flag of
        // copy_figure_file.
        bool backquote = figure.name[0] == '`';
        copy_figure_file(ctx.parts(), backquote ? figure.name + 1 : figure.name, backquote);
    }
    cmd_out(ctx.output.output_state, "@endspecial");
}
