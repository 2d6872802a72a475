/*
 * Writes the literal PostScript of specials. ps_special sorts the "ps:" forms.
 * quoted_literal_special wraps a quoted text in the figure frame, emit_header_specials wraps the
 * collected header texts in a definition block, and plot_file hands a file name to the figure
 * copier. Every form except plot_file writes its text through emit_literal_ps.
 */
#include "specials/literal_ps.h"

#include <cstring>
#include <vector>

#include "output/file_copy.h"
#include "output/primitives.h"
#include "specials/special_actions.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"
#include "output/output_part.h"

namespace {

// "ps: plotfile name": a PostScript file copied in at the current position.
void plot_file(const SpecialContext& ctx, char* text)
{
    // 13 is the length of "ps: plotfile ", the prefix ps_special matched before calling here.
    char* name = text + 13;
    while (*name == ' ')
        ++name;
    char close = ' ';
    if (*name == '"') {
        close = '"';
        ++name;
    }
    // The name is cut in place at the closing quote or first blank; with no closer it runs to the
    // end of the text.
    if (char* end = std::strchr(name, close))
        *end = '\0';
    // A leading backquote is dropped from the name and passed on as the flag.
    bool backquote = *name == '`';
    copy_figure_file(ctx.parts(), backquote ? name + 1 : name, backquote);
}

} // namespace

void emit_literal_ps(const SpecialContext& ctx, const char* text)
{
    out_char(ctx.output.output_state, '\n');
    int column = 0;
    bool in_string = false;
    char previous = '\0';
    for (const char* p = text; *p; ++p) {
        char c = *p;
        // The blank that follows 66 written characters is not written but replaced by the line
        // break. For example, a 67th character that is a blank outside a string ends the line.
        if (column > 65 && c == ' ' && !in_string) {
            out_char(ctx.output.output_state, '\n');
            column = 0;
        } else {
            out_char(ctx.output.output_state, c);
            ++column;
        }
        // A parenthesis right after a backslash is escaped and leaves the string state unchanged.
        if (c == '(' && previous != '\\')
            in_string = true;
        else if (c == ')' && previous != '\\')
            in_string = false;
        previous = c;
    }
    out_char(ctx.output.output_state, '\n');
}

void emit_header_specials(const SpecialContext& ctx)
{
    if (!ctx.specials.specials.header_specials)
        return;
    cmd_out(ctx.output.output_state, "TeXDict");
    cmd_out(ctx.output.output_state, "begin");
    cmd_out(ctx.output.output_state, "@defspecial\n");
    std::vector<const HeaderSpecial*> newest_first;
    // The list is linked newest first, so the vector is walked backwards to write the oldest text
    // first.
    for (const HeaderSpecial* h = ctx.specials.specials.header_specials; h; h = h->next)
        newest_first.push_back(h);
    for (auto h = newest_first.rbegin(); h != newest_first.rend(); ++h)
        emit_literal_ps(ctx, (*h)->text);
    cmd_out(ctx.output.output_state, "\n@fedspecial");
    cmd_out(ctx.output.output_state, "end");
}

// Runs in the figure frame: origin at the reference point, units of big
// points, y upwards.
void quoted_literal_special(const SpecialContext& ctx, char* text)
{
    sync_position(ctx.output.output_state, ctx.output.positions);
    cmd_out(ctx.output.output_state, "@beginspecial");
    cmd_out(ctx.output.output_state, "@setspecial");
    emit_literal_ps(ctx, text + 1);
    cmd_out(ctx.output.output_state, "\n@endspecial");
}

// Runs in the page's own coordinates. "ps::" forms write the text alone;
// "ps:" text is followed by a full move, since it may have moved the
// current point.
void ps_special(const SpecialContext& ctx, char* text)
{
    reset_positions(ctx.output.positions);
    if (text[3] == ':') {
        char* rest = text + 4;
        // The offsets skip "ps::[begin]" (11) and "ps::[end]" (9); only the begin form syncs the
        // position before its text.
        if (std::strncmp(rest, "[begin]", 7) == 0) {
            sync_position(ctx.output.output_state, ctx.output.positions);
            emit_literal_ps(ctx, text + 11);
        } else if (std::strncmp(rest, "[end]", 5) == 0) {
            emit_literal_ps(ctx, text + 9);
        } else {
            emit_literal_ps(ctx, rest);
        }
    } else if (std::strncmp(text + 3, " plotfile ", 10) == 0) {
        sync_position(ctx.output.output_state, ctx.output.positions);
        plot_file(ctx, text);
    } else {
        sync_position(ctx.output.output_state, ctx.output.positions);
        emit_literal_ps(ctx, text + 3);
        reset_positions(ctx.output.positions);
        sync_position(ctx.output.output_state, ctx.output.positions);
    }
}
