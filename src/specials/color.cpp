/*
 * Keeps the colour stack as one string of entries, each after a newline, bottom entry first; push,
 * pop and reset edit it, and set_color writes a colour as PostScript through cmd_out. bop_color,
 * called at each page start, keys a record by the DVI position of the page: the first visit stores
 * the stack and the current page's background in a table of hash chains, and later visits restore
 * them, so that a page read again starts with the colours it first had. set_background changes the
 * record of the current page.
 */
#include "specials/color.h"
#include "output/output_part.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "dvifile/dvi_input.h"
#include "output/primitives.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"


namespace {

// Model words longer than this are refused ("TeXcolor" and the word must
// fit 100 characters).
constexpr size_t max_model_length = 91;

void set_stack(const SpecialContext& ctx, const char* text)
{
    size_t length = std::strlen(text);
    std::memcpy(ctx.specials.color_state.stack, text, length + 1);
    ctx.specials.color_state.length = static_cast<int>(length);
}

// A file position beyond 2 GB makes a negative key: the chain is chosen
// from its bits taken unsigned, so that it is never outside the table.
PageColorRecord*& chain_of(const SpecialContext& ctx, int32_t key)
{
    std::vector<PageColorRecord*>& chains = ctx.specials.color_state.chains;
    // The table must hold at least one chain. For example, key -1 becomes 4294967295, which falls
    // in chain 15 of 16.
    return chains[static_cast<uint32_t>(key) % chains.size()];
}

PageColorRecord* find_record(const SpecialContext& ctx, int32_t key)
{
    for (PageColorRecord* r = chain_of(ctx, key); r; r = r->next)
        if (r->key == key)
            return r;
    return nullptr;
}

// Twice the chains, every record moved to its chain in the larger table.
void grow_chains(const SpecialContext& ctx)
{
    // The swap leaves the doubled, empty table in the state, so chain_of below hashes with the new
    // size while old holds the records. Each record goes to the front of its new chain.
    std::vector<PageColorRecord*> old(ctx.specials.color_state.chains.size() * 2);
    old.swap(ctx.specials.color_state.chains);
    for (PageColorRecord* r : old) {
        while (r) {
            PageColorRecord* next = r->next;
            PageColorRecord*& chain = chain_of(ctx, r->key);
            r->next = chain;
            chain = r;
            r = next;
        }
    }
}

const char* stored_text(const char* text, size_t length)
{
    // Copies length + 1 bytes, so text must end in its terminator at length.
    char* copy = static_cast<char*>(allocate(static_cast<long>(length) + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

PageColorRecord* new_record(const SpecialContext& ctx, int32_t key)
{
    ColorState& c = ctx.specials.color_state;
    PageColorRecord* record = allocate_record<PageColorRecord>();
    record->key = key;
    const PageColorRecord* last = c.last_made;
    // Only the record made last is compared; an equal stack shares its text instead of a new copy.
    if (last && std::strcmp(last->stack, c.stack) == 0)
        record->stack = last->stack;
    else
        record->stack = stored_text(c.stack, static_cast<size_t>(c.length));
    // A new page inherits the background of the page that was current.
    record->background = c.current_page ? c.current_page->background : "";
    // With 16 chains, the 33rd record doubles them to 32.
    if (++c.records > 2 * static_cast<long>(c.chains.size()))
        grow_chains(ctx);
    PageColorRecord*& chain = chain_of(ctx, key);
    record->next = chain;
    chain = record;
    c.last_made = record;
    return record;
}

} // namespace

const char* color_stack_top(const SpecialContext& ctx)
{
    // Relies on the stack beginning with a newline, which reset_color_stack puts there.
    return std::strrchr(ctx.specials.color_state.stack, '\n') + 1;
}

void set_color(const SpecialContext& ctx, const char* text)
{
    while (*text && special_blank(*text))
        ++text;
    // A quoted text is written as it stands, without its quote.
    if (*text == '"') {
        if (text[1])
            cmd_out(ctx.output.output_state, text + 1);
        return;
    }
    const char* word_end = text;
    while (*word_end && !special_blank(*word_end))
        ++word_end;
    const char* rest = word_end;
    while (*rest && special_blank(*rest))
        ++rest;
    // A single word is written alone, as a procedure name.
    if (!*rest) {
        // An empty colour text selects nothing.
        if (*text)
            cmd_out(ctx.output.output_state, text);
        return;
    }
    size_t model_length = static_cast<size_t>(word_end - text);
    if (model_length > max_model_length) {
        special_error(ctx, "color model name too long; ignored");
        return;
    }
    // For "rgb 1 0 0" this writes "1 0 0" and then "TeXcolorrgb".
    cmd_out(ctx.output.output_state, rest);
    // The prologue's procedure for the model: "TeXcolor" and its word.
    char name[8 + max_model_length];
    std::memcpy(name, "TeXcolor", 8);
    std::memcpy(name + 8, text, model_length);
    cmd_out(ctx.output.output_state, name, static_cast<int>(8 + model_length));
}

void push_color(const SpecialContext& ctx, const char* text, bool output)
{
    size_t length = std::strlen(text);
    if (ctx.specials.color_state.length + length > max_color_stack_length)
        fatal_error("! out of color stack space");
    char* end = ctx.specials.color_state.stack + ctx.specials.color_state.length;
    *end = '\n';
    std::memcpy(end + 1, text, length + 1);
    ctx.specials.color_state.length += static_cast<int>(length) + 1;
    if (output)
        set_color(ctx, text);
}

void pop_color(const SpecialContext& ctx, bool output)
{
    char* last = std::strrchr(ctx.specials.color_state.stack, '\n');
    // From "\nBlack\nRed" a pop cuts at 6 and leaves "\nBlack"; a second pop finds the newline at
    // 0 and changes nothing.
    if (last == ctx.specials.color_state.stack)
        return;   // the bottom stays
    *last = '\0';
    ctx.specials.color_state.length = static_cast<int>(last - ctx.specials.color_state.stack);
    if (output)
        set_color(ctx, color_stack_top(ctx));
}

void reset_color_stack(const SpecialContext& ctx, const char* text, bool output)
{
    // The warning is given only when there is more than the bottom entry and output is off.
    if (!output && std::strrchr(ctx.specials.color_state.stack, '\n') != ctx.specials.color_state.stack) {
        std::fputs("You've mistakenly made a global color change ", stderr);
        std::fprintf(stderr, "to %s within nested colors\n", text);
        std::fprintf(stderr, "on page %ld. Will try to recover.\n", static_cast<long>(ctx.dvi_input.cur_page_number));
    }
    ctx.specials.color_state.stack[0] = '\0';
    ctx.specials.color_state.length = 0;
    // Pushing onto the emptied stack writes its leading newline again.
    push_color(ctx, text, output);
}

void set_background(const SpecialContext& ctx, const char* text)
{
    size_t length = std::strlen(text);
    if (length == 0)
        return;
    if (length > max_background_length) {
        report_error(" color name too long; ignored");
        return;
    }
    // Without a current page the background is dropped.
    if (ctx.specials.color_state.current_page)
        ctx.specials.color_state.current_page->background = stored_text(text, length);
}

void bop_color(const SpecialContext& ctx, bool output)
{
    // The glyph-marking pass does not interpret colour specials: snapshots
    // taken there would hold the colours of the run's start for every page.
    if (ctx.dvi_input.marking_glyphs)
        return;
    // The page's DVI position, truncated to 32 bits, is the key.
    int32_t key = static_cast<int32_t>(dvi_tell(ctx.dvi_input));
    PageColorRecord* record = find_record(ctx, key);
    if (!record) {
        // First visit: nothing is painted.
        ctx.specials.color_state.current_page = new_record(ctx, key);
    } else {
        set_stack(ctx, record->stack);
        ctx.specials.color_state.current_page = record;
        const char* background = record->background;
        // An empty or "White" background is not painted; any other fills the clip path inside
        // gsave and grestore.
        if (output && *background && std::strcmp(background, "White") != 0) {
            cmd_out(ctx.output.output_state, "gsave");
            set_color(ctx, background);
            cmd_out(ctx.output.output_state, "clippath fill grestore");
        }
    }
    // The top colour is set on every visit unless it is "Black".
    if (output && std::strcmp(color_stack_top(ctx), "Black") != 0)
        set_color(ctx, color_stack_top(ctx));
}
