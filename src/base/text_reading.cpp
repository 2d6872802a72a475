/*
 * Parses one signed decimal for option and configuration values; on failure p stays where it was.
 */
#include "base/text_reading.h"

#include <cctype>
#include <climits>

bool read_decimal(const char*& p, long* value)
{
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q)))
        ++q;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q)))
        return false;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*q)); ++q)
        if (n <= INT_MAX)
            n = n * 10 + (*q - '0');
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    if (n < INT_MIN)
        n = INT_MIN;
    *value = static_cast<long>(n);
    p = q;
    return true;
}
