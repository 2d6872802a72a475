/*
 * Chooses the paper for a run and writes its code. find_paper_size settles chosen_paper once and
 * reconciles the run's paper_width, paper_height and landscape with the chosen definition in both
 * directions: a definition without a size takes the wanted size, and a missing wanted size takes
 * the definition's. The search tries the paper_format name, then the wanted size upright, then
 * turned, then a definition with no size, then the first definition or a fresh letter record.
 * send_paper_code later writes either the chosen code's "!" lines or its other lines.
 */
#include "output/paper_choice.h"

#include <cstring>
#include <strings.h>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "config/config_part.h"
#include "output/output_part.h"


namespace {

// The crop marks take 0.5 in of each dimension.
constexpr int crop_margin = 2368143;

// A fresh record each time: the choice may store sizes into it.
PaperSize* builtin_default_paper()
{
    // The empty code gives send_paper_code no lines to write.
    PaperSize* paper = allocate_record<PaperSize>();
    paper->name = "letter";
    paper->width = default_paper_width;
    paper->height = default_paper_height;
    paper->code = "";
    return paper;
}

bool has_size(const PaperSize* paper)
{
    return paper->width != 0 && paper->height != 0;
}

PaperSize* paper_by_name(const RunParts& run, const char* name)
{
    PaperSize* found = nullptr;
    // The loop does not stop at a match, so the last definition of a name wins over earlier ones.
    // No match is reported and yields null, which leaves the choice to the wanted size.
    for (PaperSize* p = run.config.paper_list.paper_sizes; p; p = p->next)
        if (p->name && strcasecmp(p->name, name) == 0)
            found = p;
    if (!found)
        report_error("no match for papersize");
    return found;
}

PaperSize* paper_by_size(const RunParts& run)
{
    const int want_w = run.facts.paper_width;
    const int want_h = run.facts.paper_height;
    // There are three passes. The first matches upright and clears landscape. The second matches
    // with width and height swapped and marks the page landscape. The third takes the first
    // definition with neither size, which fits anything and leaves landscape unchanged.
    for (PaperSize* p = run.config.paper_list.paper_sizes; p; p = p->next)
        if (near_enough(static_cast<long>(p->width) - want_w) &&
            near_enough(static_cast<long>(p->height) - want_h)) {
            run.facts.landscape = false;
            return p;
        }
    for (PaperSize* p = run.config.paper_list.paper_sizes; p; p = p->next)
        if (near_enough(static_cast<long>(p->width) - want_h) &&
            near_enough(static_cast<long>(p->height) - want_w)) {
            run.facts.landscape = true;
            return p;
        }
    for (PaperSize* p = run.config.paper_list.paper_sizes; p; p = p->next)
        if (p->width == 0 && p->height == 0)
            return p;
    // With no match, the page counts as landscape when it is wider than tall. The null return
    // sends find_paper_size to its fallback.
    run.facts.landscape = want_w > want_h;
    report_error("no match for special paper size found; using default");
    return nullptr;
}

// A named paper whose size differs from the wanted one by more than 18 bp.
void compare_named_paper(const RunParts& run, const PaperSize* paper)
{
    // The wanted size is turned into the definition's orientation first. Within 18 bp on both
    // sides is a match. Otherwise, one side short is enough for "too small".
    long across = run.facts.landscape ? run.facts.paper_height : run.facts.paper_width;
    long along = run.facts.landscape ? run.facts.paper_width : run.facts.paper_height;
    if (near_enough(across - paper->width) && near_enough(along - paper->height))
        return;
    if (paper->width < across || paper->height < along)
        report_error("warning: -t selected paper may be too small");
    else
        report_error("note: -t selected paper may be too large");
}

} // namespace

int to_points(long length)
{
    // Example: 6578176 gives shifted 6643956, q 1, r 65780, result 100 + 6578000/6578176 = 100. A
    // length of 0 gives 0.
    long long shifted = static_cast<long long>(length) + 65780;
    long long q = shifted / 6578176;
    long long r = shifted % 6578176;
    return static_cast<int>(100 * q + (100 * r) / 6578176);
}

bool near_enough(long difference)
{
    return difference >= -1184072 && difference <= 1184072;
}

void find_paper_size(const RunParts& run)
{
    // A paper that is already chosen ends the call, so a second call changes neither the facts nor
    // the record.
    if (run.output.paper_choice.chosen_paper)
        return;
    RunFacts& s = run.facts;
    // An upright encapsulated file ignores any wanted size: it gets a fresh letter record, and the
    // facts are set to letter.
    if (s.encapsulated && !s.landscape) {
        run.output.paper_choice.chosen_paper = builtin_default_paper();
        s.paper_width = default_paper_width;
        s.paper_height = default_paper_height;
        return;
    }
    // The crop margin is added before the lookup, so a search by size matches the enlarged page.
    // Without a wanted size, the default is taken first in the current orientation.
    if (settings.crop_marks) {
        if (s.paper_width == 0 || s.paper_height == 0) {
            report_error("warning: -k crop marks wanted, but no paper size specified; using default");
            s.paper_width = s.landscape ? default_paper_height : default_paper_width;
            s.paper_height = s.landscape ? default_paper_width : default_paper_height;
        }
        s.paper_width += crop_margin;
        s.paper_height += crop_margin;
        add_header(run, "crop.pro");
    }
    PaperSize* chosen = nullptr;
    // A null or empty paper_format counts as no name.
    bool named = s.paper_format && *s.paper_format;
    if (named)
        chosen = paper_by_name(run, s.paper_format);
    if (!chosen && s.paper_width > 0 && s.paper_height > 0)
        chosen = paper_by_size(run);
    if (!chosen) {
        // This branch writes the wanted size into the first configured record itself, in the
        // definition's upright orientation, so later readers of the configuration see it.
        chosen = run.config.paper_list.paper_sizes ? run.config.paper_list.paper_sizes : builtin_default_paper();
        if (s.paper_width != 0 && s.paper_height != 0) {
            chosen->width = s.landscape ? s.paper_height : s.paper_width;
            chosen->height = s.landscape ? s.paper_width : s.paper_height;
        }
    }
    run.output.paper_choice.chosen_paper = chosen;

    // Without a wanted size, the facts take the chosen size in the run's orientation, after a
    // sizeless definition is given letter size.
    if (s.paper_width == 0 || s.paper_height == 0) {
        if (!has_size(chosen)) {
            chosen->width = default_paper_width;
            chosen->height = default_paper_height;
        }
        s.paper_width = s.landscape ? chosen->height : chosen->width;
        s.paper_height = s.landscape ? chosen->width : chosen->height;
    } else if (!has_size(chosen)) {
        chosen->width = s.paper_width;
        chosen->height = s.paper_height;
    } else if (named) {
        compare_named_paper(run, chosen);
    }
}

void send_paper_code(const RunParts& run, const char* code, bool header_part)
{
    if (!code)
        return;
    // Each line begins after a newline and ends before the next one. Example: "\n!  abc\ndef"
    // writes "abc" when header_part is set and "def" otherwise. An empty line is not a header
    // line. Bytes go through out_bytes and out_char, so line_pos is not advanced.
    for (const char* line = code; *line;) {
        if (*line == '\n')
            ++line;
        const char* end = std::strchr(line, '\n');
        size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        bool is_header = length > 0 && line[0] == '!';
        if (is_header == header_part) {
            const char* text = line;
            if (is_header) {
                ++text;
                while (text < line + length && (*text == ' ' || *text == '\t'))
                    ++text;
            }
            out_bytes(run.output.output_state, text, static_cast<size_t>(line + length - text));
            out_char(run.output.output_state, '\n');
        }
        line += length;
    }
}

void set_landscape_from_name(Settings& configured, const char* value)
{
    // "landscape" is matched exactly, unlike paper names, which are matched without regard to
    // case.
    if (std::strcmp(value, "landscape") == 0) {
        if (configured.paper_width || configured.paper_height)
            report_error(landscape_conflict);
        else
            configured.landscape = true;
    } else {
        configured.paper_format = new_string(value);
    }
}
