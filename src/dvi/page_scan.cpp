#include "dvi/page_scan.h"

#include "dvi/run_state.h"
#include "base/diagnostics.h"
#include "dvi/page_skip.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "specials/page_hooks.h"
#include "dvi/page_part.h"

namespace {

// Continues inside the packet of a virtual character, with the first font
// of the virtual font's list current (none when the list is empty).
bool enter_packet(const PageScanner& scanner, const CharDesc& c)
{
    enter_virtual_char(c);
    if (!c.packet)
        fatal_error(scanner.missing_packet);
    FontMapEntry* first = pages.virtual_chars.cur_font_map;
    pages.virtual_chars.cur_font = nullptr;
    return first ? scanner.use_font(*first->font) : true;
}

// Most characters of a page were charged earlier on the page or in the
// section: those are only counted, at the cost of a look at their flags.
inline bool character(const PageScanner& scanner, int code)
{
    FontDesc* font = pages.virtual_chars.cur_font;
    if (!font)
        fatal_error("! Bad DVI file: no font selected");
    if (font->load_state == load_virtual)
        return enter_packet(scanner, font->chars[code]);
    *scanner.characters += 1;
    if (font->chars[code].flags & scanner.charged_flags)
        return true;
    return scanner.use_char(*font, code);
}

// Where the scan stands after a command other than a character.
enum class ScanStep : unsigned char {
    go_on,
    stopped,    // a handler stopped the scan
    page_end,   // the page's eop
};

ScanStep font_step(bool go_on)
{
    return go_on ? ScanStep::go_on : ScanStep::stopped;
}

ScanStep other_command(const PageScanner& scanner, int c, const DviCommand& command)
{
    switch (command.kind) {
    case DviKind::fnt_num:
        return font_step(scanner.use_font(selected_font(c - op_fnt_num_0, scanner.names_missing_font)));
    case DviKind::fnt:
        return font_step(scanner.use_font(selected_font(dvi_parameter(command), scanner.names_missing_font)));
    default:
        if (pass_command(c, true))
            return ScanStep::go_on;
        if (pages.virtual_chars.depth == 0)
            return ScanStep::page_end;
        leave_virtual_char();
        return ScanStep::go_on;
    }
}

} // namespace

bool scan_page_commands(const PageScanner& scanner)
{
    pages.virtual_chars = VirtualChars{};
    dvi_input.packet_pos = nullptr;
    dvi_input.packet_end = nullptr;
    specials_page_begin(the_run_specials, false);
    for (;;) {
        int c = dvi_byte();
        if (c >= op_set1) {
            const DviCommand& command = dvi_commands[c];
            if (command.kind != DviKind::set && command.kind != DviKind::put) {
                ScanStep step = other_command(scanner, c, command);
                if (step == ScanStep::page_end)
                    break;
                if (step == ScanStep::stopped) {
                    leave_all_virtual_chars();
                    return false;
                }
                continue;
            }
            c = dvi_byte();   // set1, put1: the code follows
        }
        if (!character(scanner, c)) {
            leave_all_virtual_chars();
            return false;
        }
    }
    specials_page_end(the_run_specials, false);
    return true;
}
