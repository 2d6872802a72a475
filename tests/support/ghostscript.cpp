/*
 * Drives Ghostscript for tests and reads back what it drew. The render functions have each page
 * written as page-NNN.pbm or .ppm into a fresh temporary directory through run_gs and
 * run_ghostscript. numbered_pages then lists those files in order, and read_pbm or read_ppm turns
 * each into a Bitmap or ColorBitmap. run_ghostscript runs gs with no machine fonts and passes both
 * output streams through printer_log, which drops Ghostscript's own messages and turns a
 * substitution of a font outside the 35 base fonts into a failed run.
 */
#include "support/ghostscript.h"

#include <cstdio>
#include <fstream>
#include <istream>
#include <optional>
#include <sstream>

#include "support/programs.h"

namespace fs = std::filesystem;

bool Bitmap::black(int x, int y) const
{
    // Off-page coordinates count as white, so rectangles may overhang the page. Rows are padded to
    // whole bytes: width 10 gives 2 bytes a row, and x = 9 is bit 6 of the row's second byte.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    int row_bytes = (width + 7) / 8;
    return (bits[static_cast<size_t>(y) * row_bytes + x / 8] >> (7 - x % 8)) & 1;
}

long Bitmap::count_black(int x0, int y0, int x1, int y1) const
{
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += black(x, y);
    return n;
}

long Bitmap::count_black() const
{
    return count_black(0, 0, width, height);
}

ColorBitmap::Pixel ColorBitmap::at(int x, int y) const
{
    // The -1 components match no colour read from a file, whose samples are 0..255, so count()
    // never counts off-page pixels.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1};
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

long ColorBitmap::count(Pixel colour, int x0, int y0, int x1, int y1) const
{
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += at(x, y) == colour;
    return n;
}

long ColorBitmap::count(Pixel colour) const
{
    return count(colour, 0, 0, width, height);
}

bool Rendering::ok() const
{
    // The log holds both streams, so "Error" in either one fails the rendering even when gs exited
    // with 0.
    return exit_code == 0 && log.find("Error") == std::string::npos;
}

namespace {

Bitmap read_pbm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    Bitmap page;
    netpbm_field(in, magic);
    netpbm_field(in, page.width);
    netpbm_field(in, page.height);
    in.get();   // the single blank after the header
    page.bits.resize(static_cast<size_t>((page.width + 7) / 8) * page.height);
    in.read(reinterpret_cast<char*>(page.bits.data()), static_cast<std::streamsize>(page.bits.size()));
    // A wrong magic, a failed header field or a short pixel read all give an empty Bitmap of width
    // and height 0, so a test sees no page content rather than partial data.
    if (magic != "P4" || !in)
        page = Bitmap{};
    return page;
}

ColorBitmap read_ppm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max_value = 0;
    ColorBitmap page;
    netpbm_field(in, magic);
    netpbm_field(in, page.width);
    netpbm_field(in, page.height);
    netpbm_field(in, max_value);
    in.get();
    page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
    in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
    // Only a maximum of 255 is accepted, because each sample is read as one byte.
    if (magic != "P6" || max_value != 255 || !in)
        page = ColorBitmap{};
    return page;
}

Rendering run_gs(const std::vector<std::string>& args, const fs::path& directory)
{
    ProgramResult r = run_ghostscript(args, directory);
    Rendering result;
    result.exit_code = r.exit_code;
    result.log = r.out + r.err;
    return result;
}

Rendering render(const char* device, const char* extension, const fs::path& file, int h_dpi, int v_dpi,
                 int width_bp, int height_bp, const TempDir& pages, const std::vector<std::string>& options = {})
{
    // -dFIXEDMEDIA keeps the given paper size even when the PostScript calls setpagedevice.
    // Ghostscript replaces the %03d in the output name with the page number. The file comes last,
    // so every option is set before it runs.
    std::vector<std::string> args{std::string("-sDEVICE=") + device,
                                  "-r" + std::to_string(h_dpi) + "x" + std::to_string(v_dpi),
                                  "-dDEVICEWIDTHPOINTS=" + std::to_string(width_bp),
                                  "-dDEVICEHEIGHTPOINTS=" + std::to_string(height_bp), "-dFIXEDMEDIA",
                                  "-sOutputFile=" + (pages.path / (std::string("page-%03d.") + extension)).string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file.string());
    return run_gs(args, pages.path);
}

} // namespace

Rendering render_pbm(const fs::path& file, int h_dpi, int v_dpi, int width_bp, int height_bp,
                     const std::vector<std::string>& options)
{
    TempDir pages;
    Rendering result = render("pbmraw", "pbm", file, h_dpi, v_dpi, width_bp, height_bp, pages, options);
    for (const fs::path& page : numbered_pages(pages.path, "pbm"))
        result.pages.push_back(read_pbm(page));
    return result;
}

Rendering render_pbm_on_own_paper(const fs::path& file, int dpi)
{
    TempDir pages;
    // With no device points and no FIXEDMEDIA, the paper comes from the file's setpagedevice or
    // from Ghostscript's default.
    Rendering result = run_gs({"-sDEVICE=pbmraw", "-r" + std::to_string(dpi),
                               "-sOutputFile=" + (pages.path / "page-%03d.pbm").string(), file.string()},
                              pages.path);
    for (const fs::path& page : numbered_pages(pages.path, "pbm"))
        result.pages.push_back(read_pbm(page));
    return result;
}

Rendering render_ppm(const fs::path& file, int h_dpi, int v_dpi, int width_bp, int height_bp)
{
    TempDir pages;
    Rendering result = render("ppmraw", "ppm", file, h_dpi, v_dpi, width_bp, height_bp, pages);
    for (const fs::path& page : numbered_pages(pages.path, "ppm"))
        result.color_pages.push_back(read_ppm(page));
    return result;
}

Rendering run_postscript(const std::vector<fs::path>& files)
{
    // -dNODISPLAY runs the programs with no output device, so only the exit code and the log
    // matter.
    std::vector<std::string> args{"-dNODISPLAY"};
    for (const fs::path& f : files)
        args.push_back(f.string());
    return run_gs(args, fs::temp_directory_path());
}

bool base_printer_font(const std::string& name)
{
    static const char* const fonts[] = {
        "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic",
        "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
        "Helvetica-Narrow", "Helvetica-Narrow-Oblique", "Helvetica-Narrow-Bold", "Helvetica-Narrow-BoldOblique",
        "Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique",
        "AvantGarde-Book", "AvantGarde-BookOblique", "AvantGarde-Demi", "AvantGarde-DemiOblique",
        "Bookman-Light", "Bookman-LightItalic", "Bookman-Demi", "Bookman-DemiItalic",
        "NewCenturySchlbk-Roman", "NewCenturySchlbk-Italic", "NewCenturySchlbk-Bold", "NewCenturySchlbk-BoldItalic",
        "Palatino-Roman", "Palatino-Italic", "Palatino-Bold", "Palatino-BoldItalic",
        "Symbol", "ZapfChancery-MediumItalic", "ZapfDingbats",
    };
    for (const char* font : fonts)
        if (name == font)
            return true;
    return false;
}

namespace {

// The font a "Substituting font X for Y." line says is missing (Y), or
// nothing when the line is not such a line.
std::optional<std::string> substituted_font(const std::string& line)
{
    const std::string head = "Substituting font ";
    size_t for_at = line.find(" for ");
    // The head must start the line and the line must end with a period. For "Substituting font
    // Courier for Foo." the text after " for ", without the final period, is Foo.
    if (line.rfind(head, 0) != 0 || for_at == std::string::npos || line.empty() || line.back() != '.')
        return std::nullopt;
    return line.substr(for_at + 5, line.size() - for_at - 6);
}

// Lines that Ghostscript prints without -q about itself and about where it
// looks for fonts; they say nothing about our PostScript.
bool ghostscript_chatter(const std::string& line)
{
    static const char* const heads[] = {"GPL Ghostscript ", "Copyright (C) ", "This software is supplied under",
                                        "see the file COPYING", "Querying operating system for font files",
                                        "Can't find (or can't open) font file", "Didn't find this font on the system!",
                                        "Loading "};
    for (const char* head : heads)
        if (line.rfind(head, 0) == 0)
            return true;
    // A substitution counts as chatter only for a base font; a substitution of any other font
    // stays in the log and is also reported by printer_log.
    std::optional<std::string> font = substituted_font(line);
    return font && base_printer_font(*font);
}

// The log without the chatter; each font that a printer would not have and
// Ghostscript substituted is named in `missing`.
std::string printer_log(const std::string& log, std::string& missing)
{
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line)) {
        std::optional<std::string> font = substituted_font(line);
        if (font && !base_printer_font(*font))
            missing += "printer view: the font " + *font + " is not in the file (" + line + ")\n";
        if (!ghostscript_chatter(line))
            kept += line + (in.eof() ? "" : "\n");
    }
    return kept;
}

} // namespace

ProgramResult run_ghostscript(const std::vector<std::string>& args, const fs::path& directory)
{
    // As a printer sees the file: none of the machine's fonts (an empty
    // fontconfig configuration, no platform fonts), and the log read
    // whole, because -q would hide the substitutions.
    ProgramRun run{.program = "gs", .system_program = true};
    run.args = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPLATFONTS"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = directory;
    run.env["FONTCONFIG_FILE"] = std::string(QUILL_SOURCE_DIR) + "/tests/support/printer-view-fonts.conf";
    ProgramResult r = run_program(run);
    std::string missing;
    r.out = printer_log(r.out, missing);
    r.err = printer_log(r.err, missing);
    // A non-zero exit code from gs is kept; a missing font turns only an otherwise successful run
    // into exit code 1.
    if (!missing.empty()) {
        r.err += missing;
        if (r.exit_code == 0)
            r.exit_code = 1;
    }
    return r;
}

std::vector<fs::path> numbered_pages(const fs::path& directory, const char* extension)
{
    std::vector<fs::path> pages;
    // Stops at the first gap: with page-001, page-002 and page-004 present, only the first two are
    // returned.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.%s", n, extension);
        if (!fs::exists(directory / name))
            return pages;
        pages.push_back(directory / name);
    }
}
