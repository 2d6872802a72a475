#include "support/ghostscript.h"

#include <cstdio>
#include <fstream>
#include <istream>

#include "support/programs.h"

namespace fs = std::filesystem;

bool Bitmap::black(int x, int y) const
{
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
    std::vector<std::string> args{"-dNODISPLAY"};
    for (const fs::path& f : files)
        args.push_back(f.string());
    return run_gs(args, fs::temp_directory_path());
}

ProgramResult run_ghostscript(const std::vector<std::string>& args, const fs::path& directory)
{
    ProgramRun run{.program = "gs", .system_program = true};
    run.args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = directory;
    return run_program(run);
}

std::vector<fs::path> numbered_pages(const fs::path& directory, const char* extension)
{
    std::vector<fs::path> pages;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.%s", n, extension);
        if (!fs::exists(directory / name))
            return pages;
        pages.push_back(directory / name);
    }
}
