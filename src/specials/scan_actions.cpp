// The section scan's own rows: literal header text, header files, paper size
// and orientation.
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "config/dimensions.h"
#include "output/headers.h"
#include "specials/special_actions.h"
#include "specials/special_kit.h"
#include "specials/special_part.h"

namespace {

constexpr const char* both_orientations = "both landscape and papersize specified:  ignoring landscape";

} // namespace

void header_text_special(const SpecialContext& ctx, char* text)
{
    // The row matches "!" as a prefix, so skipping one byte is safe. The copy takes the zero byte
    // too, hence length + 1.
    const char* literal = text + 1;
    size_t length = std::strlen(literal);
    HeaderSpecial* record = allocate_record<HeaderSpecial>();
    record->text = static_cast<char*>(allocate(static_cast<long>(length) + 1));
    std::memcpy(record->text, literal, length + 1);
    // Pushing on the front keeps the list newest first, so walking it from the head gives the
    // texts in reverse order of the specials.
    record->next = ctx.specials.specials.header_specials;
    ctx.specials.specials.header_specials = record;
}

// "header", then blanks, "=" and "(" in any number, the name, then any
// blanks and ")".
void header_file_special(const SpecialContext& ctx, char* text)
{
    // The row matches "header" as a prefix, so text + 6 stays within the text. For example,
    // "header = (foo.pro )" yields the name "foo.pro".
    char* name = text + 6;
    while (*name && (special_blank(*name) || *name == '=' || *name == '('))
        ++name;
    char* end = name + std::strlen(name);
    while (end > name && (special_blank(end[-1]) || end[-1] == ')'))
        --end;
    // A name made only of blanks, "=", "(" and ")" adds nothing. Otherwise the zero is written
    // into the dispatcher's buffer, cutting the trailing blanks and ")".
    if (end > name) {
        *end = '\0';
        add_header(ctx.parts(), name);
    }
}

void landscape_special(const SpecialContext& ctx, char*)
{
    // A paper size already set in either dimension wins, and landscape is dropped with the
    // message.
    if (ctx.facts.paper_width || ctx.facts.paper_height)
        report_error(both_orientations);
    else
        ctx.facts.landscape = true;
}

// The first paper size that sets both dimensions wins.
void papersize_special(const SpecialContext& ctx, char* text)
{
    // Skips "papersize", then only "=" and spaces. Other blanks stay in front of the size.
    char* size = text + 9;
    while (*size == '=' || *size == ' ')
        ++size;
    // Once both dimensions are set, later paper sizes are ignored without a message.
    if (ctx.facts.paper_width && ctx.facts.paper_height)
        return;
    if (ctx.facts.landscape) {
        report_error(both_orientations);
        // Landscape is cleared so the paper size is taken as given.
        ctx.facts.landscape = false;
    }
    parse_dimension(size, &ctx.facts.paper_width, &ctx.facts.paper_height);
}

void ignore_special(const SpecialContext&, char*) {}
