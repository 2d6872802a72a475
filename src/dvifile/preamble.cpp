#include "dvifile/preamble.h"

#include <cstdint>
#include <string>

#include "base/diagnostics.h"
#include "base/scaling.h"
#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"

namespace {

// The magnification in effect: -x replaces the file's, -y multiplies it.
// The option's value stays in the settings, so that reading the preamble a
// second time (after the glyph-marking pass) does not multiply twice.
int64_t combined_magnification(int32_t file_mag)
{
    if (settings.mag_override > 0)
        return settings.mag;
    if (settings.mag_override < 0)
        return (static_cast<int64_t>(settings.mag) * file_mag + 500) / 1000;
    return file_mag;
}

void read_comment(DviInput& in, const RunFacts& facts)
{
    int length = dvi_byte(in);
    if (in.marking_glyphs) {
        dvi_skip(in, length);
        return;
    }
    std::string comment;
    for (int i = 0; i < length; ++i)
        comment += static_cast<char>(dvi_byte(in));
    in.preamble_comment = comment;
    progress_write("'" + comment + "' -> " + facts.output_name + "\n");
}

} // namespace

void read_dvi_preamble(DviInput& in, const RunFacts& facts)
{
    if (dvi_byte(in) != op_pre)
        fatal_error("! Bad DVI file: first byte not preamble");
    if (dvi_byte(in) != dvi_id_byte)
        fatal_error("! Bad DVI file: id byte not 2");
    in.num = dvi_signed_quad(in);
    in.den = dvi_signed_quad(in);
    int64_t mag = combined_magnification(dvi_signed_quad(in));
    // Zero or negative values would divide by zero or turn pages inside out
    // in every conversion below.
    if (in.num <= 0 || in.den <= 0 || mag <= 0 || mag > INT32_MAX)
        fatal_error("! Bad DVI file: num, den and magnification must be positive");
    in.mag = static_cast<int>(mag);

    double den_scale = static_cast<double>(in.den) * 254000000.0;
    in.conv = static_cast<double>(in.num) * settings.h_dpi * in.mag / den_scale;
    in.v_conv = static_cast<double>(in.num) * settings.v_dpi * in.mag / den_scale;
    in.alpha = (in.den / 7227.0 / 1048576.0) * (25400000.0 / in.num);
    in.font_size_tolerance = clamp_to_int32(settings.h_dpi / (72270.0 * in.conv) + 1.0);
    read_comment(in, facts);
}

double scaled_points_per_dvi_unit(const DviInput& in)
{
    // A scaled point is 254e5 / (7227 * 65536) units of 1e-7 m.
    return (static_cast<double>(in.num) * 473628672.0) / (static_cast<double>(in.den) * 25400000.0);
}
