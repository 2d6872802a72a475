/*
 * Groups the pages to be output into sections whose fonts fit the printer's memory. For each
 * section scan_sections resets the budget to printer_memory minus section_reserve and clears the
 * fonts' charge marks. It then scans each selected page with callbacks that charge a font the
 * first time the section uses it and a character the first time it is drawn; figures on the page
 * charge the same budget. A page's characters are marked char_this_page while it is scanned and
 * become char_prev_page by close_page_marks once it is kept, so a page that overflows is left out
 * and is scanned again as the first page of the next section. record_section then stores the
 * section's start, page count and fonts with their marked characters.
 */
#include "dvi/sectioning.h"
#include "dvi/run_state.h"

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

// The subtraction is done in long long and clamped at INT_MIN so a huge cost cannot wrap round to
// a large remainder; for example 100 left and a cost of 300 give -200.
void charge(Run& run, long cost)
{
    long long left = static_cast<long long>(run.fonts.font_budget.font_memory_left) - cost;
    run.fonts.font_budget.font_memory_left = left < INT_MIN ? INT_MIN : static_cast<int>(left);
}

// A section's first page always goes in.
bool fits(Run& run)
{
    // Because the comparison is strict, equal values do not fit; a section's first page keeps
    // scanning so page_result can decide it is too big alone.
    return run.fonts.font_budget.font_memory_left > run.pages.sectioning.page_cost || run.pages.sectioning.pages_in_section == 0;
}

// A character of a font that is not virtual, not yet charged; the scan
// counts it in the page's cost.
bool scan_character(Run& run, FontDesc& font, int code)
{
    return use_char(run, font, font.chars[code]);
}

PageScanner section_scanner(Run& run)
{
    return {
        use_font,
        scan_character,
        &run.pages.sectioning.page_cost,
        char_prev_page | char_this_page,
        "! a non-existent virtual character is being used; check vf/tfm files",
        true,
    };
}

// What a figure on the page uses is charged like the page's own; the
// scan's current font stays the one the page selected.
bool charge_included_char(Run& run, FontDesc& font, int code)
{
    // A figure's characters do not pass through the page scan, which counts a page character in
    // page_cost, so the 1 is added here.
    run.pages.sectioning.page_cost += 1;
    return scan_character(run, font, code);
}

// figure_charges reaches the run only through its void* context, which scan_sections sets to the
// Run.
bool charge_figure_font(void* context, FontDesc& font)
{
    return charge_font(*static_cast<Run*>(context), font);
}

bool charge_figure_char(void* context, FontDesc& font, int code)
{
    return charge_included_char(*static_cast<Run*>(context), font, code);
}

// The page's result once its eop is read.
PageFit page_result(Run& run)
{
    // Judged on the whole page: it fits while memory left exceeds page_cost; otherwise a section
    // that already has pages ends before it, and a page alone is reported and kept.
    if (run.fonts.font_budget.font_memory_left > run.pages.sectioning.page_cost)
        return PageFit::fits;
    if (run.pages.sectioning.pages_in_section > 0)
        return PageFit::section_full;
    std::fprintf(stderr, "Page %ld may be too complex to print\n", static_cast<long>(run.dvi_input.cur_page_number));
    return PageFit::alone_too_big;
}

// Every font starts the section uncharged, its characters uncounted.
void start_section_fonts(Run& run)
{
    // ps_font_number 0 means not charged in this section: charge_font sets it to 1, and
    // section_fonts takes only the fonts where it is nonzero.
    for (FontDesc* f = run.fonts.font_tables.font_list; f; f = f->next) {
        f->ps_font_number = 0;
        f->charged_this_page = false;
        if (f->load_state == load_loaded)
            for (CharDesc& c : f->chars)
                c.flags &= static_cast<uint8_t>(~(char_this_page | char_prev_page));
    }
}

// After a page of the section: what it counted now counts for the section.
void close_page_marks(Run& run)
{
    for (FontDesc* f = run.fonts.font_tables.font_list; f; f = f->next) {
        if (f->load_state != load_loaded)
            continue;
        // This page's use by included PostScript now counts for the section, like its characters.
        if (f->ps_used & ps_used_page)
            f->ps_used = static_cast<uint8_t>((f->ps_used & ~ps_used_page) | ps_used_section);
        // A font not charged on this page has no char_this_page marks to move.
        if (!f->charged_this_page)
            continue;
        f->charged_this_page = false;
        for (CharDesc& c : f->chars)
            if (c.flags & char_this_page)
                c.flags = static_cast<uint8_t>((c.flags & ~char_this_page) | char_prev_page);
    }
}

SectionFont* section_fonts(Run& run)
{
    SectionFont* first = nullptr;
    SectionFont** link = &first;
    for (FontDesc* f = run.fonts.font_tables.font_list; f; f = f->next) {
        if (f->load_state != load_loaded || f->ps_font_number == 0)
            continue;
        SectionFont* entry = allocate_record<SectionFont>();
        entry->font = f;
        entry->ps_used = (f->ps_used & ps_used_section) != 0;
        // Cleared once copied into the entry, so the next section starts without it.
        f->ps_used = static_cast<uint8_t>(f->ps_used & ~ps_used_section);
        // Only characters of kept pages carry char_prev_page; an overflowing page's char_this_page
        // marks are left out.
        for (int code = 0; code < 256; ++code)
            if (f->chars[code].flags & char_prev_page)
                entry->codes.add(code);
        *link = entry;
        // The link always points at the last next field, so the entries keep the order of
        // font_list.
        link = &entry->next;
    }
    return first;
}

void record_section(Run& run, long start, long memory_used)
{
    Sectioning& s = run.pages.sectioning;
    // No page was selected before the budget or the postamble ran out: nothing is recorded.
    if (s.pages_in_section == 0)
        return;
    run.output.document.total_pages += s.pages_in_section;
    Section* section = allocate_record<Section>();
    section->start = start;
    section->page_count = s.pages_in_section;
    section->fonts = section_fonts(run);
    // With -r sections go to the front, so the list stays in output order with the last section
    // first.
    if (settings.reverse_order)
        s.sections.insert(s.sections.begin(), section);
    else
        s.sections.push_back(section);
    if (debugging(debug_pages))
        std::fprintf(stderr, "Have a section: %ld pages at %ld fontmem %ld\n", s.pages_in_section, start,
                     memory_used);
}

} // namespace

bool use_font(Run& run, FontDesc& font)
{
    run.pages.virtual_chars.cur_font = &font;
    return charge_font(run, font);
}

bool charge_font(Run& run, FontDesc& font)
{
    load_font_for_use(run_parts(run), font, BitmapFonts::load);
    if (font.ps_font_number != 0)
        return true;
    charge(run, font_memory_cost(font));
    // Only a mark that the font is charged in this section; section_head numbers the downloaded
    // fonts itself.
    font.ps_font_number = 1;
    return fits(run);
}

bool use_char(Run& run, FontDesc& font, CharDesc& c)
{
    // A character already charged in this section, on this page or an earlier one, costs nothing
    // more.
    if (c.flags & (char_prev_page | char_this_page))
        return true;
    // A character of a non-resident font with no packet has nothing to download.
    if (!c.packet && !font.resident)
        return true;
    // Under -Z the cost is that of the re-packed glyph.
    if (settings.compress_fonts && c.packet && !font.resident && !(c.flags & char_repacked))
        repack_glyph(run.fonts, c);
    // The mark holds for this page only; close_page_marks makes it a section mark if the page is
    // kept.
    charge(run, char_memory_cost(font, c));
    c.flags |= char_this_page;
    font.charged_this_page = true;
    return fits(run);
}

PageFit scan_page(Run& run)
{
    Sectioning& s = run.pages.sectioning;
    s.page_cost = 0;
    if (debugging(debug_pages))
        std::fprintf(stderr, "Scanning page %ld\n", static_cast<long>(run.dvi_input.cur_page_number));
    // A false return from the command scan ends the section before this page without looking at
    // the totals.
    return scan_page_commands(run, section_scanner(run)) ? page_result(run) : PageFit::section_full;
}

void scan_sections(Run& run)
{
    DviInput& in = run.dvi_input;
    Sectioning& s = run.pages.sectioning;
    PageWalk& walk = in.walk;
    // Figures included on scanned pages charge the same page_cost and budget through these
    // callbacks.
    run.pages.figure_charges = {&run, charge_figure_font, charge_figure_char, &run.pages.sectioning.page_cost, false};
    run.output.included_fonts.charges = &run.pages.figure_charges;
    read_dvi_preamble(in, run.facts);
    walk_to_first_page(run, walk);
    // Counts down for selected pages; count_handled_page sets it to -1 when the -l occurrence is
    // reached.
    run.pages.pages_left = settings.max_pages;
    bool at_post = false;
    while (run.pages.pages_left > 0 && !at_post) {
        start_section_fonts(run);
        // A section needs more than 1000 beyond section_reserve; for example printer_memory 5000
        // with a reserve of 4500 leaves 500 and is fatal.
        if (long{run.facts.printer_memory} - section_reserve <= 1000)
            fatal_error("! Too little VM in printer");
        run.fonts.font_budget.font_memory_left = run.facts.printer_memory - section_reserve;
        s.pages_in_section = 0;
        // walk.bop_position is the bop of the page the previous section could not take, so that
        // page is read again and starts this section.
        long start = walk.bop_position;
        dvi_seek(in, start);
        in.cur_page_number = dvi_signed_quad(in);
        dvi_skip(in, bop_rest_bytes);
        long memory_used = 0;
        while (run.pages.pages_left > 0) {
            long page_position = walk.bop_position;
            PageFit result = PageFit::fits;
            // A filtered page is not charged but still counts for -l and the "=" page numbers.
            if (!page_is_selected(run, in.cur_page_number)) {
                skip_page(run);
            } else {
                if (s.first_page < 0)
                    s.first_page = dvi_tell(in);
                result = scan_page(run);
                // The overflowing page is not counted or marked, and walk still holds its bop for
                // the next section.
                if (result == PageFit::section_full)
                    break;
                s.pages_in_section += 1;
                run.pages.pages_left -= 1;
            }
            // Used only for the debug line in record_section.
            memory_used = long{run.facts.printer_memory} - run.fonts.font_budget.font_memory_left - section_reserve;
            count_handled_page(run, walk, run.pages.pages_left);
            // Backwards a section is entered at its last page, so start follows every page
            // handled.
            if (settings.reverse_order)
                start = page_position;
            close_page_marks(run);
            if (!read_next_bop(run, walk)) {
                at_post = true;
                break;
            }
            // A page too big alone closes the section after itself; a nonzero max_section_pages
            // also caps the section's length.
            if (result == PageFit::alone_too_big || (settings.max_section_pages != 0 && s.pages_in_section >= settings.max_section_pages))
                break;
        }
        record_section(run, start, memory_used);
    }
}
