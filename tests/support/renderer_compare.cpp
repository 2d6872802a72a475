/*
 * Turns two renderings of one document into per-pixel ink masks and scores how closely they agree.
 * One path runs dvisvgm and then rsvg-convert on a DVI file, taking the paper size from the first
 * SVG page. The other path runs Ghostscript on PostScript at a given paper size. Both paths fill a
 * PageImages whose log and exit code keep what the tools reported. compare_pages crops two masks
 * to their common size, widens each one's ink by a tolerance, counts how much ink of each lies
 * near the other's, and flood-fills every connected mark to find the worst matched one.
 */
#include "support/renderer_compare.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/ghostscript.h"
#include "support/programs.h"

namespace fs = std::filesystem;

// Counts bytes equal to 1; both readers store only 0 or 1 per pixel.
long InkMask::count() const
{
    return static_cast<long>(std::count(ink.begin(), ink.end(), 1));
}

// A run fails when any tool exited nonzero, when the log contains "Error" or "ERROR", or when no
// page image came out.
bool PageImages::ok() const
{
    return exit_code == 0 && log.find("Error") == std::string::npos && log.find("ERROR") == std::string::npos &&
           !pages.empty();
}

namespace {

// Luminance below half: ink. Colours count by their brightness, so that red
// text is ink and a light gray fill is paper, in both renderings alike.
bool is_ink(int r, int g, int b)
{
    // Integer form of 0.299 R + 0.587 G + 0.114 B compared against 128. Pure red (255, 0, 0) gives
    // 76245, below 128000, so it is ink. Light gray (200, 200, 200) gives 200000, so it is paper.
    return 299 * r + 587 * g + 114 * b < 128 * 1000;
}

// Any libpng failure returns an empty 0 by 0 mask.
InkMask read_png(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    InkMask mask;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return mask;
    // Asking libpng for RGB converts the file's pixels to three bytes each, so the loop reads the
    // samples at 3 * i.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return mask;
    }
    mask.width = static_cast<int>(image.width);
    mask.height = static_cast<int>(image.height);
    mask.ink.resize(static_cast<size_t>(mask.width) * mask.height);
    for (size_t i = 0; i < mask.ink.size(); ++i)
        mask.ink[i] = is_ink(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return mask;
}

// A raw PPM of 8-bit samples, read a row at a time.
InkMask read_ppm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max_value = 0;
    InkMask mask;
    // The header fields are magic, width, height and maximum sample. The get() then consumes the
    // single whitespace byte that separates the header from the pixel data.
    netpbm_field(in, magic);
    netpbm_field(in, mask.width);
    netpbm_field(in, mask.height);
    netpbm_field(in, max_value);
    in.get();
    // Only 8-bit raw PPM is accepted. Any other format, a short header or short pixel data gives
    // an empty mask, never a partial one.
    if (magic != "P6" || max_value != 255 || !in)
        return InkMask{};
    mask.ink.resize(static_cast<size_t>(mask.width) * mask.height);
    std::vector<unsigned char> row(static_cast<size_t>(mask.width) * 3);
    for (int y = 0; y < mask.height; ++y) {
        in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
        for (int x = 0; x < mask.width; ++x)
            mask.ink[static_cast<size_t>(y) * mask.width + x] = is_ink(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    if (!in)
        return InkMask{};
    return mask;
}

// The paper of an SVG page from the width and height of its root element
// (dvisvgm writes them in points of 72 to the inch, marked "pt").
bool svg_paper(const fs::path& svg, double& width_bp, double& height_bp)
{
    // Searches only inside the root start tag. Each attribute must start before its closing '>'
    // and parse as a number followed by pt, so width='595.276pt' gives 595.276.
    const std::string text = read_file(svg);
    const size_t root = text.find("<svg ");
    const size_t end = text.find('>', root);
    if (root == std::string::npos || end == std::string::npos)
        return false;
    auto attribute = [&](const std::string& name, double& value) {
        const size_t at = text.find(" " + name + "='", root);
        if (at == std::string::npos || at > end)
            return false;
        const std::string number = text.substr(at + name.size() + 3, end - at);
        return std::sscanf(number.c_str(), "%lfpt'", &value) == 1;
    };
    return attribute("width", width_bp) && attribute("height", height_bp);
}

ProgramResult run_tool(const std::string& program, std::vector<std::string> args, const fs::path& directory,
                       std::map<std::string, std::string> env = {})
{
    // system_program makes run_program look the tool up along PATH rather than in the build tree.
    ProgramRun run{.program = program, .system_program = true};
    run.args = std::move(args);
    run.directory = directory;
    run.env = std::move(env);
    return run_program(run);
}

// Appends what a tool printed to the log and keeps the first failure.
void note(PageImages& images, const std::string& tool, const ProgramResult& r)
{
    // Output and error are appended one after the other, not interleaved as the tool wrote them.
    // exit_code keeps the first nonzero code, so a later tool's failure does not hide an earlier
    // one.
    images.log += r.out + r.err;
    if (r.exit_code != 0) {
        images.log += tool + " ended with exit code " + std::to_string(r.exit_code) + "\n";
        if (images.exit_code == 0)
            images.exit_code = r.exit_code;
    }
}

// Marks every pixel within `reach` pixels (horizontally, vertically or
// diagonally) of ink: a maximum filter, rows first, then columns.
std::vector<std::uint8_t> spread(const InkMask& m, int reach)
{
    // A horizontal pass into rows, then a vertical pass from rows into out, gives a square of side
    // 2 * reach + 1. With reach 2, one ink pixel at (10, 10) marks (8, 8) through (12, 12),
    // clipped at the image edges.
    const size_t w = static_cast<size_t>(m.width);
    std::vector<std::uint8_t> rows(m.ink.size()), out(m.ink.size());
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.ink[y * w + x])
                for (int dx = std::max(0, x - reach); dx <= std::min(m.width - 1, x + reach); ++dx)
                    rows[y * w + dx] = 1;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (rows[y * w + x])
                for (int dy = std::max(0, y - reach); dy <= std::min(m.height - 1, y + reach); ++dy)
                    out[dy * w + x] = 1;
    return out;
}

// The worst mark of one image: each connected patch of ink (neighbours
// across corners included) with the fraction of its pixels that lie near
// the other image's ink.
void judge_marks(const InkMask& m, const std::vector<std::uint8_t>& near_other, long min_mark_ink, Agreement& a)
{
    // An explicit stack keeps a large mark from deepening the call stack. seen is set when a pixel
    // is pushed, so each pixel is counted once.
    std::vector<std::uint8_t> seen(m.ink.size());
    std::vector<size_t> todo;
    for (size_t start = 0; start < m.ink.size(); ++start) {
        if (!m.ink[start] || seen[start])
            continue;
        long size = 0, matched = 0;
        seen[start] = 1;
        todo.push_back(start);
        while (!todo.empty()) {
            const size_t i = todo.back();
            todo.pop_back();
            ++size;
            matched += near_other[i];
            const int x = static_cast<int>(i % m.width), y = static_cast<int>(i / m.width);
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    const size_t j = static_cast<size_t>(ny) * m.width + nx;
                    // at() is false outside the image, so j is used only for in-range neighbours.
                    if (m.at(nx, ny) && !seen[j]) {
                        seen[j] = 1;
                        todo.push_back(j);
                    }
                }
        }
        // A mark of 40 pixels with 36 near the other image scores 0.9. Only a strictly lower score
        // replaces the worst, and the mark is located by its first pixel in row order.
        const double score = static_cast<double>(matched) / size;
        if (size >= min_mark_ink && score < a.worst_mark) {
            a.worst_mark = score;
            a.worst_mark_x = static_cast<int>(start % m.width);
            a.worst_mark_y = static_cast<int>(start / m.width);
        }
    }
}

// The common part of two images, which may differ by a pixel in size where
// the paper's edge falls inside a pixel.
InkMask cropped(const InkMask& m, int width, int height)
{
    // Keeps the top-left width by height block, dropping extra right columns and bottom rows. The
    // caller passes sizes no larger than the mask's own.
    if (m.width == width && m.height == height)
        return m;
    InkMask c{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        std::copy_n(m.ink.begin() + static_cast<std::ptrdiff_t>(y) * m.width, width,
                    c.ink.begin() + static_cast<std::ptrdiff_t>(y) * width);
    return c;
}

} // namespace

PageImages render_dvi_independently(const fs::path& dvi, const IndependentFonts& fonts, int dpi, const fs::path& keep)
{
    PageImages images;
    images.exit_code = 0;
    TempDir temporary;
    // With keep given, the SVG and PNG pages go there. The temporary directory is still made and
    // removed.
    const fs::path work = keep.empty() ? temporary.path : fs::absolute(keep);
    std::map<std::string, std::string> env = {{"TFMFONTS", fonts.tfm_dir.string()},
                                              {"T1FONTS", fonts.type1_dir.string()},
                                              {"ENCFONTS", fonts.enc_dir.string()},
                                              {"TEXPSHEADERS", fonts.prologue_dir.string()}};
    // The VF directory goes first in TFMFONTS, so TFM files beside the virtual fonts are found
    // before those in tfm_dir.
    if (!fonts.vf_dir.empty()) {
        const std::string vf_dir = fs::absolute(fonts.vf_dir).string();
        env["VFFONTS"] = vf_dir;
        env["TFMFONTS"] = vf_dir + ":" + env["TFMFONTS"];
    }
    note(images, "dvisvgm",
         run_tool("dvisvgm",
                  {"--bbox=papersize", "--no-fonts", "--no-mktexmf", "--page=1-", "--fontmap=" + fonts.map.string(),
                   "--output=" + (work / "page-%3p.svg").string(), fs::absolute(dvi).string()},
                  fs::absolute(dvi).parent_path(), env));
    std::vector<fs::path> svgs = numbered_pages(work, "svg");
    // The paper size comes from the first SVG page alone. With no page or no size there, exit_code
    // becomes 1 unless a tool already set a nonzero code.
    if (svgs.empty() || !svg_paper(svgs.front(), images.width_bp, images.height_bp)) {
        images.log += "no SVG pages with a paper size\n";
        images.exit_code = images.exit_code ? images.exit_code : 1;
        return images;
    }
    for (const fs::path& svg : svgs) {
        fs::path png = fs::path(svg).replace_extension(".png");
        note(images, "rsvg-convert",
             run_tool("rsvg-convert",
                      {"--dpi-x", std::to_string(dpi), "--dpi-y", std::to_string(dpi), "--background-color", "white",
                       "--output", png.string(), svg.string()},
                      work));
        // A failed conversion still pushes a page (an empty mask), so the images stay in step with
        // the SVG pages.
        images.pages.push_back(read_png(png));
    }
    return images;
}

PageImages render_postscript(const fs::path& ps, int dpi, double width_bp, double height_bp)
{
    PageImages images;
    images.exit_code = 0;
    images.width_bp = width_bp;
    images.height_bp = height_bp;
    TempDir work;
    char size[64];
    // The paper is passed with three decimals, such as -dDEVICEWIDTHPOINTS=595.276, and
    // -dFIXEDMEDIA keeps the PostScript from changing it.
    std::snprintf(size, sizeof size, "-dDEVICEWIDTHPOINTS=%.3f", width_bp);
    std::string width = size;
    std::snprintf(size, sizeof size, "-dDEVICEHEIGHTPOINTS=%.3f", height_bp);
    std::string height = size;
    note(images, "gs",
         run_ghostscript({"-sDEVICE=ppmraw", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-r" + std::to_string(dpi),
                          width, height, "-dFIXEDMEDIA", "-sOutputFile=" + (work.path / "page-%03d.ppm").string(),
                          fs::absolute(ps).string()},
                         work.path));
    for (const fs::path& page : numbered_pages(work.path, "ppm"))
        images.pages.push_back(read_ppm(page));
    return images;
}

Agreement compare_pages(const InkMask& ours_page, const InkMask& theirs_page, int tolerance, long min_mark_ink)
{
    const int width = std::min(ours_page.width, theirs_page.width);
    const int height = std::min(ours_page.height, theirs_page.height);
    const InkMask ours = cropped(ours_page, width, height);
    const InkMask theirs = cropped(theirs_page, width, height);
    const std::vector<std::uint8_t> near_ours = spread(ours, tolerance);
    const std::vector<std::uint8_t> near_theirs = spread(theirs, tolerance);
    Agreement a;
    long ours_matched = 0, theirs_matched = 0;
    for (size_t i = 0; i < ours.ink.size(); ++i) {
        a.ours_ink += ours.ink[i];
        ours_matched += ours.ink[i] && near_theirs[i];
        a.theirs_ink += theirs.ink[i];
        theirs_matched += theirs.ink[i] && near_ours[i];
    }
    // An image with no ink counts as fully matched, so a page blank in both images scores 1.0
    // instead of dividing by zero.
    auto fraction = [](long part, long whole) { return whole ? static_cast<double>(part) / whole : 1.0; };
    a.ours_matched = fraction(ours_matched, a.ours_ink);
    a.theirs_matched = fraction(theirs_matched, a.theirs_ink);
    // Both calls write into the same Agreement, so worst_mark ends as the lowest score over the
    // marks of either image.
    judge_marks(ours, near_theirs, min_mark_ink, a);
    judge_marks(theirs, near_ours, min_mark_ink, a);
    return a;
}

Agreement compare_renderings(const InkMask& ours, const InkMask& theirs, int dpi)
{
    // The mark size is (dpi / 100) squared in integer steps. 300 dpi gives 9 pixels and 150 dpi
    // gives 1. Below 100 dpi it is 0, so every mark is judged.
    return compare_pages(ours, theirs, agreement_tolerance, static_cast<long>(dpi / 100) * (dpi / 100));
}

std::string Agreement::describe() const
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "ink %ld (ours) and %ld (theirs); matched %.4f of ours and %.4f of theirs; worst mark %.4f at "
                  "pixel (%d, %d)",
                  ours_ink, theirs_ink, ours_matched, theirs_matched, worst_mark, worst_mark_x, worst_mark_y);
    return text;
}

void write_difference(const fs::path& file, const InkMask& ours, const InkMask& theirs)
{
    // The picture covers the larger of the two sizes. at() reads beyond an image's edge as no ink,
    // so the extra rows or columns of one image show only its own colour.
    const int width = std::max(ours.width, theirs.width);
    const int height = std::max(ours.height, theirs.height);
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    std::string row(static_cast<size_t>(width) * 3, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool a = ours.at(x, y), b = theirs.at(x, y);
            // Each colour is three bytes written with embedded zeros, which is why the length 3 is
            // passed to replace explicitly.
            const char* rgb = a && b ? "\0\0\0" : a ? "\xff\0\0" : b ? "\0\0\xff" : "\xff\xff\xff";
            row.replace(static_cast<size_t>(x) * 3, 3, rgb, 3);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}
