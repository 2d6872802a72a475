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

void out_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

void out_format(const char* format, ...)
{
    // Formatted into the output buffer's way: a line of our own is short;
    // a longer one (a long file name) gets a buffer of its size.
    char line[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length >= static_cast<int>(sizeof line)) {
        std::string longer(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(longer.data(), longer.size(), format, again);
        out_bytes(longer.data(), static_cast<size_t>(length));
    } else if (length > 0) {
        out_bytes(line, static_cast<size_t>(length));
    }
    va_end(again);
}

void open_stream()
{
    const char* name = facts.output_name;
    FileHandle file;
    if (!*name) {
        file = wrap_stream(stdout, false);
    } else {
        if (name[0] == '!' || name[0] == '|')
            fatal_error("! can't open output pipe");
        file = traced_open(name, "w");
        if (!file)
            fatal_error("! couldn't open PostScript file");
    }
    output.output_state = OutputState{};
    output.output_state.stream = file->fp;
    output.output_state.file = std::move(file);
    diagnostics.finish_output_hook = finish_output;
}

// The bounding box of the single page of encapsulated output comes from a
// measure of the page's contents; without one there is no box.
const char* find_epsf_box()
{
    return output.document.measure_page_box ? output.document.measure_page_box() : nullptr;
}

void write_first_line()
{
    if (settings.no_comments) {
        out_line("%!PS (but not EPSF; comments have been disabled)");
        return;
    }
    if (output.document.multiple_sections) {
        out_line("%!PS (but not EPSF because of memory limits)");
    } else {
        if (facts.encapsulated && output.document.total_pages == 1 && !facts.paper_format &&
            *settings.input_name)
            output.document.epsf_box = find_epsf_box();
        out_line(output.document.epsf_box ? "%!PS-Adobe-2.0 EPSF-2.0" : "%!PS-Adobe-2.0");
    }
    if (facts.encapsulated && !output.document.epsf_box)
        report_error("We tried, but couldn't make it EPSF.");
}

void write_creation_date()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm now = local_time_now();
    out_format("%%%%CreationDate: %s %s %02d %02d:%02d:%02d %4d\n", days[now.tm_wday % 7],
               months[now.tm_mon % 12], now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
               now.tm_year + 1900);
}

// Names separated by blanks, "%%+" lines when the first is full.
void write_document_fonts()
{
    if (output.document.document_fonts.empty())
        return;
    int room = -1;
    for (const HeaderRecord* f : output.document.document_fonts) {
        int length = static_cast<int>(std::strlen(f->name));
        if (length >= room) {
            if (room == -1) {
                out_text("%%DocumentFonts:");
                room = 56;
            } else {
                out_text("\n%%+");
                room = 69;
            }
        }
        out_char(output.output_state, ' ');
        out_text(f->name);
        room -= length + 1;
    }
    out_char(output.output_state, '\n');
}

void write_header_comments(int pages)
{
    out_format("%%%%Creator: %s\n", banner_text().c_str());
    if (*settings.input_name)
        out_format("%%%%Title: %s\n", settings.input_name);
    write_creation_date();
    if (!output.document.epsf_box) {
        // A file of its own holds one section, repeated section_copies times
        // (the collated copies of several sections go to files of their own).
        long n = static_cast<long>(pages) * facts.copies_per_section * settings.page_copies;
        if (n == 0)
            n = output.document.total_pages;
        out_format("%%%%Pages: %ld%s\n", n, settings.reverse_order ? " -1" : "");
        out_format("%%%%PageOrder: %sscend\n", settings.reverse_order ? "De" : "A");
    }
    const PaperSize* paper = output.paper_choice.chosen_paper;
    if (facts.landscape)
        out_line("%%Orientation: Landscape");
    if (output.document.epsf_box && !facts.landscape)
        out_format("%%%%BoundingBox: %s\n", output.document.epsf_box);
    else
        out_format("%%%%BoundingBox: 0 0 %d %d\n", to_points(paper->width), to_points(paper->height));
    write_document_fonts();
    send_paper_code(paper->code, true);
    out_line("%%EndComments");
}

// The words in order, quoted when they hold blanks, control characters or
// bytes above 127; lines continue with "%+".
void write_command_line()
{
    out_text("%QUILLCommandLine:");
    int column = 18;
    for (const std::string& word : output.document.command_line) {
        bool quoted = false;
        for (unsigned char c : word)
            if (c <= 32 || c >= 128)
                quoted = true;
        int width = static_cast<int>(word.size()) + 1 + (quoted ? 2 : 0);
        column += width;
        if (column > output_line_length) {
            out_text("\n%+");
            column = width + 2;
        }
        out_char(output.output_state, ' ');
        if (quoted)
            out_char(output.output_state, '"');
        out_text(word.c_str());
        if (quoted)
            out_char(output.output_state, '"');
    }
    out_char(output.output_state, '\n');
}

void write_parameters()
{
    out_format("%%QUILLParameters: dpi=%d", settings.h_dpi);
    if (settings.h_dpi != settings.v_dpi)
        out_format("x%d", settings.v_dpi);
    if (settings.compress_fonts)
        out_text(", compressed");
    if (settings.remove_comments)
        out_text(", comments removed");
    out_char(output.output_state, '\n');
    out_format("%%QUILLSource: %s\n", dvi_input.preamble_comment.c_str());
}

} // namespace

void open_output(int pages)
{
    open_stream();
    find_paper_size();
    write_first_line();
    if (!settings.no_comments)
        write_header_comments(pages);
    write_command_line();
    write_parameters();
    output.output_state.line_pos = 0;
    output.document.setup_done = false;
    if (settings.safety_enclosure)
        out_line("/SafetyEnclosure save def");
    if (!settings.no_headers)
        send_headers();
}

void emit_setup()
{
    const bool multiple = output.document.multiple_sections;
    const bool comments = !settings.no_comments;
    const char* code = output.paper_choice.chosen_paper ? output.paper_choice.chosen_paper->code : nullptr;
    new_line();
    if (!output.document.setup_done && comments) {
        out_line("%%EndProlog");
        out_line("%%BeginSetup");
        if (settings.h_dpi == settings.v_dpi)
            out_format("%%%%Feature: *Resolution %ddpi\n", settings.h_dpi);
        else
            out_format("%%%%Feature: *Resolution %dx%ddpi\n", settings.h_dpi, settings.v_dpi);
        if (multiple && code && *code) {
            out_line("TeXDict begin");
            send_paper_code(code, false);
            out_line("end");
        }
        if (settings.manual_feed)
            out_line("%%Feature: *ManualFeed True");
        if (multiple)
            out_line("%%EndSetup");
    }
    if (multiple && comments)
        out_line("%QUILLBeginSection");
    cmd_out("TeXDict");
    cmd_out("begin");
    if (output.document.setup_done || !comments || !multiple) {
        // The column counter keeps its value across this break.
        out_char(output.output_state, '\n');
        send_paper_code(code, false);
    }
    if (settings.manual_feed)
        cmd_out("@manualfeed");
    if (facts.landscape)
        cmd_out("@landscape");
    if (settings.copies != 1) {
        num_out(settings.copies);
        cmd_out("@copies");
    }
    if (!output.document.setup_done && comments) {
        new_line();
        output.document.setup_done = true;
        if (!multiple)
            out_line("%%EndSetup");
    }
}

void page_begin()
{
    reset_positions();
    new_line();
    ++output.document.page_sequence;
    int number = dvi_input.cur_page_number;
    if (!settings.no_comments) {
        if (output.document.multiple_sections)
            out_format("%%QUILLSectionPage: %d\n", number);
        else if (!output.document.epsf_box)
            out_format("%%%%Page: %d %d\n", number, output.document.page_sequence);
    }
    output.output_state.line_pos = 0;
    num_out(number);
    num_out(output.document.page_sequence - 1);
    cmd_out("bop");
    output.positions.last_delta = 0;
}

void page_end()
{
    cmd_out("eop");   // shows a pending string first
}

void finish_output()
{
    if (!output.output_state.stream)
        return;
    diagnostics.finish_output_hook = nullptr;
    out_char(output.output_state, '\n');
    out_line("userdict /end-hook known{end-hook}if");
    if (settings.safety_enclosure)
        out_line("SafetyEnclosure restore");
    if (!settings.no_comments)
        out_line("%%EOF");
    if (settings.send_control_d)
        out_char(output.output_state, 4);
    flush_output();
    output.output_state.stream = nullptr;
    bool written = file_close(output.output_state.file);
    output.output_state = OutputState{};
    if (!written)
        report_error("Problems with file writing; probably disk full.");
}

void add_document_font(const char* ps_name)
{
    for (const HeaderRecord* f : output.document.document_fonts)
        if (std::strcmp(f->name, ps_name) == 0)
            return;
    HeaderRecord* record = allocate_record<HeaderRecord>();
    record->name = new_string(ps_name);
    output.document.document_fonts.push_back(record);
}
