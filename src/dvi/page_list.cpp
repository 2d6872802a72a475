/*
 * Parses the -pp page list into ranges and answers whether a page number lies in any of them.
 * parse_page_list reads the text one character at a time, tracking whether a number, a separator
 * or a lone minus sign is in progress, and each finished item becomes a range through add_range;
 * in_page_list walks the resulting list.
 */
#include "dvi/page_list.h"
#include "dvi/run_state.h"

#include <cstdint>

#include "base/memory.h"
#include "dvi/page_part.h"


namespace {

// These bounds stand in for an open end, so ":3" means lowest_page..3 and "10:" means
// 10..highest_page.
constexpr int lowest_page = -1000000000;
constexpr int highest_page = 1000000000;

void add_range(Run& run, int low, int high)
{
    PageRange* range = allocate_record<PageRange>();
    range->low = low;
    range->high = high;
    // Each new range is pushed on the front of the list.
    range->next = run.pages.page_list.ranges;
    run.pages.page_list.ranges = range;
}

bool ends_item(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == ',';
}

} // namespace

int parse_page_list(Run& run, const char* text)
{
    bool in_number = false;
    bool separator = false;
    bool negative = false;
    int64_t value = 0;
    int low = 0;
    for (const char* p = text;; ++p) {
        char c = *p;
        // A minus sign read, and no digit after it yet.
        const bool sign_alone = negative && !in_number;
        // Blanks and commas are skipped only between items; once a number, separator or sign has
        // been read, they end the item in the branch below.
        if (!in_number && !separator && !sign_alone) {
            if (c == '\0')
                return 0;
            if (c == ' ' || c == '\t' || c == ',')
                continue;
        }
        // A '-' before any digit of the current number is a sign, and after digits it is a
        // separator: "4-5" is 4..5, "-5" is -5..-5, and "--" gives -1.
        if (c == '-' && !in_number) {
            if (sign_alone)
                return -1;
            negative = true;
            value = 0;
        } else if (c >= '0' && c <= '9') {
            if (!in_number)
                value = 0;
            in_number = true;
            int digit = c - '0';
            // Negative numbers are built by subtracting digits, so "-12" gives 0*10-1 = -1, then
            // -1*10-2 = -12.
            value = negative ? value * 10 - digit : value * 10 + digit;
            // Saturate rather than overflow on absurdly long numbers.
            if (value > INT32_MAX)
                value = INT32_MAX;
            if (value < INT32_MIN)
                value = INT32_MIN;
        } else if (c == '-' || c == ':') {
            if (separator || sign_alone)
                return -1;
            separator = true;
            // A separator with no number before it, as in ":3", takes the lowest bound.
            low = in_number ? static_cast<int>(value) : lowest_page;
            in_number = false;
            negative = false;
        } else if (ends_item(c)) {
            if (sign_alone)
                return -1;
            int high;
            // "10:" arrives here with a separator but no second number, so its range is
            // 10..highest_page.
            if (!in_number) {
                high = highest_page;
                if (!separator)
                    low = lowest_page;
            } else {
                high = static_cast<int>(value);
                // A lone number such as "7" becomes the range 7..7.
                if (!separator)
                    low = high;
            }
            add_range(run, low, high);
            if (c == '\0')
                return 0;
            in_number = false;
            separator = false;
            negative = false;
        } else {
            return -1;
        }
    }
}

int in_page_list(Run& run, int number)
{
    for (const PageRange* range = run.pages.page_list.ranges; range; range = range->next)
        if (range->low <= number && number <= range->high)
            return 1;
    return 0;
}
