#include "specials/specials.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "output/included_fonts.h"
#include "specials/figure_keywords.h"
#include "specials/figure_special.h"
#include "specials/special_rows.h"
#include "specials/special_part.h"

namespace {

// A length beyond what a special may hold (or a negative one): the bytes are
// read past, so that the DVI input stays in step.
bool outside_limits(const SpecialContext& ctx, int32_t length, bool report)
{
    if (length >= 0 && length <= max_special_length)
        return false;
    if (report)
        special_error(ctx, format_text("special of length %ld ignored", static_cast<long>(length)).c_str());
    dvi_skip(ctx.dvi_input, length);
    return true;
}

// Reads the text into the dispatcher's buffer (with a zero byte after it),
// where it lives until the next special is read.
char* read_text(const SpecialContext& ctx, int32_t length)
{
    std::string& text = ctx.specials.specials.text;
    text.resize(static_cast<size_t>(length));
    dvi_read_bytes(ctx.dvi_input, text.data(), length);
    return text.data();
}

// Cuts blanks off both ends; none when nothing else is left.
char* trimmed(char* text, int32_t length)
{
    char* end = text + length;
    while (end > text && special_blank(end[-1]))
        --end;
    if (end == text)
        return nullptr;
    *end = '\0';
    while (special_blank(*text))
        ++text;
    return text;
}

const SpecialRow* find_row(const char* text, const SpecialRows& configuration, const SpecialRows& shared)
{
    const SpecialRow* row = find_special_row(text, configuration);
    return row ? row : find_special_row(text, shared);
}

// A special that no row claims may be a figure: the fonts its PostScript
// file uses are scanned before output.
void keyword_step(const SpecialContext& ctx, char* text)
{
    ctx.specials.specials.keyword_steps += 1;
    KeywordResult k = parse_keyword(ctx, text);
    if (k.cursor && k.index == 0)
        scan_included_fonts(ctx.parts(), k.value_text);
}

} // namespace

void special_at_scan(const SpecialContext& ctx, int32_t length, bool page_is_output)
{
    if (outside_limits(ctx, length, !ctx.dvi_input.marking_glyphs))
        return;
    check_special_room(length);
    char* text = read_text(ctx, length);
    text = trimmed(text, length);
    if (!text)
        return;
    if (ctx.dvi_input.marking_glyphs) {
        // The glyph-marking pass acts on nothing but the fonts of figures,
        // whose characters it marks with the page's own.
        if (page_is_output && text[0] != '"' && !find_row(text, configuration_scan_rows, shared_scan_rows))
            keyword_step(ctx, text);
        return;
    }
    if (debugging(debug_specials))
        std::fprintf(stderr, "Preprocessing special: %s\n", text);
    if (const SpecialRow* row = find_row(text, configuration_scan_rows, shared_scan_rows)) {
        if (row->sets_special_header)
            ctx.specials.specials.special_header_needed = true;
        row->action(ctx, text);
        return;
    }
    ctx.specials.specials.special_header_needed = true;
    if (page_is_output && text[0] != '"')
        keyword_step(ctx, text);
}

namespace {

void dispatch_at_output(const SpecialContext& ctx, char* text)
{
    if (debugging(debug_specials))
        std::fprintf(stderr, "Processing special: %s\n", text);
    if (const SpecialRow* row = find_row(text, configuration_output_rows, shared_output_rows))
        row->action(ctx, text);
    else
        figure_special(ctx, text);
}

// The limit the string pool's room sets, as at scan time.
void check_output_room(int32_t length)
{
    if (length > storage.string_pool.limit - storage.string_pool.next_string)
        fatal_error("! out of string space in dospecial");
}

} // namespace

void special_at_output(const SpecialContext& ctx, int32_t length)
{
    if (outside_limits(ctx, length, false))
        return;
    check_output_room(length);
    if (char* text = trimmed(read_text(ctx, length), length))
        dispatch_at_output(ctx, text);
}

void special_text_at_output(const SpecialContext& ctx, char* text, int32_t length)
{
    check_output_room(length);
    if (char* trimmed_text = trimmed(text, length))
        dispatch_at_output(ctx, trimmed_text);
}
