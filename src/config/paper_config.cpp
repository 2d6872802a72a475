// Paper definitions of the configuration files: an '@' line starts one (name,
// width, height), the "@+" lines right after it add its code.
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/string_pool.h"
#include "config/config_lines.h"
#include "config/config_state.h"
#include "config/dimensions.h"
#include "output/paper.h"
#include "config/config_part.h"

namespace {

void continue_definition(const ConfigTarget& to, const char* text)
{
    PaperSize* paper = to.config.config_state.paper_in_progress;
    if (!paper) {
        report_error(" @+ in config files must immediately following a @ lines");
        return;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    paper->code = new_string(std::string(paper->code) + '\n' + text);
}

// New definitions go to the head of the list; the run reverses it once all
// files are read.
void new_definition(const ConfigTarget& to, const char* text)
{
    const char* end = text;
    while (*end && !is_blank_code(*end))
        ++end;
    PaperSize* paper = allocate_record<PaperSize>();
    paper->name = new_string(std::string_view(text, end - text));
    while (is_blank_code(*end))
        ++end;
    parse_dimension(end, &paper->width, &paper->height);
    paper->code = storage.string_pool.empty_string;
    paper->next = to.config.paper_list.paper_sizes;
    to.config.paper_list.paper_sizes = paper;
    to.config.config_state.paper_in_progress = paper;
}

} // namespace

void paper_definition_line(const ConfigTarget& to, const char* argument)
{
    const char* p = argument;
    while (is_blank_code(*p))
        ++p;
    if (*p == '+') {
        continue_definition(to, p + 1);
    } else if (*p) {
        new_definition(to, p);
    } else {
        // While a printer file is read the list holds only its definitions.
        to.config.paper_list.paper_sizes = nullptr;
        to.config.config_state.paper_in_progress = nullptr;
    }
}
