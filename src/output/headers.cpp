/*
 * Keeps the ordered list of header files for the output and charges each header's declared or
 * measured size against the font and printer memory. add_header and add_font_download share one
 * record builder that merges duplicates by exact name. Measuring waits until the list state is
 * ready; the next addition then measures every listed header, and later additions measure only
 * themselves. send_headers finally copies each header in list order, passing its font name to
 * copy_file.
 */
#include "output/headers.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "config/path_search.h"
#include "fonts/font_costs.h"
#include "output/file_copy.h"
#include "fonts/font_part.h"
#include "output/output_part.h"


namespace {

// A negative declared need stands for this much.
constexpr long unknown_vm_usage = 35000;

// Reads the need declared in a header's first kilobyte; false when none is
// given.
bool declared_need(const char* text, long length, long& need)
{
    static const char key[] = "%%VMusage:";
    // Only the first "%%VMusage:" found is used; a match in the last 20 bytes of the text is never
    // looked at.
    for (long i = 0; i < length - 20; ++i) {
        if (std::strncmp(text + i, key, sizeof key - 1) != 0)
            continue;
        int first;
        // Both numbers must parse; if only one does, the result is false and the file length is
        // used instead.
        return std::sscanf(text + i + sizeof key - 1, "%d %ld", &first, &need) == 2;
    }
    return false;
}

// Lowers a memory count, saturating: a header may declare any number, up
// to the largest long, so the need is compared before it is subtracted.
int lowered(int amount, long need)
{
    // The bounds are worked out in long long, so amount - INT_MIN cannot overflow: with amount
    // 100, any need above 2147483748 saturates to INT_MIN instead of wrapping.
    if (need > static_cast<long long>(amount) - INT_MIN)
        return INT_MIN;
    if (need < static_cast<long long>(amount) - INT_MAX)
        return INT_MAX;
    return static_cast<int>(amount - need);
}

} // namespace

long header_vm_usage(const RunParts& run, const char* name)
{
    FileHandle f = search_open(run.config.path_search, settings.header_path, name, "r");
    if (!f)
        fatal_error(format_text("! Couldn't find header file %s", name));
    char text[1025];
    long length = static_cast<long>(file_read(text, 1024, *f));
    text[length] = '\0';
    long need;
    if (!declared_need(text, length, need)) {
        // With no declared need, the need is the whole file's length in bytes, found by seeking to
        // the end.
        std::fseek(f->fp, 0, SEEK_END);
        need = std::ftell(f->fp);
    }
    if (need < 0)
        need = unknown_vm_usage;
    f.reset();
    if (debugging(debug_headers))
        std::fprintf(stderr, "Adding header file \"%s\" %ld\n", name, need);
    run.fonts.font_budget.font_memory_left = lowered(run.fonts.font_budget.font_memory_left, need);
    // Printer memory is only lowered while the fonts' memory is still positive after this charge.
    if (run.fonts.font_budget.font_memory_left > 0)
        run.facts.printer_memory = lowered(run.facts.printer_memory, need);
    return need;
}

namespace {

bool add_header_record(const RunParts& run, const char* name, const char* font_name, bool font_download)
{
    // A duplicate keeps font_download only when every addition of that name was a font download.
    for (HeaderRecord* h : run.output.header_list.headers) {
        if (std::strcmp(h->name, name) == 0) {
            // A file asked for in its own right is sent as it is.
            h->font_download = h->font_download && font_download;
            return false;
        }
    }
    HeaderRecord* record = allocate_record<HeaderRecord>();
    record->name = new_string(name);
    record->font_download = font_download;
    record->font_name = font_name;
    run.output.header_list.headers.push_back(record);
    // Moving from ready measures the new record along with the others, so it must not be measured
    // again here.
    if (run.output.header_list.state == HeaderListState::ready) {
        for (const HeaderRecord* h : run.output.header_list.headers)
            header_vm_usage(run, h->name);
        run.output.header_list.state = HeaderListState::measuring;
    } else if (run.output.header_list.state == HeaderListState::measuring) {
        header_vm_usage(run, record->name);
    }
    return true;
}

} // namespace

bool add_header(const RunParts& run, const char* name)
{
    return add_header_record(run, name, nullptr, false);
}

bool add_font_download(const RunParts& run, const char* name, const char* font_name)
{
    return add_header_record(run, name, font_name, true);
}

std::set<std::string> font_download_only_headers(const RunParts& run)
{
    std::set<std::string> names;
    // Names are collected into a set, so repeated names collapse and the result is sorted, not in
    // list order.
    for (const HeaderRecord* h : run.output.header_list.headers)
        if (h->font_download)
            names.insert(h->name);
    return names;
}

void send_headers(const RunParts& run)
{
    for (const HeaderRecord* h : run.output.header_list.headers) {
        if (debugging(debug_headers))
            std::fprintf(stderr, "Sending header file \"%s\"\n", h->name);
        copy_file(run, h->name, copy_header, h->font_name);
    }
}
