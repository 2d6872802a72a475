// Rendering PostScript with Ghostscript, to check that it runs and where it
// puts its pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "support/programs.h"

// Reads one field of a PBM or PPM header; fields may be separated by
// comment lines.
template <class T>
void netpbm_field(std::istream& in, T& value)
{
    in >> std::ws;
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        in >> std::ws;
    }
    in >> value;
}

// One page of a PBM rendering; row 0 is the top of the paper.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;   // packed rows, most significant bit first, 1 = black
    bool black(int x, int y) const;
    long count_black() const;
    // Black pixels inside the rectangle of columns x0..x1-1 and rows y0..y1-1.
    long count_black(int x0, int y0, int x1, int y1) const;
};

// One page of a PPM rendering.
struct ColorBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;   // three bytes per pixel, rows from the top
    struct Pixel {
        int r, g, b;
        bool operator==(const Pixel&) const = default;
    };
    Pixel at(int x, int y) const;
    // Pixels of exactly this colour inside columns x0..x1-1, rows y0..y1-1.
    long count(Pixel colour, int x0, int y0, int x1, int y1) const;
    long count(Pixel colour) const;
};

struct Rendering {
    int exit_code = -1;
    std::string log;             // what Ghostscript printed
    std::vector<Bitmap> pages;
    std::vector<ColorBitmap> color_pages;   // from render_ppm
    bool ok() const;             // ran to the end without a PostScript error
};

// Renders every page of a PostScript file on paper of the given size (big
// points) at the given resolution, with more Ghostscript options if given.
Rendering render_pbm(const std::filesystem::path& file, int h_dpi, int v_dpi, int width_bp,
                     int height_bp, const std::vector<std::string>& options = {});

// Renders every page on the paper that the PostScript itself asks for (with
// setpagedevice), or on Ghostscript's default paper when it asks for none.
Rendering render_pbm_on_own_paper(const std::filesystem::path& file, int dpi);

// The same in colour.
Rendering render_ppm(const std::filesystem::path& file, int h_dpi, int v_dpi, int width_bp,
                     int height_bp);

// Runs PostScript files one after the other without rendering anything.
Rendering run_postscript(const std::vector<std::filesystem::path>& files);

// Ghostscript in batch mode (safe, no pauses) with these arguments, in the
// directory, as a printer sees the file: with none of the machine's fonts.
// Its informational lines are left out of the output; a font that the file
// names but does not carry, and that is not one of the 35 fonts every
// PostScript printer has, makes the run fail (exit code 1 and a
// "printer view:" line in the error output).
ProgramResult run_ghostscript(const std::vector<std::string>& args, const std::filesystem::path& directory);

// The files "page-001.<extension>", "page-002.<extension>", ... of a
// directory, up to the first one missing.
// Whether a PostScript font name is one of the 35 fonts every PostScript
// printer holds.
bool base_printer_font(const std::string& name);

std::vector<std::filesystem::path> numbered_pages(const std::filesystem::path& directory, const char* extension);
