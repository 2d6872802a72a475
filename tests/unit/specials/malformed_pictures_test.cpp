// Damaged pictures: files cut short, headers that lie about the size, runs
// that overrun their row, absurd dimensions and palettes out of range. Each
// gives its message and either nothing or a whole picture (rows missing
// from the file are white), and the page stays PostScript that runs.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/string_pool.h"
#include "output/headers.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/page_writer.h"
#include "support/picture_writers.h"
#include "support/programs.h"
#include "support/special_pages.h"
#include "support/test_run.h"

namespace {

// Each row of the one-bit picture takes 5 bytes: (37 + 7) / 8 = 44 / 8 = 5. The last 3 bits of
// each row are padding. Every whole picture below therefore comes out as 23 rows of 5 bytes.
constexpr int width = 37;
constexpr int height = 23;
constexpr int row_bytes = (width + 7) / 8;

const RgbPicture& picture()
{
    // Built once on first use, as white and black only. Every damaged file starts from this same
    // picture, so one row width fits all cases.
    static const RgbPicture p = patterned_picture(width, height, {pure_white, {0, 0, 0}});
    return p;
}

enum class Outcome_ { nothing, whole };

// One damaged file and what printing it must give. The file is a function, so each case builds
// fresh bytes. err is compared with the whole standard error output. rows and row_bytes_ give the
// size a whole picture must have, counted as hex digits.
struct Damage {
    const char* what;
    std::function<std::string()> file;
    const char* err;
    Outcome_ outcome;
    long rows = height;       // of a whole picture
    long row_bytes_ = row_bytes;
};

// The bytes are taken by value, so the change acts on a copy and the shared picture bytes stay
// unchanged.
std::string changed(std::string bytes, const std::function<void(std::string&)>& change)
{
    change(bytes);
    return bytes;
}

std::string cut(const std::string& bytes, size_t length)
{
    // If length is past the end, substr keeps the whole string, so no case can fail here for
    // asking too much.
    return bytes.substr(0, length);
}

std::string repeated(const std::string& piece, int times)
{
    // If times is zero or less, the result is empty.
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string pcx()
{
    return pcx_file(picture());
}

std::string bmp(const BmpOptions& o)
{
    return bmp_file(picture(), o);
}

std::string msp(int version)
{
    return msp_file(picture(), version);
}

const char* const too_short = "quill: ky:graph: p: the file is too short for a picture of 37 x 23 pixels; ignored\n";
const char* const ends_early = "quill: ky:graph: p: the picture data ends early; the rest is left white\n";

const std::vector<Damage> damages = {
    // PCX.
    {"PCX header cut short", [] { return cut(pcx(), 100); }, "quill: ky:graph: Unable to Read Valid PCX Header\n",
     Outcome_::nothing},
    {"PCX xmax below xmin", [] { return changed(pcx(), [](std::string& b) { put_le16(b, 4, 50); }); },
     "quill: ky:graph: Unable to Read Valid PCX Header\n", Outcome_::nothing},
    {"PCX without planes", [] { return changed(pcx(), [](std::string& b) { b[65] = 0; }); },
     "quill: ky:graph: Unable to Read Valid PCX Header\n", Outcome_::nothing},
    {"PCX of five planes", [] { return changed(pcx(), [](std::string& b) { b[65] = 5; }); },
     "quill: ky:graph: Unable to Read Valid PCX Header\n", Outcome_::nothing},
    {"PCX rows shorter than the width", [] { return changed(pcx(), [](std::string& b) { put_le16(b, 66, 2); }); },
     "quill: ky:graph: Unable to Read Valid PCX Header\n", Outcome_::nothing},
    {"PCX of 2 bits per pixel", [] { return changed(pcx(), [](std::string& b) { b[3] = 2; }); },
     "ky:graph: Unable to Decode this PCX file\n", Outcome_::nothing},
    {"PCX data cut short", [] { return cut(pcx(), 128 + 20); }, ends_early, Outcome_::whole},
    {"PCX runs longer than their row",
     [] { return cut(pcx(), 128) + repeated("\xff\x55", height); }, "", Outcome_::whole},
    {"PCX of 65536 x 65536 pixels",
     [] {
         // The header stores the largest coordinate, so 65535 means 65536 pixels. A line of 8192
         // bytes is 65536 / 8, which keeps the header consistent. That way the size limit gives
         // the message, not the header check.
         return changed(pcx(), [](std::string& b) {
             put_le16(b, 8, 65535);
             put_le16(b, 10, 65535);
             put_le16(b, 66, 8192);
         });
     },
     "quill: ky:graph: p: a picture of 65536 x 65536 pixels is too large; ignored\n", Outcome_::nothing},
    {"PCX header claiming 4000 x 4000 pixels",
     [] {
         // A consistent header for 4000 x 4000 pixels at 500 bytes a line. That calls for about
         // 2,000,000 bytes of data, and the file holds the 37 x 23 data only.
         return changed(pcx(), [](std::string& b) {
             put_le16(b, 8, 3999);
             put_le16(b, 10, 3999);
             put_le16(b, 66, 500);
         });
     },
     "quill: ky:graph: p: the file is too short for a picture of 4000 x 4000 pixels; ignored\n", Outcome_::nothing},
    {"PCX of 8 bits, too short for a palette at its end",
     [] {
         // Only the 128-byte header is kept, set to 8 bits and 38 bytes a line. Each row is then
         // one run of 38 bytes of 12. The 0xe6 byte counts 0xe6 - 0xc0 = 38. So the file has 12 in
         // it but is far shorter than a 769-byte palette at its end.
         return changed(cut(pcx(), 128), [](std::string& b) {
                    b[3] = 8;
                    put_le16(b, 66, width + 1);
                }) +
                repeated(std::string("\xe6\x0c", 2), height);
     },
     "", Outcome_::whole},

    // MSP.
    {"MSP header cut short", [] { return cut(msp(2), 10); }, "ky:graph: Unable to Read Valid MSP Header\n",
     Outcome_::nothing},
    {"MSP of width 0", [] { return changed(msp(1), [](std::string& b) { put_le16(b, 4, 0); }); },
     "ky:graph: Unable to Read Valid MSP Header\n", Outcome_::nothing},
    {"MSP version 1 rows cut short", [] { return cut(msp(1), 32 + 5 * row_bytes); }, too_short, Outcome_::nothing},
    {"MSP version 2 row table cut short", [] { return cut(msp(2), 32 + 10); }, too_short, Outcome_::nothing},
    {"MSP version 2 rows longer than the file",
     [] {
         // The version 2 row table follows the 32-byte header, two bytes per row. Every row here
         // claims 200 bytes, which the file cannot hold.
         return changed(msp(2), [](std::string& b) {
             for (int y = 0; y < height; ++y)
                 put_le16(b, 32 + 2 * y, 200);
         });
     },
     ends_early, Outcome_::whole},
    {"MSP version 2 runs longer than their row",
     [] {
         // Only the header is kept. The row table and rows are written anew.
         std::string b = cut(msp(2), 32);
         // Odd rows: 8 bytes as they are; even rows: 255 times one byte.
         for (int y = 0; y < height; ++y)
             b += y % 2 ? std::string("\x09\0", 2) : std::string("\x03\0", 2);
         // Each row's bytes match its table entry: 9 = 1 + 8 and 3 = 3. Only the overrun inside a
         // row is under test, not a wrong length.
         for (int y = 0; y < height; ++y)
             b += y % 2 ? std::string("\x08") + std::string(8, '\x0f') : std::string("\0\xff\x33", 3);
         // The result must be a whole picture with no message, so the decoder has to cut each run
         // at the row's 5 bytes.
         return b;
     },
     "", Outcome_::whole},
    {"MSP of 65535 x 65535 pixels",
     [] {
         // MSP stores the width and height themselves, not the largest coordinate. So the message
         // gives 65535, where the PCX case gives 65536.
         return changed(msp(1), [](std::string& b) {
             put_le16(b, 4, 65535);
             put_le16(b, 6, 65535);
         });
     },
     "quill: ky:graph: p: a picture of 65535 x 65535 pixels is too large; ignored\n", Outcome_::nothing},

    // BMP.
    {"BMP file header cut short", [] { return cut(bmp({.bits = 8}), 8); },
     "quill: ky:graph: Unable to Read Valid BMP Header\n\n", Outcome_::nothing},
    {"BMP information header cut short", [] { return cut(bmp({.bits = 8}), 14 + 20); },
     "quill: ky:graph: Unable to Read Valid BMP Info\n", Outcome_::nothing},
    {"BMP information header of 10 bytes", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 14, 10); }); },
     "quill: ky:graph: Unable to Read Valid BMP Info\n", Outcome_::nothing},
    {"BMP of width 0", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 18, 0); }); },
     "quill: ky:graph: Unable to Read Valid BMP Info\n", Outcome_::nothing},
    {"BMP of negative width", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 18, -5u); }); },
     "quill: ky:graph: Unable to Read Valid BMP Info\n", Outcome_::nothing},
    {"BMP of height 0", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 22, 0); }); },
     "quill: ky:graph: Unable to Read Valid BMP Info\n", Outcome_::nothing},
    {"BMP RLE8 of 4 bits", [] { return changed(bmp({.bits = 4}), [](std::string& b) { put_le32(b, 30, 1); }); },
     "quill: ky:graph: Can't do BMP RLE8 with 4 bits per pixel\n\n", Outcome_::nothing},
    {"BMP RLE4 of 8 bits", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 30, 2); }); },
     "quill: ky:graph: Can't do BMP RLE4 with 8 bits per pixel\n", Outcome_::nothing},
    {"BMP compression 4", [] { return changed(bmp({.bits = 24}), [](std::string& b) { put_le32(b, 30, 4); }); },
     "quill: ky:graph: Unknown BMP compression\n\n", Outcome_::nothing},
    {"BMP bit fields of 8 bits", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 30, 3); }); },
     "quill: ky:graph: Unknown BMP compression\n\n", Outcome_::nothing},
    {"BMP of 2 bits per pixel", [] { return changed(bmp({.bits = 4}), [](std::string& b) { put_le16(b, 28, 2); }); },
     "quill: ky:graph: Can't do BMP with 2 bits per pixel\n", Outcome_::nothing},
    {"BMP of width 2^31 - 1", [] { return changed(bmp({.bits = 24}), [](std::string& b) { put_le32(b, 18, 0x7fffffff); }); },
     "quill: ky:graph: p: a picture of 2147483647 x 23 pixels is too large; ignored\n", Outcome_::nothing},
    {"BMP of height -2^31", [] { return changed(bmp({.bits = 24}), [](std::string& b) { put_le32(b, 22, 0x80000000); }); },
     "quill: ky:graph: p: a picture of 37 x 2147483648 pixels is too large; ignored\n", Outcome_::nothing},
    {"BMP header claiming 3000 x 3000 pixels",
     [] {
         // The width and height at offsets 18 and 22 grow to 3000. The rows stay those of the 37 x
         // 23 picture.
         return changed(bmp({.bits = 24}), [](std::string& b) {
             put_le32(b, 18, 3000);
             put_le32(b, 22, 3000);
         });
     },
     "quill: ky:graph: p: the file is too short for a picture of 3000 x 3000 pixels; ignored\n", Outcome_::nothing},
    {"BMP rows cut short", [] { return cut(bmp({.bits = 24}), 54 + 10 * 112); }, too_short, Outcome_::nothing},
    {"BMP RLE8 data cut short",
     [] {
         // Built first so that the cut can count back from its real size.
         std::string b = bmp({.bits = 8, .compression = BmpCompression::rle8});
         // The 40 bytes lost from the end take the end-of-picture record with them. The missing
         // rows must then come out white.
         return cut(b, b.size() - 40);
     },
     ends_early, Outcome_::whole},
    {"BMP RLE4 runs, stretches and deltas beyond the picture",
     [] {
         // This keeps the headers and the 8 bytes after them. The RLE4 records below replace the
         // data the writer wrote.
         std::string b = cut(bmp({.bits = 4, .compression = BmpCompression::rle4}), 14 + 40 + 4 * 2);
         b += std::string("\xff\x10\0\0", 4);             // a run of 255 in a row of 37
         b += std::string("\0\x02\xff\x03", 4);           // far right, three rows up
         // 255 four-bit pixels fill 128 bytes. That is an even count, so no padding byte follows.
         b += std::string("\0\xff", 2) + std::string(128, '\x01');   // a stretch of 255
         b += std::string("\0\x02\x00\xff", 4);           // far beyond the top
         // A run of five pixels after all the overruns, then the end-of-picture record. Decoding
         // must still end with the whole picture.
         b += std::string("\x05\x01\0\x01", 4);
         return b;
     },
     "", Outcome_::whole},
    {"BMP palette of 4 billion colours",
     [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 46, 0xffffffff); put_le32(b, 10, 0); }); },
     too_short, Outcome_::nothing},
    {"BMP palette of 1000 colours before the rows' offset",
     [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 46, 1000); }); }, "", Outcome_::whole},
    {"BMP information header of 2 GB", [] { return changed(bmp({.bits = 8}), [](std::string& b) { put_le32(b, 14, 0x7fffffff); }); },
     too_short, Outcome_::nothing},
};

class MalformedPictures : public QuillTest {};

TEST_F(MalformedPictures, MessageAndAPageThatRuns)
{
    // All cases run inside one test, so each pass rebuilds the whole setup.
    for (const Damage& d : damages) {
        // SetUp is called again by hand to reset settings and run state between cases. Without it,
        // the previous file's effects would carry over.
        SetUp();
        // A fresh directory each pass, so neither "p" nor page.ps is left over from the case
        // before.
        TempDir dir;
        prepare_page_output(dir.path);
        settings.h_dpi = settings.v_dpi = 300;
        // The search path is the temporary directory, so "ky:graph p" finds the damaged file under
        // its bare name.
        settings.figure_path = new_string(dir.path.string());
        add_header(run_parts(test_run), "tex.pro");
        add_header(run_parts(test_run), "special.pro");
        // d.file() is called here, so the bytes are built anew for every case.
        dir.write("p", d.file());
        // Captures the exit code and standard error of writing one page that holds the single
        // special.
        Outcome o = capture([] { write_one_page({}, [] { output_special("ky:graph p"); }); });
        EXPECT_EQ(o.exit_code, 0) << d.what;
        EXPECT_EQ(o.err, d.err) << d.what;

        std::string ps = read_file(dir.path / "page.ps");
        // Keeps the page small. Absurd dimensions must not turn into megabytes of PostScript.
        EXPECT_LT(ps.size(), 100000u) << d.what;
        // The row digits lie between "image\n", 6 characters, and "\n%%EndDocument".
        size_t image = ps.find("image\n");
        size_t end = ps.find("\n%%EndDocument");
        if (d.outcome == Outcome_::nothing) {
            // For nothing, not even the special's frame may appear.
            EXPECT_EQ(ps.find("@beginspecial @setspecial\n"), std::string::npos) << d.what;
        } else if (image == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << d.what << ": no picture";
        } else {
            // Line breaks are skipped and every other character counts as one digit. A whole
            // picture gives 2 * 23 * 5 = 230 digits.
            long digits = 0;
            for (size_t i = image + 6; i < end; ++i)
                digits += ps[i] != '\n';
            EXPECT_EQ(digits, 2 * d.rows * d.row_bytes_) << d.what;
        }
        // Whatever the outcome, Ghostscript must run the page without error.
        Rendering r = run_postscript({dir.path / "page.ps"});
        EXPECT_TRUE(r.ok()) << d.what << "\n" << r.log;
    }
}

} // namespace
