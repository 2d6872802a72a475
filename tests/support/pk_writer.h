// Writes PK fonts for tests: glyphs drawn as pictures, packed in any of the
// three packet forms with either raster encoding (a plain bitmap, or runs
// with a chosen or the best dyn_f and row repeat counts), and every field
// open to malformed values.
//
//   PkWriter pk;
//   pk.checksum = 0x1234;
//   pk.character({.code = 'A', .glyph = Glyph({".#.", "#.#", "###"}), .voff = 2, .dx = 4});
//   pk.character({.code = 'B', .glyph = Glyph(40, 30, true), .form = PkForm::long_form});
//   pk.special("a comment").no_op();
//   dir.write("font.300pk", pk.bytes());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fonts/pk_packing.h"

// A bitmap: pixels row by row from the top, 1 = black.
struct Glyph {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    Glyph() = default;
    Glyph(int w, int h, bool black = false);
    // A picture, one string per row: '#' is black, anything else white.
    Glyph(std::initializer_list<std::string> rows);

    bool at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void set(int x, int y, bool black = true) { pixels[static_cast<size_t>(y) * width + x] = black; }
    bool operator==(const Glyph&) const = default;
    // The picture again, for failure messages.
    std::string picture() const;
};

// The program's unpacked raster (rows of 16-bit words, high byte first)
// read back as a glyph.
Glyph glyph_of_raster(const unsigned char* raster, int w, int h);

enum class PkForm { automatic, short_form, extended, long_form };

// Packs a glyph as the program's own PK packing does (pk_packing.h).
PackedRaster pack_raster(const Glyph& glyph, PkRaster encoding = PkRaster::automatic, int dyn_f = -1,
                         bool repeats = true);

struct PkChar {
    int code = 0;
    Glyph glyph;
    int hoff = 0;                // columns from the left edge to the reference point
    int voff = 0;                // rows from the top row to the reference row
    int32_t tfm_width = 0;       // fix_word, relative to the design size
    int32_t dx = 0;              // escapement in pixels
    PkForm form = PkForm::automatic;
    PkRaster encoding = PkRaster::automatic;
    int dyn_f = -1;
    bool repeats = true;
    // Malformations.
    std::optional<int32_t> dx_fixed;        // long form: the 16.16 escapement written
    std::optional<int32_t> written_code;    // long form: the code written
    int length_change = 0;                  // added to the packet length written
    std::optional<std::string> raster;      // written instead of the packed glyph
    std::optional<int> flag;                // written instead of the flag byte
    std::optional<std::pair<int32_t, int32_t>> size_written;   // width and height written instead of the glyph's
};

class PkWriter {
public:
    int pre = 247;
    int id = 89;
    std::string comment = "quill test font";
    int32_t design_size = 10 << 20;   // fix_word, points
    uint32_t checksum = 0;
    int32_t hppp = 0;
    int32_t vppp = 0;
    bool post = true;                  // end with post (and its padding)
    size_t cut_at = std::string::npos; // the file ends here

    PkWriter& character(const PkChar& c);
    PkWriter& special(const std::string& text, int length_bytes = 1);   // 240..243
    PkWriter& numspecial(int32_t value);                               // 244
    PkWriter& no_op();                                                 // 246
    PkWriter& raw(const std::string& bytes);

    std::string bytes() const;
    // The packet form a character is written in.
    static PkForm form_of(const PkChar& c);

private:
    std::vector<std::variant<PkChar, std::string>> items_;
};
