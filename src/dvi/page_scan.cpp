#include "dvi/page_scan.h"

#include "base/diagnostics.h"
#include "dvi/page_skip.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "specials/page_hooks.h"

namespace {

// Continues inside the packet of a virtual character, with the first font
// of the virtual font's list current (none when the list is empty).
int enter_packet(const PageScanner& scanner, const CharDesc& c)
{
    enter_virtual_char(c);
    if (!c.packet)
        report_error(scanner.missing_packet);
    FontMapEntry* first = virtual_chars.cur_font_map;
    virtual_chars.cur_font = nullptr;
    return first ? scanner.use_font(*first->font) : 1;
}

// Most characters of a page were charged earlier on the page or in the
// section: those are only counted, at the cost of a look at their flags.
inline int character(const PageScanner& scanner, int code)
{
    FontDesc* font = virtual_chars.cur_font;
    if (!font)
        report_error("! Bad DVI file: no font selected");
    if (font->load_state == load_virtual)
        return enter_packet(scanner, font->chars[code]);
    *scanner.characters += 1;
    if (font->chars[code].flags & scanner.charged_flags)
        return 1;
    return scanner.use_char(*font, code);
}

// A command other than a character: 1 to go on, 0 when a handler stopped
// the scan, -1 at the page's eop.
int other_command(const PageScanner& scanner, int c, const DviCommand& command)
{
    switch (command.kind) {
    case DviKind::fnt_num:
        return scanner.use_font(selected_font(c - op_fnt_num_0, scanner.names_missing_font));
    case DviKind::fnt:
        return scanner.use_font(selected_font(dvi_parameter(command), scanner.names_missing_font));
    default:
        if (pass_command(c, 1))
            return 1;
        if (virtual_chars.depth == 0)
            return -1;
        leave_virtual_char();
        return 1;
    }
}

} // namespace

bool scan_page_commands(const PageScanner& scanner)
{
    virtual_chars = VirtualChars{};
    dvi_input.packet_pos = nullptr;
    dvi_input.packet_end = nullptr;
    specials_page_begin(false);
    for (;;) {
        int c = dvi_byte();
        if (c >= op_set1) {
            const DviCommand& command = dvi_commands[c];
            if (command.kind != DviKind::set && command.kind != DviKind::put) {
                int result = other_command(scanner, c, command);
                if (result < 0)
                    break;
                if (result == 0) {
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
    specials_page_end(false);
    return true;
}
