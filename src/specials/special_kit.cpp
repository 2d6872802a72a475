#include "specials/special_kit.h"

#include "base/diagnostics.h"

SpecialState specials;

void limited_report(int16_t& left, const char* message, const char* closing)
{
    if (left > 0) {
        report_error(message);
        --left;
    } else if (left == 0) {
        report_error(closing);
        --left;
    }
}

void special_error(const char* message)
{
    limited_report(specials.special_errors_left, message, "more errors in special, being ignored . . .");
}

void special_fatal_error(const char* message)
{
    if (specials.special_errors_left > 0)
        fatal_error(message);
    special_error(message);
}
