/*
 * Writes one section of pages into the open output. section_head calls @start with the paper size,
 * magnification, resolutions and file name, then downloads each section font's marked characters.
 * With several sections the setup comes before @start; with a single section it comes after the
 * downloads. output_pages walks the section's pages, forwards from section.start or backwards
 * through the bop back pointers, passes over pages the filters reject and interprets each selected
 * page page_copies times. do_section repeats that walk once per section copy between the head and
 * section_trailer, while the progress on standard error tracks its column for wrapping.
 */
#include "dvi/section_output.h"
#include "dvi/run_state.h"

#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "dvi/page_interpreter.h"
#include "dvi/page_skip.h"
#include "dvi/page_walk.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "fonts/font_download.h"
#include "output/document.h"
#include "output/included_fonts.h"
#include "output/primitives.h"
#include "output/output_part.h"
#include "fonts/font_part.h"

namespace {

// Column past which the progress line wraps onto a new line of standard error.
constexpr int progress_width = 75;

// The bop parameters after \count0 up to the back pointer.
constexpr long bop_counts_bytes = 36;

// The DVI file's name as a PostScript string of at most 99 characters;
// the characters that would end the string early are escaped.
std::string name_token(const char* name)
{
    std::string token = "(";
    // i counts source characters, so escapes do not use up the 99; for example a(b.dvi becomes
    // (a\(b.dvi).
    for (int i = 0; i < 99 && name[i]; ++i) {
        char c = name[i];
        if (c == '(' || c == ')' || c == '\\')
            token += '\\';
        token += c;
    }
    return token + ")";
}

void section_head(Run& run, const Section& section)
{
    const bool multiple = run.output.document.multiple_sections;
    // Several sections each bring their own setup before @start and open with bos; a single
    // section calls @start inside TeXDict and emits the setup only after its fonts.
    if (multiple) {
        emit_setup(run_parts(run));
    } else {
        cmd_out(run.output.output_state, "TeXDict");
        cmd_out(run.output.output_state, "begin");
    }
    num_out(run.output.output_state, run.facts.paper_width);
    num_out(run.output.output_state, run.facts.paper_height);
    num_out(run.output.output_state, run.dvi_input.mag);
    num_out(run.output.output_state, settings.h_dpi);
    num_out(run.output.output_state, settings.v_dpi);
    cmd_out(run.output.output_state, name_token(run.facts.full_input_name).c_str());
    cmd_out(run.output.output_state, "@start");
    if (multiple)
        cmd_out(run.output.output_state, "bos");
    int number = 1;
    forget_letter_drifts(run.pages.page);
    for (const SectionFont* f = section.fonts; f; f = f->next) {
        // A font used by the section's included PostScript is downloaded with ps_used_download;
        // the loop at the end sets every section font's flag back to 0.
        if (f->ps_used)
            f->font->ps_used = ps_used_download;
        // Fonts are numbered 1, 2, 3 in section order, and only the codes the section scan marked
        // are sent.
        download_font(run.fonts, run.output, *f->font, f->codes, number++);
    }
    store_included_fonts(run_parts(run));
    if (!multiple) {
        cmd_out(run.output.output_state, "end");
        emit_setup(run_parts(run));
    }
    for (const SectionFont* f = section.fonts; f; f = f->next)
        f->font->ps_used = 0;
}

void section_trailer(Run& run)
{
    const bool multiple = run.output.document.multiple_sections;
    const bool comments = !settings.no_comments;
    // A single section ends with %%Trailer before end; with several, each gets its own trailer
    // comment and eos, and %QUILLEndSection after end.
    if (!multiple && comments) {
        new_line(run.output.output_state);
        out_line(run.output.output_state, "%%Trailer");
    }
    if (multiple) {
        if (comments) {
            new_line(run.output.output_state);
            out_line(run.output.output_state, "%QUILLSectionTrailer");
        }
        cmd_out(run.output.output_state, "eos");
    }
    cmd_out(run.output.output_state, "end");
    if (multiple && comments) {
        new_line(run.output.output_state);
        out_line(run.output.output_state, "%QUILLEndSection");
        // Marks the output as standing at the start of a line after the closing comment.
        run.output.output_state.line_pos = 0;
    }
}

// The progress line: "[12" before a page, a dot per further copy, "] "
// after it. Room for the dots is kept when there are few.
void progress_page_start(const DviInput& in)
{
    if (settings.quiet)
        return;
    char number[16];
    // k is the columns the page needs besides '[': its digits plus one per further copy when there
    // are fewer than 20; for example page 12 with 3 copies gives 2+2=4, then 5 with the bracket.
    int k = std::snprintf(number, sizeof number, "%ld", static_cast<long>(in.cur_page_number));
    if (settings.page_copies < 20)
        k += settings.page_copies - 1;
    int& column = diagnostics.progress_column;
    // With 20 or more copies no room is kept for the dots, and progress_copy wraps them one by
    // one.
    if (k + column > progress_width) {
        std::fputc('\n', stderr);
        column = 0;
    }
    column += k + 1;
    std::fprintf(stderr, "[%s", number);
    std::fflush(stderr);
}

void progress_copy()
{
    if (settings.quiet)
        return;
    int& column = diagnostics.progress_column;
    if (column + 1 > progress_width) {
        std::fputc('\n', stderr);
        column = 0;
    }
    std::fputc('.', stderr);
    std::fflush(stderr);
    column += 1;
}

void progress_page_end()
{
    if (settings.quiet)
        return;
    std::fputs("] ", stderr);
    std::fflush(stderr);
    diagnostics.progress_column += 2;
}

// Backwards, pages are reached through the back pointers of their bops;
// one that does not lead to a bop is a damaged file.
void seek_back_position(DviInput& in, long position)
{
    // position is just after a bop byte, so the byte before it must be op_bop; a position below 1
    // or a failed seek is fatal too.
    if (position < 1 || !dvi_seek(in, position - 1) || dvi_byte(in) != op_bop)
        fatal_error("! Bad DVI file: expected bop");
}

// The back pointer of the page whose bop ends at `here`: the page before
// lies before it, or the walk could go round in circles.
long back_position(DviInput& in, long here)
{
    // The pointer is the previous bop's own offset; adding 1 gives the position just after that
    // bop byte, as all positions are kept, for example 14 gives 15.
    long back = long{dvi_signed_quad(in)} + 1;
    // Only backwards does the walk follow this pointer, so only then must it lie before the
    // current page.
    if (settings.reverse_order && back >= here)
        fatal_error("! Bad DVI file: expected bop");
    return back;
}

void output_page(Run& run)
{
    long again = 0;
    for (int i = 0; i < settings.page_copies; ++i) {
        // After the bop is read the reader stands at the page's first command; that position is
        // saved once so that each further copy re-reads the page from it.
        if (i == 0 && settings.page_copies > 1)
            again = dvi_tell(run.dvi_input);
        if (i > 0) {
            dvi_seek(run.dvi_input, again);
            progress_copy();
        }
        interpret_page(run);
    }
}

void output_pages(Run& run, const Section& section)
{
    DviInput& in = run.dvi_input;
    const bool reverse = settings.reverse_order;
    if (!reverse)
        dvi_seek(in, section.start);
    long back = section.start;
    // n counts only selected pages, as page_count does; filtered pages are passed without lowering
    // it.
    for (long n = section.page_count; n > 0;) {
        // back starts as section.start (with -r the section's last page) and then follows each
        // page's back pointer.
        if (reverse)
            seek_back_position(in, back);
        const long here = back;
        // \count0, the first bop parameter, decides the filter and the progress number.
        in.cur_page_number = dvi_signed_quad(in);
        if (!page_is_selected(run, in.cur_page_number)) {
            if (reverse) {
                // Backwards the page body is never read: only the other counts are skipped to
                // reach the back pointer.
                dvi_skip(in, bop_counts_bytes);
                back = back_position(in, here);
            } else {
                // skip_nops reads through nops, specials and font definitions and consumes the
                // next bop byte, leaving the reader on the next \count0.
                dvi_skip(in, bop_rest_bytes);
                skip_page(run);
                skip_nops(run);
            }
            continue;
        }
        progress_page_start(in);
        // The back pointer is read in both directions so that the reader stands at the page's
        // first command for interpret_page.
        dvi_skip(in, bop_counts_bytes);
        back = back_position(in, here);
        output_page(run);
        progress_page_end();
        // Forwards this reaches the next page's \count0; backwards the seek at the top of the loop
        // does that.
        if (!reverse)
            skip_nops(run);
        n -= 1;
    }
}

} // namespace

void do_section(Run& run, const Section& section, int copies)
{
    section_head(run, section);
    // Each section copy walks the pages again, while the fonts were downloaded once in
    // section_head.
    for (int copy = 0; copy < copies; ++copy)
        output_pages(run, section);
    section_trailer(run);
}
