/*
 * Reports faults in specials with a rate limit, and holds line widths to the paper. special_error
 * and special_fatal_error share the countdown special_errors_left in the special state, which
 * limited_report lowers. page_line_width reads the paper in the run facts, or the default paper
 * while none is chosen.
 */
#include "specials/special_kit.h"

#include <algorithm>
#include <cmath>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "output/paper_choice.h"
#include "specials/special_part.h"


void limited_report(int16_t& left, const char* message, const char* closing)
{
    // With left = 2, the first two calls report and the third gives the closing line, leaving -1.
    // Any negative value silences all reports.
    if (left > 0) {
        report_error(message);
        --left;
    } else if (left == 0) {
        report_error(closing);
        --left;
    }
}

void special_error(const SpecialContext& ctx, const char* message)
{
    limited_report(ctx.specials.specials.special_errors_left, message, "more errors in special, being ignored . . .");
}

void special_fatal_error(const SpecialContext& ctx, const char* message)
{
    if (ctx.specials.specials.special_errors_left > 0)
        fatal_error(message);
    special_error(ctx, message);
}

double page_line_width(const SpecialContext& ctx, double pixels)
{
    // A paper with a zero dimension counts as none chosen.
    const bool chosen = ctx.facts.paper_width > 0 && ctx.facts.paper_height > 0;
    // Scaled points: 4736286.72 to the inch.
    const double width = (chosen ? ctx.facts.paper_width : default_paper_width) / 4736286.72;
    const double height = (chosen ? ctx.facts.paper_height : default_paper_height) / 4736286.72;
    // For 8.5 by 11 inch paper at 600 dpi, the diagonal is about 13.9 inches, so the widest is
    // about 16680 pixels. The 1 keeps the limit above zero when both resolutions are 0.
    const double widest = 2 * std::hypot(width, height) * std::max({ctx.settings.h_dpi, ctx.settings.v_dpi, 1});
    // std::clamp would pass NaN through unchanged, so it becomes 0. Infinities clamp to the limit.
    if (std::isnan(pixels))
        return 0;
    return std::clamp(pixels, -widest, widest);
}
