/*
 * Reads lengths written as a decimal number followed by a two-letter unit and converts them to
 * scaled points using 64-bit integer arithmetic. parse_dimension reads a pair of lengths through
 * parse_length, which uses read_unsigned for the integer part and scale_length for the conversion.
 */
#include "config/dimensions.h"

#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"

namespace {

struct Unit {
    const char* name;
    int scaled_points;
};

// Tried in this order.
constexpr Unit units[] = {
    {"cm", 1864680}, {"pt", 65536}, {"pc", 786432}, {"mm", 186468}, {"sp", 1},
    {"bp", 65782},   {"dd", 70124}, {"cc", 841489}, {"in", 4736286},
};

constexpr int64_t largest_length = int64_t{1} << 30;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int read_unsigned(const char*& position)
{
    if (!is_digit(*position)) {
        report_error("expected number!  returning 10");
        return 10;
    }
    int value = 0;
    for (; is_digit(*position); ++position) {
        // Checked before each multiplication, so the largest accumulated value is 10 × 100000000 +
        // 9, which still fits in an int.
        if (value > 100000000)
            fatal_error("! arithmetic overflow in parameter");
        value = 10 * value + (*position - '0');
    }
    return value;
}

int scale_length(int a, int b, int c, int d)
{
    // The whole units go in first and then b/c times the whole part of d. For "8.5in": 8·4736286 +
    // 5·473628 = 40258428, then (2·5·6 + 10)/20 = 3 rounds in the rest of d, giving 40258431.
    int64_t e = int64_t{a} * d + int64_t{b} * (d / c);
    if (e < 0 || e > largest_length)
        fatal_error("! arithmetic overflow in parameter");
    return static_cast<int>(e + (2 * int64_t{b} * (d % c) + c) / (2 * int64_t{c}));
}

int parse_length(const char*& position)
{
    bool negative = *position == '-';
    if (negative)
        ++position;
    int integer = read_unsigned(position);
    int numerator = 0;
    int denominator = 1;
    if (*position == '.') {
        for (++position; is_digit(*position); ++position) {
            int digit = *position - '0';
            // Up to four fraction digits are kept exactly. A fifth digit only rounds: "1.23456"
            // gives 2345/10000, then 4691/20000. Any further digits are skipped.
            if (denominator <= 1000) {
                denominator *= 10;
                numerator = 10 * numerator + digit;
            } else if (denominator == 10000) {
                denominator = 20000;
                numerator = 2 * numerator + (digit >= 5 ? 1 : 0);
            }
        }
    }
    while (*position == ' ')
        ++position;
    // No unit in the table has factor 0, so 0 here means no unit matched.
    int factor = 0;
    for (const Unit& unit : units) {
        if (std::strncmp(position, unit.name, 2) == 0) {
            factor = unit.scaled_points;
            position += 2;
            break;
        }
    }
    if (!factor) {
        report_error("expected units!  assuming inches.");
        factor = units[8].scaled_points;
    }
    int length = scale_length(integer, numerator, denominator, factor);
    return negative ? -length : length;
}

void parse_dimension(const char* text, int* first, int* second)
{
    const char* position = text;
    while (*position == ' ')
        ++position;
    *first = parse_length(position);
    // Blanks and commas between the two lengths are skipped in any mix, so "8.5in,11in", "8.5in
    // 11in" and "8.5in , 11in" all read the same.
    while (*position == ' ' || *position == ',')
        ++position;
    *second = parse_length(position);
}
