#include "dvi/sectioning.h"

#include <climits>
#include <cstdio>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "dvi/page_scan.h"
#include "dvi/page_skip.h"
#include "dvi/page_walk.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "dvifile/preamble.h"
#include "fonts/font_costs.h"
#include "fonts/glyph_repack.h"
#include "output/document.h"
#include "output/included_fonts.h"
#include "fonts/font_loading.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "dvi/page_part.h"


namespace {

void charge(long cost)
{
    long long left = static_cast<long long>(fonts.font_budget.font_memory_left) - cost;
    fonts.font_budget.font_memory_left = left < INT_MIN ? INT_MIN : static_cast<int>(left);
}

// A section's first page always goes in.
bool fits()
{
    return fonts.font_budget.font_memory_left > pages.sectioning.page_cost || pages.sectioning.pages_in_section == 0;
}

// A character of a font that is not virtual, not yet charged; the scan
// counts it in the page's cost.
bool scan_character(FontDesc& font, int code)
{
    return use_char(font, font.chars[code]);
}

const PageScanner section_scanner = {
    use_font,
    scan_character,
    &pages.sectioning.page_cost,
    char_prev_page | char_this_page,
    "! a non-existent virtual character is being used; check vf/tfm files",
    true,
};

// What a figure on the page uses is charged like the page's own; the
// scan's current font stays the one the page selected.
bool charge_included_char(FontDesc& font, int code)
{
    pages.sectioning.page_cost += 1;
    return scan_character(font, code);
}

const IncludedFontCharges included_font_charges = {
    charge_font,
    charge_included_char,
    &pages.sectioning.page_cost,
    false,
};

// The page's result once its eop is read.
PageFit page_result()
{
    if (fonts.font_budget.font_memory_left > pages.sectioning.page_cost)
        return PageFit::fits;
    if (pages.sectioning.pages_in_section > 0)
        return PageFit::section_full;
    std::fprintf(stderr, "Page %ld may be too complex to print\n", static_cast<long>(dvi_input.cur_page_number));
    return PageFit::alone_too_big;
}

// Every font starts the section uncharged, its characters uncounted.
void start_section_fonts()
{
    for (FontDesc* f = fonts.font_tables.font_list; f; f = f->next) {
        f->ps_font_number = 0;
        if (f->load_state == load_loaded)
            for (CharDesc& c : f->chars)
                c.flags &= static_cast<uint8_t>(~(char_this_page | char_prev_page));
    }
}

// After a page of the section: what it counted now counts for the section.
void close_page_marks()
{
    for (FontDesc* f = fonts.font_tables.font_list; f; f = f->next) {
        if (f->load_state != load_loaded)
            continue;
        if (f->ps_used & ps_used_page)
            f->ps_used = static_cast<uint8_t>((f->ps_used & ~ps_used_page) | ps_used_section);
        for (CharDesc& c : f->chars)
            if (c.flags & char_this_page)
                c.flags = static_cast<uint8_t>((c.flags & ~char_this_page) | char_prev_page);
    }
}

SectionFont* section_fonts()
{
    SectionFont* first = nullptr;
    SectionFont** link = &first;
    for (FontDesc* f = fonts.font_tables.font_list; f; f = f->next) {
        if (f->load_state != load_loaded || f->ps_font_number == 0)
            continue;
        SectionFont* entry = allocate_record<SectionFont>();
        entry->font = f;
        entry->ps_used = (f->ps_used & ps_used_section) != 0;
        f->ps_used = static_cast<uint8_t>(f->ps_used & ~ps_used_section);
        for (int code = 0; code < 256; ++code)
            if (f->chars[code].flags & char_prev_page)
                entry->codes.add(code);
        *link = entry;
        link = &entry->next;
    }
    return first;
}

void record_section(long start, long memory_used)
{
    Sectioning& s = pages.sectioning;
    if (s.pages_in_section == 0)
        return;
    output.document.total_pages += s.pages_in_section;
    Section* section = allocate_record<Section>();
    section->start = start;
    section->page_count = s.pages_in_section;
    section->fonts = section_fonts();
    if (settings.reverse_order)
        s.sections.insert(s.sections.begin(), section);
    else
        s.sections.push_back(section);
    if (debugging(debug_pages))
        std::fprintf(stderr, "Have a section: %ld pages at %ld fontmem %ld\n", s.pages_in_section, start,
                     memory_used);
}

} // namespace

bool use_font(FontDesc& font)
{
    pages.virtual_chars.cur_font = &font;
    return charge_font(font);
}

bool charge_font(FontDesc& font)
{
    load_font_for_use(fonts, font, BitmapFonts::load);
    if (font.ps_font_number != 0)
        return true;
    charge(font_memory_cost(font));
    font.ps_font_number = 1;
    return fits();
}

bool use_char(const FontDesc& font, CharDesc& c)
{
    if (c.flags & (char_prev_page | char_this_page))
        return true;
    if (!c.packet && !font.resident)
        return true;
    // Under -Z the cost is that of the re-packed glyph.
    if (settings.compress_fonts && c.packet && !font.resident && !(c.flags & char_repacked))
        repack_glyph(fonts, c);
    charge(char_memory_cost(font, c));
    c.flags |= char_this_page;
    return fits();
}

PageFit scan_page()
{
    Sectioning& s = pages.sectioning;
    s.page_cost = 0;
    if (debugging(debug_pages))
        std::fprintf(stderr, "Scanning page %ld\n", static_cast<long>(dvi_input.cur_page_number));
    return scan_page_commands(section_scanner) ? page_result() : PageFit::section_full;
}

void scan_sections()
{
    Sectioning& s = pages.sectioning;
    PageWalk& walk = dvi_input.walk;
    output.included_fonts.charges = &included_font_charges;
    read_dvi_preamble();
    walk_to_first_page(walk);
    pages.pages_left = settings.max_pages;
    bool at_post = false;
    while (pages.pages_left > 0 && !at_post) {
        start_section_fonts();
        if (long{facts.printer_memory} - section_reserve <= 1000)
            fatal_error("! Too little VM in printer");
        fonts.font_budget.font_memory_left = facts.printer_memory - section_reserve;
        s.pages_in_section = 0;
        long start = walk.bop_position;
        dvi_seek(start);
        dvi_input.cur_page_number = dvi_signed_quad();
        dvi_skip(bop_rest_bytes);
        long memory_used = 0;
        while (pages.pages_left > 0) {
            long page_position = walk.bop_position;
            PageFit result = PageFit::fits;
            if (!page_is_selected(dvi_input.cur_page_number)) {
                skip_page();
            } else {
                if (s.first_page < 0)
                    s.first_page = dvi_tell();
                result = scan_page();
                if (result == PageFit::section_full)
                    break;
                s.pages_in_section += 1;
                pages.pages_left -= 1;
            }
            memory_used = long{facts.printer_memory} - fonts.font_budget.font_memory_left - section_reserve;
            count_handled_page(walk, pages.pages_left);
            if (settings.reverse_order)
                start = page_position;
            close_page_marks();
            if (!read_next_bop(walk)) {
                at_post = true;
                break;
            }
            if (result == PageFit::alone_too_big || (settings.max_section_pages != 0 && s.pages_in_section >= settings.max_section_pages))
                break;
        }
        record_section(start, memory_used);
    }
}
