/*
 * Finds and reads TFM files. open_tfm finds the file along the font's area or the TFM path,
 * falling back to cmr10.tfm. read_tfm_metrics reads the file's header, char_info words and widths,
 * and load_tfm scales those widths into the font's characters and closes the file.
 * read_tfm_extents opens the file again on its own and reads the heights, depths and slant from
 * the same layout, skipping every section it does not use. All numbers in the file are big-endian.
 */
#include "fonts/tfm.h"

#include <cstdint>
#include <vector>

#include "base/diagnostics.h"
#include "base/scaling.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_file_reader.h"

namespace {

int pair_at(const unsigned char* p)
{
    // Big-endian 16-bit value; the header's twelve counts are read this way.
    return p[0] << 8 | p[1];
}

} // namespace

TfmFile open_tfm(PathSearch& search, const FontDesc& font)
{
    // An empty area means the font gives no directory of its own.
    const char* path = *font.area ? font.area : settings.tfm_path;
    TfmFile tfm;
    tfm.name = std::string(font.name) + ".tfm";
    tfm.file = search_open(search, path, tfm.name.c_str(), "rb");
    if (tfm.file)
        return tfm;
    report_error(format_text("Can't open font metric file %s%s", font.area, tfm.name.c_str()));
    report_error("I will use cmr10.tfm instead, so expect bad output.");
    // The substitute is searched along the same path as the missing file, and tfm.name keeps the
    // wanted font's name.
    tfm.file = search_open(search, path, "cmr10.tfm", "rb");
    if (!tfm.file)
        fatal_error("! I can't find cmr10.tfm; please reinstall me with proper paths");
    return tfm;
}

TfmMetrics read_tfm_metrics(File& file, const std::string& name)
{
    FontFileReader in{file, "TFM", name};
    TfmMetrics tfm;

    // lf, lh, bc, ec, nw, then nh, nd, ni, nl, nk, ne, np (unused).
    unsigned char counts[24];
    in.read(counts, sizeof counts);
    int lh = pair_at(counts + 2), nw = pair_at(counts + 8);
    tfm.bc = pair_at(counts + 4);
    tfm.ec = pair_at(counts + 6);
    // bc equal to ec + 1 is the empty font: codes is then 0, and no char_info is read.
    if (tfm.ec > 255 || tfm.bc > tfm.ec + 1)
        in.refuse("character codes out of range");
    // The local widths array holds at most 256 entries.
    if (nw > 256)
        in.refuse("too many widths");

    tfm.checksum = in.number(4);
    tfm.design_size = in.quad();
    // lh counts header words, and two (checksum and design size) are already read; with lh = 18,
    // 16 words (64 bytes) are skipped.
    in.skip(4L * (lh - 2));

    int codes = tfm.ec - tfm.bc + 1;
    std::vector<unsigned char> char_info(4 * static_cast<size_t>(codes));
    in.read(char_info.data(), char_info.size());
    for (int i = 0; i < codes; ++i) {
        const unsigned char* info = &char_info[4 * i];
        // The width index must stay below nw, since only nw widths are read into the table.
        if (info[0] >= nw)
            in.refuse("width index out of range");
        if (info[0] || info[1] || info[2] || info[3])
            ++tfm.counted;
    }

    int32_t widths[256];
    for (int i = 0; i < nw; ++i)
        widths[i] = in.quad();
    for (int i = 0; i < codes; ++i) {
        tfm.width_index[tfm.bc + i] = char_info[4 * i];
        tfm.widths[tfm.bc + i] = widths[char_info[4 * i]];
    }
    return tfm;
}

int load_tfm(PathSearch& search, const DviInput& dvi, FontDesc& font)
{
    TfmFile file = open_tfm(search, font);
    TfmMetrics tfm = read_tfm_metrics(*file.file, file.name);
    file_close(file.file);

    // A checksum of 0 on either side means unknown, and no comparison is made.
    if (tfm.checksum != 0 && font.checksum != 0 && tfm.checksum != static_cast<uint32_t>(font.checksum))
        report_error(format_text("Checksum mismatch in %s", file.name.c_str()));
    // The design size is a fix_word; multiplying by alpha brings it to DVI units, and it is then
    // compared with the font definition within the tolerance.
    int64_t design = clamp_to_int32(tfm.design_size * dvi.alpha);
    int64_t tolerance = dvi.font_size_tolerance;
    if (design > font.design_size + tolerance || design < font.design_size - tolerance)
        report_error(format_text("Design size mismatch in %s", file.name.c_str()));

    for (int code = tfm.bc; code <= tfm.ec; ++code) {
        CharDesc& cd = font.chars[code];
        cd.tfm_width = scale_fix_word(tfm.widths[code], font.scaled_size);
        cd.pixel_width = pixels_of_width(cd.tfm_width, dvi.conv);
        // Flags are overwritten, so a non-resident font's characters start with none set.
        cd.flags = font.resident ? char_exists : 0;
    }
    font.load_state = load_loaded;
    return tfm.counted;
}

void read_tfm_extents(PathSearch& search, const FontDesc& font, TfmExtents& extents)
{
    // Codes outside bc..ec keep the zeros set here.
    extents = TfmExtents{};
    TfmFile tfm = open_tfm(search, font);
    FontFileReader in{*tfm.file, "TFM", tfm.name};

    // lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ne, np.
    unsigned char counts[24];
    in.read(counts, sizeof counts);
    int lh = pair_at(counts + 2), bc = pair_at(counts + 4), ec = pair_at(counts + 6);
    int nw = pair_at(counts + 8), nh = pair_at(counts + 10), nd = pair_at(counts + 12);
    int skipped = pair_at(counts + 14) + pair_at(counts + 16) + pair_at(counts + 18) + pair_at(counts + 20);
    int np = pair_at(counts + 22);
    if (ec > 255 || bc > ec + 1)
        in.refuse("character codes out of range");
    // Height and depth indices are four-bit fields, so no table can have more than 16 entries.
    if (nh > 16 || nd > 16)
        in.refuse("too many heights or depths");

    uint32_t checksum = in.number(4);
    if (checksum != 0 && font.checksum != 0 && checksum != static_cast<uint32_t>(font.checksum))
        report_error(format_text("Checksum mismatch in %s", font.name));
    // Only the checksum has been read; the design size is skipped with the rest of the header.
    in.skip(4L * (lh - 1));

    int codes = ec - bc + 1;
    std::vector<unsigned char> char_info(4 * static_cast<size_t>(codes));
    in.read(char_info.data(), char_info.size());
    // Index 0 of an empty table stands for no extent.
    for (int i = 0; i < codes; ++i) {
        int h = char_info[4 * i + 1] >> 4, d = char_info[4 * i + 1] & 15;
        // Index 0 is allowed even when the table is empty, because the zero-filled arrays then
        // give 0.
        if ((h > 0 && h >= nh) || (d > 0 && d >= nd))
            in.refuse("height or depth index out of range");
    }
    in.skip(4L * nw);
    int32_t heights[16] = {}, depths[16] = {};
    for (int i = 0; i < nh; ++i)
        heights[i] = scale_fix_word(in.quad(), font.scaled_size);
    for (int i = 0; i < nd; ++i)
        depths[i] = scale_fix_word(in.quad(), font.scaled_size);
    // The italic, lig/kern, kern and extensible tables lie between the depths and the parameters.
    in.skip(4L * skipped);
    // The slant is the first parameter.
    if (np > 0)
        extents.slant = in.quad();
    file_close(tfm.file);

    for (int i = 0; i < codes; ++i) {
        extents.height[bc + i] = heights[char_info[4 * i + 1] >> 4];
        extents.depth[bc + i] = depths[char_info[4 * i + 1] & 15];
    }
}
