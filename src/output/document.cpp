/*
 * Writes the PostScript frame around the pages of one output file at a time. open_output opens the
 * stream, picks the paper, and writes the first line, the DSC header comments, the command-line
 * and parameter lines and the prologue files. emit_setup writes the setup block once per file and
 * opens TeXDict for each section; page_begin and page_end bracket each page with bop and eop.
 * finish_output writes the trailer and closes the file. All share run.output.document and
 * run.output.output_state, and finish_output doubles as a diagnostics hook so that a fatal error
 * still closes the file.
 */
#include "output/document.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/program_identity.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "config/path_search.h"
#include "dvifile/dvi_input.h"
#include "output/paper_choice.h"
#include "output/primitives.h"
#include "platform/system.h"
#include "output/output_part.h"


namespace {

// The format attribute lets the compiler check each call's arguments against its printf format.
void out_format(const RunParts& run, const char* format, ...) __attribute__((format(printf, 2, 3)));

void out_format(const RunParts& run, const char* format, ...)
{
    // Formatted into the output buffer's way: a line of our own is short;
    // a longer one (a long file name) gets a buffer of its size.
    char line[256];
    va_list args;
    va_start(args, format);
    // vsnprintf consumes args, so a copy is kept for a second pass when the text outgrows the
    // 256-byte line. The string has room for the terminating null, which is not sent, and a
    // negative length writes nothing.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length >= static_cast<int>(sizeof line)) {
        std::string longer(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(longer.data(), longer.size(), format, again);
        out_bytes(run.output.output_state, longer.data(), static_cast<size_t>(length));
    } else if (length > 0) {
        out_bytes(run.output.output_state, line, static_cast<size_t>(length));
    }
    va_end(again);
}

void open_stream(const RunParts& run)
{
    const char* name = run.facts.output_name;
    FileHandle file;
    // An empty name sends the document to standard output; names beginning with "!" or "|" ask for
    // a pipe, which is refused as fatal.
    if (!*name) {
        file = wrap_stream(stdout, false);
    } else {
        if (name[0] == '!' || name[0] == '|')
            fatal_error("! can't open output pipe");
        file = traced_open(run.config.path_search, name, "w");
        if (!file)
            fatal_error("! couldn't open PostScript file");
    }
    run.output.output_state = OutputState{};
    run.output.output_state.stream = file->fp;
    run.output.output_state.file = std::move(file);
    // The hook is installed once the file is open, so a later fatal error still writes the trailer
    // and closes the file; finish_output clears it again.
    diagnostics.finish_output_hook = [run] { finish_output(run); };
}

// The bounding box of the single page of encapsulated output comes from a
// measure of the page's contents; without one there is no box.
const char* find_epsf_box(const RunParts& run)
{
    return run.output.document.measure_page_box ? run.output.document.measure_page_box() : nullptr;
}

void write_first_line(const RunParts& run)
{
    // With comments disabled this returns before the EPSF check, so no error is reported even when
    // encapsulated output was asked for.
    if (settings.no_comments) {
        out_line(run.output.output_state, "%!PS (but not EPSF; comments have been disabled)");
        return;
    }
    if (run.output.document.multiple_sections) {
        out_line(run.output.output_state, "%!PS (but not EPSF because of memory limits)");
    } else {
        // EPSF is tried only for encapsulated output of exactly one page, with no paper format and
        // a named input; otherwise epsf_box keeps its value.
        if (run.facts.encapsulated && run.output.document.total_pages == 1 && !run.facts.paper_format &&
            *settings.input_name)
            run.output.document.epsf_box = find_epsf_box(run);
        out_line(run.output.output_state, run.output.document.epsf_box ? "%!PS-Adobe-2.0 EPSF-2.0" : "%!PS-Adobe-2.0");
    }
    if (run.facts.encapsulated && !run.output.document.epsf_box)
        report_error("We tried, but couldn't make it EPSF.");
}

void write_creation_date(const RunParts& run)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm now = local_time_now();
    // The modulo keeps a stray tm_wday or tm_mon inside its table, and each "%%%%" writes "%%".
    out_format(run, "%%%%CreationDate: %s %s %02d %02d:%02d:%02d %4d\n", days[now.tm_wday % 7],
               months[now.tm_mon % 12], now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
               now.tm_year + 1900);
}

// Names separated by blanks, "%%+" lines when the first is full.
void write_document_fonts(const RunParts& run)
{
    if (run.output.document.document_fonts.empty())
        return;
    // A room of -1 makes the first name always open the "%%DocumentFonts:" line, which leaves 56
    // columns; continuation lines get 69. A name whose length reaches room starts a new line, so
    // with room 12 a 12-letter name goes to a "%%+" line.
    int room = -1;
    for (const HeaderRecord* f : run.output.document.document_fonts) {
        int length = static_cast<int>(std::strlen(f->name));
        if (length >= room) {
            if (room == -1) {
                out_text(run.output.output_state, "%%DocumentFonts:");
                room = 56;
            } else {
                out_text(run.output.output_state, "\n%%+");
                room = 69;
            }
        }
        out_char(run.output.output_state, ' ');
        out_text(run.output.output_state, f->name);
        room -= length + 1;
    }
    out_char(run.output.output_state, '\n');
}

void write_header_comments(const RunParts& run, int pages)
{
    out_format(run, "%%%%Creator: %s\n", banner_text().c_str());
    if (*settings.input_name)
        out_format(run, "%%%%Title: %s\n", settings.input_name);
    write_creation_date(run);
    if (!run.output.document.epsf_box) {
        // A file of its own holds one section, repeated section_copies times
        // (the collated copies of several sections go to files of their own).
        long n = static_cast<long>(pages) * run.facts.copies_per_section * settings.page_copies;
        // A pages of 0 stands for the whole document, so the count falls back to total_pages.
        // Otherwise 3 pages with 2 copies per section and 1 page copy give "%%Pages: 6".
        if (n == 0)
            n = run.output.document.total_pages;
        out_format(run, "%%%%Pages: %ld%s\n", n, settings.reverse_order ? " -1" : "");
        out_format(run, "%%%%PageOrder: %sscend\n", settings.reverse_order ? "De" : "A");
    }
    // paper is dereferenced below, relying on find_paper_size in open_output having chosen one.
    const PaperSize* paper = run.output.paper_choice.chosen_paper;
    if (run.facts.landscape)
        out_line(run.output.output_state, "%%Orientation: Landscape");
    // Landscape output always gets the full paper box in points, even when an EPSF box was
    // measured.
    if (run.output.document.epsf_box && !run.facts.landscape)
        out_format(run, "%%%%BoundingBox: %s\n", run.output.document.epsf_box);
    else
        out_format(run, "%%%%BoundingBox: 0 0 %d %d\n", to_points(paper->width), to_points(paper->height));
    write_document_fonts(run);
    send_paper_code(run, paper->code, true);
    out_line(run.output.output_state, "%%EndComments");
}

// The words in order, quoted when they hold blanks, control characters or
// bytes above 127; lines continue with "%+".
void write_command_line(const RunParts& run)
{
    out_text(run.output.output_state, "%QUILLCommandLine:");
    // 18 is the width of "%QUILLCommandLine:". width counts the word, its leading blank and two
    // quotes when quoted, and a continuation line starts at width + 2 for "%+".
    int column = 18;
    for (const std::string& word : run.output.document.command_line) {
        bool quoted = false;
        for (unsigned char c : word)
            if (c <= 32 || c >= 128)
                quoted = true;
        int width = static_cast<int>(word.size()) + 1 + (quoted ? 2 : 0);
        column += width;
        if (column > output_line_length) {
            out_text(run.output.output_state, "\n%+");
            column = width + 2;
        }
        out_char(run.output.output_state, ' ');
        if (quoted)
            out_char(run.output.output_state, '"');
        out_text(run.output.output_state, word.c_str());
        if (quoted)
            out_char(run.output.output_state, '"');
    }
    out_char(run.output.output_state, '\n');
}

void write_parameters(const RunParts& run)
{
    // As a printf format, "%%QUILLParameters" writes a single percent sign, matching the
    // "%QUILLCommandLine" line written with out_text.
    out_format(run, "%%QUILLParameters: dpi=%d", settings.h_dpi);
    if (settings.h_dpi != settings.v_dpi)
        out_format(run, "x%d", settings.v_dpi);
    if (settings.compress_fonts)
        out_text(run.output.output_state, ", compressed");
    if (settings.remove_comments)
        out_text(run.output.output_state, ", comments removed");
    out_char(run.output.output_state, '\n');
    out_format(run, "%%QUILLSource: %s\n", run.dvi_input.preamble_comment.c_str());
}

} // namespace

void open_output(const RunParts& run, int pages)
{
    // The stream must exist before anything is written, and the paper must be chosen before the
    // header comments, whose bounding box and paper code use it.
    open_stream(run);
    find_paper_size(run);
    write_first_line(run);
    if (!settings.no_comments)
        write_header_comments(run, pages);
    write_command_line(run);
    write_parameters(run);
    run.output.output_state.line_pos = 0;
    // A new file needs its own setup block, which emit_setup writes on its next call.
    run.output.document.setup_done = false;
    // The save opened here is closed by "SafetyEnclosure restore" in finish_output.
    if (settings.safety_enclosure)
        out_line(run.output.output_state, "/SafetyEnclosure save def");
    if (!settings.no_headers)
        send_headers(run);
}

void emit_setup(const RunParts& run)
{
    const bool multiple = run.output.document.multiple_sections;
    const bool comments = !settings.no_comments;
    const char* code = run.output.paper_choice.chosen_paper ? run.output.paper_choice.chosen_paper->code : nullptr;
    new_line(run.output.output_state);
    // On the first call for a file with comments, several sections get the paper code inside the
    // setup, wrapped in its own TeXDict begin … end, and the setup closes at once. With one
    // section, "%%EndSetup" waits until after the page-device commands below, so those commands
    // fall inside the setup.
    if (!run.output.document.setup_done && comments) {
        out_line(run.output.output_state, "%%EndProlog");
        out_line(run.output.output_state, "%%BeginSetup");
        if (settings.h_dpi == settings.v_dpi)
            out_format(run, "%%%%Feature: *Resolution %ddpi\n", settings.h_dpi);
        else
            out_format(run, "%%%%Feature: *Resolution %dx%ddpi\n", settings.h_dpi, settings.v_dpi);
        if (multiple && code && *code) {
            out_line(run.output.output_state, "TeXDict begin");
            send_paper_code(run, code, false);
            out_line(run.output.output_state, "end");
        }
        if (settings.manual_feed)
            out_line(run.output.output_state, "%%Feature: *ManualFeed True");
        if (multiple)
            out_line(run.output.output_state, "%%EndSetup");
    }
    if (multiple && comments)
        out_line(run.output.output_state, "%QUILLBeginSection");
    cmd_out(run.output.output_state, "TeXDict");
    cmd_out(run.output.output_state, "begin");
    // Every other case sends the paper code after "TeXDict begin": later sections of a
    // multi-section file, output without comments, and single-section files.
    if (run.output.document.setup_done || !comments || !multiple) {
        // The column counter keeps its value across this break.
        out_char(run.output.output_state, '\n');
        send_paper_code(run, code, false);
    }
    if (settings.manual_feed)
        cmd_out(run.output.output_state, "@manualfeed");
    if (run.facts.landscape)
        cmd_out(run.output.output_state, "@landscape");
    if (settings.copies != 1) {
        num_out(run.output.output_state, settings.copies);
        cmd_out(run.output.output_state, "@copies");
    }
    // setup_done is set only when comments are on, so without comments every call takes the
    // per-section path.
    if (!run.output.document.setup_done && comments) {
        new_line(run.output.output_state);
        run.output.document.setup_done = true;
        if (!multiple)
            out_line(run.output.output_state, "%%EndSetup");
    }
}

void page_begin(const RunParts& run)
{
    reset_positions(run.output.positions);
    new_line(run.output.output_state);
    // open_output never resets page_sequence, so the "%%Page:" ordinal keeps counting across
    // output files, while bop gets it zero-based. The third page begun, numbered 7, gives "%%Page:
    // 7 3" and "7 2 bop".
    ++run.output.document.page_sequence;
    int number = run.dvi_input.cur_page_number;
    if (!settings.no_comments) {
        if (run.output.document.multiple_sections)
            out_format(run, "%%QUILLSectionPage: %d\n", number);
        else if (!run.output.document.epsf_box)
            out_format(run, "%%%%Page: %d %d\n", number, run.output.document.page_sequence);
    }
    run.output.output_state.line_pos = 0;
    num_out(run.output.output_state, number);
    num_out(run.output.output_state, run.output.document.page_sequence - 1);
    cmd_out(run.output.output_state, "bop");
    run.output.positions.last_delta = 0;
}

void page_end(const RunParts& run)
{
    cmd_out(run.output.output_state, "eop");   // shows a pending string first
}

void finish_output(const RunParts& run)
{
    // Without an open stream this does nothing, so a second call, from the hook or from the run,
    // is harmless.
    if (!run.output.output_state.stream)
        return;
    // The hook is cleared first, so it cannot call this function again.
    diagnostics.finish_output_hook = nullptr;
    out_char(run.output.output_state, '\n');
    out_line(run.output.output_state, "userdict /end-hook known{end-hook}if");
    if (settings.safety_enclosure)
        out_line(run.output.output_state, "SafetyEnclosure restore");
    if (!settings.no_comments)
        out_line(run.output.output_state, "%%EOF");
    if (settings.send_control_d)
        out_char(run.output.output_state, 4);
    flush_output(run.output.output_state);
    // The stream pointer is cleared before the close and the whole state reset after it, so the
    // write-failure report comes only once the file is closed.
    run.output.output_state.stream = nullptr;
    bool written = file_close(run.output.output_state.file);
    run.output.output_state = OutputState{};
    if (!written)
        report_error("Problems with file writing; probably disk full.");
}

void add_document_font(const RunParts& run, const char* ps_name)
{
    // A linear search keeps each name once, in order of first use.
    for (const HeaderRecord* f : run.output.document.document_fonts)
        if (std::strcmp(f->name, ps_name) == 0)
            return;
    HeaderRecord* record = allocate_record<HeaderRecord>();
    record->name = new_string(ps_name);
    run.output.document.document_fonts.push_back(record);
}
