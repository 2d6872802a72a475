#include "dvi/page_scan.h"

#include <array>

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
bool enter_packet(Run& run, const PageScanner& scanner, const CharDesc& c)
{
    enter_virtual_char(run, c);
    if (!c.packet)
        fatal_error(scanner.missing_packet);
    FontMapEntry* first = run.pages.virtual_chars.cur_font_map;
    run.pages.virtual_chars.cur_font = nullptr;
    return first ? scanner.use_font(run, *first->font) : true;
}

// Most characters of a page were charged earlier on the page or in the
// section: those are only counted, at the cost of a look at their flags.
inline bool character(Run& run, const PageScanner& scanner, int code)
{
    FontDesc* font = run.pages.virtual_chars.cur_font;
    if (!font)
        fatal_error("! Bad DVI file: no font selected");
    if (font->load_state == load_virtual)
        return enter_packet(run, scanner, font->chars[code]);
    *scanner.characters += 1;
    if (font->chars[code].flags & scanner.charged_flags)
        return true;
    return scanner.use_char(run, *font, code);
}

// Commands the scan only reads past: it keeps no positions.
constexpr bool only_read_past(DviKind kind)
{
    switch (kind) {
    case DviKind::set_rule:
    case DviKind::put_rule:
    case DviKind::nop:
    case DviKind::push:
    case DviKind::pop:
    case DviKind::right:
    case DviKind::w0:
    case DviKind::w:
    case DviKind::x0:
    case DviKind::x:
    case DviKind::down:
    case DviKind::y0:
    case DviKind::y:
    case DviKind::z0:
    case DviKind::z:
        return true;
    default:
        return false;
    }
}

// For each opcode the scan only reads past, its length with its
// parameters; 0 for every other.
constexpr std::array<unsigned char, 256> read_past_lengths = [] {
    std::array<unsigned char, 256> lengths{};
    for (int op = 0; op < 256; ++op)
        if (only_read_past(dvi_commands[op].kind))
            lengths[op] = static_cast<unsigned char>(1 + dvi_commands[op].bytes);
    return lengths;
}();

// The letters of words: set_char commands (0..127) of a font that is not
// virtual, and the movements between them, read straight from the file's
// buffer. The count is kept in a local and added before each handler
// call, which may read it (the section scan's page cost).
bool scan_word(Run& run, const PageScanner& scanner, FontDesc& font, int code)
{
    DviInput& in = run.dvi_input;
    const unsigned char* at = in.buffer_pos;
    const unsigned char* const end = in.buffer_end;
    const auto charged = scanner.charged_flags;
    long counted = 0;
    bool go_on = true;
    for (;;) {
        ++counted;
        if (!(font.chars[code].flags & charged)) {
            *scanner.characters += counted;
            counted = 0;
            in.buffer_pos = at;
            go_on = scanner.use_char(run, font, code);
            if (!go_on)
                break;
        }
        // The rest of the word as far as its letters were charged already:
        // they are only counted. The buffer's end mark is no letter.
        const unsigned char* const from = at;
        while (*at < op_set1 && (font.chars[*at].flags & charged))
            ++at;
        counted += at - from;
        if (at == end)
            break;
        if (*at > op_set1 - 1) {
            // A movement followed by the next word's first letter, all in
            // the buffer, is read past here; anything else ends the words.
            const long length = read_past_lengths[*at];
            if (length == 0 || end - at <= length || at[length] > op_set1 - 1)
                break;
            at += length;
        }
        code = *at++;
    }
    in.buffer_pos = at;
    *scanner.characters += counted;
    return go_on;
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

ScanStep other_command(Run& run, const PageScanner& scanner, int c, const DviCommand& command)
{
    switch (command.kind) {
    case DviKind::fnt_num:
        return font_step(scanner.use_font(run, selected_font(run, c - op_fnt_num_0, scanner.names_missing_font)));
    case DviKind::fnt:
        return font_step(scanner.use_font(run, selected_font(run, dvi_parameter(run.dvi_input, command), scanner.names_missing_font)));
    default:
        if (only_read_past(command.kind)) {
            // As pass_command would, without a call.
            dvi_skip(run.dvi_input, command.bytes);
            return ScanStep::go_on;
        }
        if (pass_command(run, c, true))
            return ScanStep::go_on;
        if (run.pages.virtual_chars.depth == 0)
            return ScanStep::page_end;
        leave_virtual_char(run);
        return ScanStep::go_on;
    }
}

} // namespace

bool scan_page_commands(Run& run, const PageScanner& scanner)
{
    run.pages.virtual_chars = VirtualChars{};
    run.dvi_input.packet_pos = nullptr;
    run.dvi_input.packet_end = nullptr;
    specials_page_begin(special_context(run), false);
    for (;;) {
        int c = dvi_byte(run.dvi_input);
        if (c >= op_set1) {
            const DviCommand& command = dvi_commands[c];
            if (command.kind != DviKind::set && command.kind != DviKind::put) {
                ScanStep step = other_command(run, scanner, c, command);
                if (step == ScanStep::page_end)
                    break;
                if (step == ScanStep::stopped) {
                    leave_all_virtual_chars(run);
                    return false;
                }
                continue;
            }
            c = dvi_byte(run.dvi_input);   // set1, put1: the code follows
        } else if (!run.dvi_input.packet_pos) {
            FontDesc* font = run.pages.virtual_chars.cur_font;
            if (font && font->load_state != load_virtual) {
                if (!scan_word(run, scanner, *font, c)) {
                    leave_all_virtual_chars(run);
                    return false;
                }
                continue;
            }
        }
        if (!character(run, scanner, c)) {
            leave_all_virtual_chars(run);
            return false;
        }
    }
    specials_page_end(special_context(run), false);
    return true;
}
