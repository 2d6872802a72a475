/*
 * Feeds special texts through the DVI byte readers, as packets or as whole pages of a built DVI
 * file. It also writes an output file in the same order the section output uses: the prologues,
 * the header specials, @start and the setup, then the pages, then the trailer. SpecialDocument
 * mimics the scan pass, which either scans or skips each page. Its output method mimics the page
 * interpreter, handling only specials, rules and right and down moves, with positions counted in
 * pixels from (0, 0).
 */
#include "dvi/run_state.h"
#include "support/special_pages.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/page_skip.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "output/document.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "specials/color.h"
#include "specials/literal_ps.h"
#include "specials/page_hooks.h"
#include "specials/specials.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/section_head.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// The text becomes the current packet, so the reader sees exactly length bytes. Afterwards every
// byte must have been read, and the packet pointers are cleared so that a later read cannot
// continue inside this text.
void as_packet(const std::string& text, void (*reader)(int32_t, bool), bool page_is_output)
{
    use_packet(text);
    reader(static_cast<int32_t>(text.size()), page_is_output);
    EXPECT_EQ(test_run.dvi_input.packet_pos, test_run.dvi_input.packet_end) << "the special's bytes are consumed";
    test_run.dvi_input.packet_pos = test_run.dvi_input.packet_end = nullptr;
}

} // namespace

void scan_special(const std::string& text, bool page_is_output)
{
    as_packet(text, [](int32_t length, bool output) { special_at_scan(special_context(test_run), length, output); }, page_is_output);
}

void output_special(const std::string& text)
{
    // The output dispatch takes no output flag, so the false passed here is ignored.
    as_packet(text, [](int32_t length, bool) { special_at_output(special_context(test_run), length); }, false);
}

// file is declared after dir, so dir.path exists when file is built from it.
SpecialOutput::SpecialOutput(int dpi) : file(dir.path / "out.ps")
{
    settings.quiet = true;
    test_run.dvi_input.mag = 1000;
    settings.h_dpi = settings.v_dpi = dpi;
    settings.input_name = new_string("test.dvi");
    test_run.facts.output_name = new_string(file.string());
    // The temporary directory comes first on the path, followed by a second directory separated by
    // a semicolon.
    settings.header_path = new_string(dir.path.string() + ";c:\\tarvo\\data\\quill");
    settings.figure_path = settings.header_path;
    settings.pict_path = new_string(dir.path.string());
}

void SpecialOutput::open(const std::vector<std::string>& prologues)
{
    // The prologues are added before open_output writes the output head.
    for (const std::string& name : prologues)
        add_header(run_parts(test_run), name.c_str());
    open_output(run_parts(test_run), 0);
    emit_header_specials(special_context(test_run));
    write_section_head("(test.dvi)");
}

void SpecialOutput::begin_page()
{
    page_begin(run_parts(test_run));
}

void SpecialOutput::end_page()
{
    page_end(run_parts(test_run));
}

std::string SpecialOutput::finish()
{
    write_section_trailer();
    return read_file(file);
}

// The page start positions are copied before the bytes are attached, so seek_page can jump to any
// page directly.
SpecialDocument::SpecialDocument(const DviWriter& dvi) : bops_(dvi.bop_positions())
{
    attach_dvi_bytes(dvi.bytes());
}

void SpecialDocument::seek_page(int n)
{
    // at throws for a page number outside 1 to the page count. The first quad after the stored
    // position becomes the current page number, and the rest of the bop is skipped.
    dvi_seek(test_run.dvi_input, bops_.at(n - 1));
    test_run.dvi_input.cur_page_number = dvi_signed_quad(test_run.dvi_input);
    dvi_skip(test_run.dvi_input, bop_rest_bytes);
}

void SpecialDocument::scan(const std::set<int>& output_pages)
{
    for (int n = 1; n <= static_cast<int>(bops_.size()); ++n) {
        seek_page(n);
        if (!output_pages.count(n)) {
            // An unlisted page goes through skip_page, so its specials are never seen by the scan.
            skip_page(test_run);
            continue;
        }
        specials_page_begin(special_context(test_run), false);
        // Every opcode other than xxx is passed over by its parameter byte count from
        // dvi_commands. The stream must therefore stay aligned, or a parameter byte would be read
        // as an opcode.
        for (int c; (c = dvi_byte(test_run.dvi_input)) != op_eop;) {
            const DviCommand& command = dvi_commands[c];
            if (command.kind == DviKind::xxx)
                special_at_scan(special_context(test_run), dvi_parameter(test_run.dvi_input, command), true);
            else
                dvi_skip(test_run.dvi_input, command.bytes);
        }
        specials_page_end(special_context(test_run), false);
    }
}

void SpecialDocument::output(int n)
{
    seek_page(n);
    page_begin(run_parts(test_run));
    specials_page_begin(special_context(test_run), true);
    PositionState& p = test_run.output.positions;
    p.cur_h = p.cur_v = 0;
    for (int c; (c = dvi_byte(test_run.dvi_input)) != op_eop;) {
        const DviCommand& command = dvi_commands[c];
        if (command.kind == DviKind::xxx) {
            special_at_output(special_context(test_run), dvi_parameter(test_run.dvi_input, command));
        } else if (c == op_set_rule || c == op_put_rule) {
            // The DVI rule order is height first, then width. set_rule advances h by the width,
            // and put_rule does not.
            int height = dvi_signed_quad(test_run.dvi_input);
            int width = dvi_signed_quad(test_run.dvi_input);
            draw_rule(test_run.output.output_state, test_run.output.positions, width, height);
            if (c == op_set_rule)
                p.cur_h += width;
        } else if (c >= op_right1 && c < op_right1 + 4) {
            // The length follows from the opcode. For example, right3 is op_right1 + 2, so it
            // reads a 3-byte signed value.
            p.cur_h += dvi_signed_value(test_run.dvi_input, c - op_right1 + 1);
        } else if (c >= op_down1 && c < op_down1 + 4) {
            p.cur_v += dvi_signed_value(test_run.dvi_input, c - op_down1 + 1);
        } else {
            // Characters, font changes and every other opcode are passed over, so this output
            // draws only rules and specials.
            dvi_skip(test_run.dvi_input, command.bytes);
        }
    }
    specials_page_end(special_context(test_run), true);
    page_end(run_parts(test_run));
}
