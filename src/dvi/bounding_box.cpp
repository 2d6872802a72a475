#include "dvi/bounding_box.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dvi/run_state.h"
#include "base/scaling.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/page_interpreter.h"
#include "dvi/sectioning.h"
#include "dvifile/dvi_input.h"
#include "fonts/tfm.h"
#include "specials/special_extent.h"
#include "dvi/page_part.h"

namespace {

// A character's box relative to its reference point, y upwards, DVI units.
struct CharBox {
    int32_t x_left, y_bottom, x_right, y_top;
};

struct FontBoxes {
    const FontDesc* font;
    CharBox box[256];
};

// The state of one measurement: the extremes, and the boxes of the fonts
// met so far, each read from its TFM file once.
struct Measure {
    Run& run;
    PageExtremes extremes;
    DviPoint origin;
    std::vector<std::unique_ptr<FontBoxes>> fonts;
    SpecialExtents specials;
};

// Sums that a damaged file may drive anywhere are held to 32 bits.
int32_t sum(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// x_right is the width the interpreter advances by; a leaning font leans
// its box by the slant: to the right at the top, to the left at the
// bottom.
std::unique_ptr<FontBoxes> read_boxes(PathSearch& search, const FontDesc& font)
{
    auto extents = std::make_unique<TfmExtents>();
    read_tfm_extents(search, font, *extents);
    auto boxes = std::make_unique<FontBoxes>();
    boxes->font = &font;
    for (int code = 0; code < 256; ++code) {
        CharBox& b = boxes->box[code];
        b = {0, -extents->depth[code], font.chars[code].tfm_width, extents->height[code]};
        if (extents->slant != 0) {
            b.x_left = sum(b.x_left, scale_fix_word(b.y_bottom, extents->slant));
            b.x_right = sum(b.x_right, scale_fix_word(b.y_top, extents->slant));
        }
    }
    return boxes;
}

const CharBox& box_of(Measure& m, const FontDesc& font, int code)
{
    for (const auto& f : m.fonts)
        if (f->font == &font)
            return f->box[code];
    m.fonts.push_back(read_boxes(m.run.config.path_search, font));
    return m.fonts.back()->box[code];
}

void measure_character(void* context, const FontDesc& font, const CharDesc&, int code, DviPoint at, PixelPoint)
{
    Measure& m = *static_cast<Measure*>(context);
    const CharBox& b = box_of(m, font, code);
    int32_t h = sum(at.h, -int64_t{m.origin.h});
    int32_t v = sum(at.v, -int64_t{m.origin.v});
    m.extremes.cover(sum(h, b.x_left), sum(v, -int64_t{b.y_top}), sum(h, b.x_right), sum(v, -int64_t{b.y_bottom}));
}

void measure_rule(void* context, const SinkRule& rule)
{
    Measure& m = *static_cast<Measure*>(context);
    int32_t h = sum(rule.at.h, -int64_t{m.origin.h});
    int32_t v = sum(rule.at.v, -int64_t{m.origin.v});
    m.extremes.cover(h, sum(v, -int64_t{rule.height}), sum(h, rule.width), v);
}

// What a special covers comes in page pixels; the extremes are DVI units,
// rounded outwards.
void cover_pixels(void* context, double left, double top, double right, double bottom)
{
    Measure& m = *static_cast<Measure*>(context);
    const DviInput& in = m.run.dvi_input;
    auto units = [](double pixels, double conv, int32_t origin, double (*round)(double)) {
        return clamp_to_int32(round(pixels / conv) - origin);
    };
    m.extremes.cover(units(left, in.conv, m.origin.h, std::floor), units(top, in.v_conv, m.origin.v, std::floor),
                     units(right, in.conv, m.origin.h, std::ceil), units(bottom, in.v_conv, m.origin.v, std::ceil));
}

void measure_page_special(void* context, const SpecialAt& special)
{
    Measure& m = *static_cast<Measure*>(context);
    measure_special(special_context(m.run), {special.text, static_cast<size_t>(special.length)}, special.pixel.h, special.pixel.v, static_cast<Measure*>(context)->specials);
}

void nothing(void*) {}

} // namespace

void PageExtremes::cover(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    min_h = std::min(min_h, left);
    max_h = std::max(max_h, right);
    min_top = std::min(min_top, top);
    max_bottom = std::max(max_bottom, bottom);
}

std::string box_in_points(const DviInput& in, const PageExtremes& e)
{
    // Points per DVI unit, and the offsets in points.
    double k = 72.0 * in.num / in.den * in.mag / 254000000.0;
    double offset_h = settings.h_offset * 72.0 / 4736286.72;
    double offset_v = settings.v_offset * 72.0 / 4736286.72;
    // From the top of a 792-point page less one inch to the origin, in DVI
    // units: v turned upwards.
    double height = 792.0 / k - 2.0 * 72.0 / k;
    int32_t top = clamp_to_int32(height - e.min_top);
    int32_t bottom = clamp_to_int32(height - e.max_bottom);
    auto point = [](double value) {
        return static_cast<int16_t>(clamp_to_int32(std::floor(value)));
    };
    int llx = point((e.min_h + 72.0 / k - 1.0 / k) * k + offset_h + 0.5);
    int urx = point((e.max_h + 72.0 / k + 1.0 / k) * k + offset_h + 0.5);
    int ury = point((top + 72.0 / k + 1.0 / k) * k - offset_v + 0.5);
    int lly = point((bottom + 72.0 / k - 1.0 / k) * k - offset_v + 0.5);
    if (llx >= urx || lly >= ury)
        llx = lly = urx = ury = 72;
    return std::to_string(llx) + " " + std::to_string(lly) + " " + std::to_string(urx) + " " + std::to_string(ury);
}

PageExtremes measure_page(Run& run, long contents)
{
    Measure m{run, {}, {}, {}, {}};
    m.origin = page_origin(run.dvi_input);
    m.specials.context = &m;
    m.specials.cover = cover_pixels;
    const PageSink sink = {&m, nothing, measure_character, measure_rule, measure_page_special, nothing,
                           measure_character};
    long saved = dvi_tell(run.dvi_input);
    dvi_seek(run.dvi_input, contents);
    interpret_page_to(run, sink);
    dvi_seek(run.dvi_input, saved);
    return m.extremes;
}

const char* compute_bounding_box(Run& run)
{
    if (run.pages.sectioning.first_page < 0)
        return nullptr;
    return new_string(box_in_points(run.dvi_input, measure_page(run, run.pages.sectioning.first_page)));
}
