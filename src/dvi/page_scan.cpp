#include "dvi/page_scan.h"

#include "base/diagnostics.h"
#include "dvi/page_skip.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "specials/color.h"
#include "specials/ky_special.h"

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

int character(const PageScanner& scanner, int code)
{
    FontDesc* font = virtual_chars.cur_font;
    if (!font)
        report_error("! Bad DVI file: no font selected");
    if (font->load_state == load_virtual)
        return enter_packet(scanner, font->chars[code]);
    return scanner.use_char(*font, code);
}

} // namespace

bool scan_page_commands(const PageScanner& scanner)
{
    virtual_chars = VirtualChars{};
    virtual_chars.cur_font_map = font_tables.dvi_fonts;
    dvi_input.packet_pos = nullptr;
    dvi_input.packet_end = nullptr;
    reset_points();
    bop_color(false);
    for (;;) {
        int c = dvi_byte();
        int go_on = 1;
        if (c < op_set1 || c == op_set1 || c == op_put1) {
            go_on = character(scanner, c < op_set1 ? c : dvi_byte());
        } else if (c >= op_fnt_num_0 && c < op_fnt1 + 4) {
            int32_t number = c < op_fnt1 ? c - op_fnt_num_0 : dvi_length(c - op_fnt1 + 1);
            go_on = scanner.use_font(*font_of_number(number));
        } else if (!pass_command(c, 1)) {
            if (virtual_chars.depth == 0)
                return true;
            leave_virtual_char();
        }
        if (!go_on) {
            leave_all_virtual_chars();
            return false;
        }
    }
}
