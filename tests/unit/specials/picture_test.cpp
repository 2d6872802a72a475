// Pictures in the PostScript: the frame, the image header and the rows
// byte for byte; the search for the file and the recognition of its
// format; the wanted sizes; and the palettes and encodings of each format
// down to single bits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "base/string_pool.h"
#include "output/primitives.h"
#include "specials/picture_output.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/picture_writers.h"
#include "support/programs.h"
#include "support/scoped.h"
#include "support/special_pages.h"
#include "output/output_part.h"

namespace {

// Ten by two: five black and five white pixels, then alternating ones.
RgbPicture ten_by_two()
{
    RgbPicture p{10, 2, {}};
    for (int x = 0; x < 10; ++x)
        p.pixels.push_back(x < 5 ? Rgb{0, 0, 0} : pure_white);
    for (int x = 0; x < 10; ++x)
        p.pixels.push_back(x % 2 ? pure_white : Rgb{0, 0, 0});
    return p;
}

std::string text_of(const std::vector<int>& bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// A BMP file with the palette and data given (palette entries blue, green,
// red, 0), its information header cut to info_size bytes.
std::string bmp_bytes(int width, int height, int bits, int compression, const std::vector<Rgb>& palette,
                      const std::string& data, int info_size = 40)
{
    std::string info(40, '\0');
    put_le32(info, 0, static_cast<uint32_t>(info_size));
    put_le32(info, 4, static_cast<uint32_t>(width));
    put_le32(info, 8, static_cast<uint32_t>(height));
    put_le16(info, 12, 1);
    put_le16(info, 14, static_cast<uint32_t>(bits));
    put_le32(info, 16, static_cast<uint32_t>(compression));
    put_le32(info, 32, static_cast<uint32_t>(palette.size()));
    info.resize(static_cast<size_t>(info_size));
    for (Rgb c : palette)
        info += text_of({c.b, c.g, c.r, 0});
    std::string head = "BM" + std::string(12, '\0');
    put_le32(head, 2, static_cast<uint32_t>(14 + info.size() + data.size()));
    put_le32(head, 10, static_cast<uint32_t>(14 + info.size()));
    return head + info + data;
}

// A PCX header of version, bits, planes and bytes per line for a picture
// of width by height, the header palette's entries 0 and 1 given.
std::string pcx_head(int version, int bits, int planes, int bytes_per_line, int width, int height, Rgb entry0,
                     Rgb entry1)
{
    std::string h(128, '\0');
    h[0] = 10;
    h[1] = static_cast<char>(version);
    h[2] = 1;
    h[3] = static_cast<char>(bits);
    put_le16(h, 8, static_cast<uint32_t>(width - 1));
    put_le16(h, 10, static_cast<uint32_t>(height - 1));
    h.replace(16, 6, text_of({entry0.r, entry0.g, entry0.b, entry1.r, entry1.g, entry1.b}));
    h[65] = static_cast<char>(planes);
    put_le16(h, 66, static_cast<uint32_t>(bytes_per_line));
    return h;
}

constexpr Rgb black{0, 0, 0};

class Pictures : public QuillTest {
protected:
    TempDir dir;

    void SetUp() override
    {
        QuillTest::SetUp();
        settings.quiet = true;
        test_run.dvi_input.mag = 1000;
        settings.figure_path = new_string(dir.path.string());
    }

    struct Written {
        std::string ps, err;
    };

    Written write(const std::string& special)
    {
        OutputCapture out;
        Outcome o = capture([&] { output_special(special); });
        EXPECT_EQ(o.exit_code, 0) << special;
        return {out.text(), o.err};
    }

    // The hexadecimal digits of a picture's rows, the line breaks left out.
    std::string hex(const std::string& special)
    {
        Written w = write(special);
        EXPECT_EQ(w.err, "") << special;
        size_t at = w.ps.find("image\n");
        size_t end = w.ps.find("\n%%EndDocument");
        if (at == std::string::npos || end == std::string::npos)
            return "none";
        std::string digits;
        for (char c : w.ps.substr(at + 6, end - at - 6))
            if (c != '\n')
                digits += c;
        return digits;
    }
};

TEST_F(Pictures, TenByTwoPcxWithCommentsByteForByte)
{
    dir.write("pic.pcx", pcx_file(ten_by_two()));
    Written w = write("ky:graph pic");
    EXPECT_EQ(w.ps, "@beginspecial @setspecial\n"
                    "%%BeginDocument: ky:graph pic.pcx\n"
                    "2.40 0.48\n"
                    "scale /picstr  2 string def 10 2 1\n"
                    "[ 10 0 0 -2 0 0 ]\n"
                    "{currentfile picstr readhexstring pop} image\n"
                    "07FF\n"
                    "557F\n"
                    "%%EndDocument\n"
                    "@endspecial\n");
    EXPECT_EQ(w.err, "");
}

TEST_F(Pictures, WithoutCommentsAndWithProgress)
{
    dir.write("pic.pcx", pcx_file(ten_by_two()));
    settings.no_comments = true;
    settings.quiet = false;
    Written w = write("ky:graph pic.pcx");
    EXPECT_EQ(w.ps, "@beginspecial @setspecial\n"
                    "2.40 0.48\n"
                    "scale /picstr  2 string def 10 2 1\n"
                    "[ 10 0 0 -2 0 0 ]\n"
                    "{currentfile picstr readhexstring pop} image\n"
                    "07FF\n"
                    "557F\n"
                    "@endspecial\n");
    EXPECT_EQ(w.err, "<pic.pcx>");
}

TEST_F(Pictures, HeadersOfMspAndBmp)
{
    RgbPicture p = ten_by_two();
    dir.write("v1.msp", msp_file(p, 1));
    dir.write("up.bmp", bmp_file(p, {.bits = 1}));
    dir.write("down.bmp", bmp_file(p, {.bits = 1, .top_down = true}));
    auto header = [&](const char* name) {
        std::string ps = write(std::string("ky:graph ") + name).ps;
        size_t start = ps.find("/picstr");
        return ps.substr(start, ps.find("\n{currentfile") - start);
    };
    EXPECT_EQ(header("v1.msp"), "/picstr 2 string def 10 2 1 [ 10 0 0 -2 0 0 ]");
    // Bottom row first, turned upright by the matrix.
    EXPECT_EQ(header("up.bmp"), "/picstr 2 string def 10 2 1 [ 10 0 0 2 0 2 ]");
    EXPECT_EQ(header("down.bmp"), "/picstr 2 string def 10 2 1 [ 10 0 0 -2 0 0 ]");
    EXPECT_EQ(hex("ky:graph up.bmp"), "557F07FF");
    EXPECT_EQ(hex("ky:graph down.bmp"), "07FF557F");
}

TEST_F(Pictures, WantedSizes)
{
    dir.write("pic.pcx", pcx_file(ten_by_two()));
    struct Case {
        const char* special;
        const char* scale;
    };
    const Case cases[] = {
        {"ky:graph pic.pcx 3cm", "85.04 0.48\nscale"},              // 300 x 3 / 2.54 pixels wide, own height
        {"ky:graph pic.pcx 1in,0.5in", "72.00 36.00\nscale"},
        {"ky:graph pic.pcx , 1in , 0.5in", "72.00 36.00\nscale"},
        {"ky:graph pic.pcx 2in 3xx", "144.00 0.48\nscale"},         // an unknown unit: own height
        {"ky:graph pic.pcx -1in,+1in", "2.40 72.00\nscale"},        // not positive: own width
        {"ky:graph pic.pcx 72", "2.40 0.48\nscale"},                // no unit: own size
    };
    for (const Case& c : cases)
        EXPECT_NE(write(c.special).ps.find(c.scale), std::string::npos) << c.special;

    // The height is taken in vertical pixels.
    settings.v_dpi = 600;
    EXPECT_NE(write("ky:graph pic.pcx 1in,0.5in").ps.find("72.00 36.00\nscale"), std::string::npos);
    EXPECT_NE(write("ky:graph pic.pcx").ps.find("2.40 0.24\nscale"), std::string::npos);
}

TEST_F(Pictures, DebugTraceOfTheSizes)
{
    dir.write("pic.pcx", pcx_file(ten_by_two()));
    settings.debug_flags = debug_specials;
    Written w = write("ky:graph pic.pcx 3cm");
    EXPECT_EQ(w.err, "Processing special: ky:graph pic.pcx 3cm\n"
                     "\nky:graph: pic.pcx width  10 pixels scaled to 354.3 pixels\n"
                     "ky:graph: pic.pcx height 2 pixels scaled to 2.0 pixels\n");
}

TEST_F(Pictures, SearchAndRecognition)
{
    const std::string pcx = pcx_file(ten_by_two());
    const std::string gif = "GIF89a\x0a\0\x02\0\0\0\0;";
    auto document_name = [&](const std::string& special) {
        Written w = write(special);
        size_t at = w.ps.find("%%BeginDocument: ky:graph ");
        if (at == std::string::npos)
            return "none; " + w.err;
        at += 26;
        return w.ps.substr(at, w.ps.find('\n', at) - at);
    };

    dir.write("a.pcx", pcx);
    EXPECT_EQ(document_name("ky:graph a"), "a.pcx");
    // The name as given is taken first, whatever it holds.
    dir.write("b", gif);
    dir.write("b.pcx", pcx);
    EXPECT_EQ(document_name("ky:graph b"), "none; quill: ky:graph: b: File not found\n");
    dir.write("c.gif", gif);
    EXPECT_EQ(document_name("ky:graph c.gif"), "none; quill: ky:graph: c.gif: File not found\n");
    EXPECT_EQ(document_name("ky:graph nothing"), "none; quill: ky:graph: nothing: File not found\n");
    // .pcx before .msp before .bmp; the format is told by the contents.
    dir.write("d.msp", msp_file(ten_by_two(), 2));
    dir.write("d.bmp", bmp_file(ten_by_two(), {.bits = 1}));
    EXPECT_EQ(document_name("ky:graph d"), "d.msp");
    dir.write("e.bmp", msp_file(ten_by_two(), 1));
    EXPECT_EQ(document_name("ky:graph e.bmp"), "e.bmp");
    EXPECT_EQ(hex("ky:graph e.bmp"), "07FF557F");

    // A second path in PINTOXGRAPH, for the name and for the extensions.
    TempDir other;
    other.write("f.bmp", bmp_file(ten_by_two(), {.bits = 24}));
    EXPECT_EQ(document_name("ky:graph f"), "none; quill: ky:graph: f: File not found\n");
    ScopedEnv extra("PINTOXGRAPH", other.path.string().c_str());
    EXPECT_EQ(document_name("ky:graph f"), "f.bmp");
    EXPECT_EQ(document_name("ky:graph f.bmp"), "f.bmp");
}

struct BitsCase {
    const char* what;
    std::string file;
    std::string hex;   // the rows' digits
};

TEST_F(Pictures, PalettesAndEncodings)
{
    // Eight pixels of 1 bit in one row, the data byte F0 (four pixels of
    // index 1, four of index 0); the header palette says 0 white, 1 black.
    auto one_bit_pcx = [](int version, int planes) {
        std::string f = pcx_head(version, 1, planes, 1, 8, 1, pure_white, black);
        for (int p = 0; p < planes; ++p)
            f += text_of({0xC1, 0xF0});
        return f;
    };
    std::string eight_bit_pcx = pcx_head(5, 8, 1, 4, 4, 1, black, black) + text_of({7, 7, 3, 7});
    eight_bit_pcx += '\x0c';
    for (int i = 0; i < 256; ++i)
        eight_bit_pcx += i == 7 ? text_of({255, 255, 255}) : text_of({255, 255, 254});
    // The bytes 769 from the end of a 1-bit picture are picture data, even
    // when the first of them is 12.
    std::string twelve = pcx_head(5, 1, 1, 769, 769 * 8, 1, black, pure_white) + text_of({0x0c});
    twelve += std::string(768, '\x3f');

    const std::vector<Rgb> black_white = {black, pure_white};
    const std::vector<BitsCase> cases = {
        {"PCX version 0: the header palette", one_bit_pcx(0, 1), "0F"},
        {"PCX version 2, one plane: black and white", one_bit_pcx(2, 1), "F0"},
        {"PCX version 2, two planes: the header palette", one_bit_pcx(2, 2), "0F"},
        {"PCX version 3, one plane: black and white", one_bit_pcx(3, 1), "F0"},
        {"PCX version 3, four planes: only index 15 of the fixed palette is white", one_bit_pcx(3, 4), "F0"},
        {"PCX version 5, 8 bits, the palette at the end of the file", eight_bit_pcx, "DF"},
        {"PCX version 5, 1 bit, the header palette", twelve, "0C" + [] {
             std::string digits;
             for (int i = 0; i < 768; ++i)
                 digits += "3F";
             return digits;
         }()},
        {"PCX run cut at the end of the row", pcx_head(5, 1, 1, 2, 16, 2, black, pure_white) +
                                                  text_of({0xFF, 0x0F, 0xC2, 0xF0}),
         "0F0FF0F0"},
        {"BMP 1 bit, palette entry 0 white: the bits are turned over",
         bmp_bytes(8, 1, 1, 0, {pure_white, black}, text_of({0x0F, 0, 0, 0})), "F0"},
        {"BMP 1 bit, neither colour white: all black",
         bmp_bytes(8, 1, 1, 0, {{255, 0, 0}, {0, 0, 255}}, text_of({0x0F, 0, 0, 0})), "00"},
        {"BMP with the 16-byte information header of OS/2 2",
         bmp_bytes(8, 1, 1, 0, {black, pure_white}, text_of({0x0F, 0, 0, 0}), 16), "0F"},
        {"BMP 8 bits, an index beyond the palette prints black",
         bmp_bytes(4, 1, 8, 0, black_white, text_of({1, 200, 1, 0})), "AF"},
        // Indexes 1 1 1, then 2 3 2 3 2 from the middle of a byte on.
        {"BMP RLE4, an absolute stretch that starts in the middle of a byte",
         bmp_bytes(8, 1, 4, 2, {black, pure_white, black, pure_white},
                   text_of({3, 0x11, 0, 5, 0x23, 0x23, 0x20, 0, 0, 1})),
         "EA"},
        // Rows bottom first: two pixels of index 1, a delta one right and one
        // up to x 3, one pixel there, then the end of the picture; the
        // pixels not set keep index 255.
        {"BMP RLE8, delta and end of picture",
         bmp_bytes(4, 3, 8, 1,
                   [] {
                       std::vector<Rgb> p(256, black);
                       p[255] = pure_white;
                       return p;
                   }(),
                   text_of({2, 1, 0, 2, 1, 1, 1, 1, 0, 1})),
         "3FEFFF"},
        // Every row past the end of the picture is the same: index 255,
        // black in this palette.
        {"BMP RLE8, the rows past the end of the picture",
         bmp_bytes(4, 4, 8, 1,
                   [] {
                       std::vector<Rgb> p(256, black);
                       p[1] = pure_white;
                       return p;
                   }(),
                   text_of({2, 1, 0, 1})),
         "CF0F0F0F"},
        // Rows bottom first: four black pixels; two rows ended at once;
        // one black pixel; a delta down two, which leaves two rows alone;
        // the end of the picture. A row that the data leaves alone is all
        // white here, whatever the row before it held.
        {"BMP RLE8, rows that the data leaves alone",
         bmp_bytes(4, 7, 8, 1,
                   [] {
                       std::vector<Rgb> p(256, black);
                       p[255] = pure_white;
                       return p;
                   }(),
                   text_of({4, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 2, 0, 1})),
         "0FFFFF7FFFFFFF"},
        // A whole byte of pixels, then four in the next byte.
        {"BMP RLE8, a row of twelve pixels", bmp_bytes(12, 1, 8, 1, black_white, text_of({5, 1, 7, 0, 0, 1})), "F80F"},
        {"BMP RLE8 runs and stretches cut at the end of the row",
         bmp_bytes(4, 2, 8, 1, black_white, text_of({255, 1, 0, 0, 0, 6, 0, 1, 0, 1, 0, 1, 0, 1})), "FF5F"},
    };
    for (const BitsCase& c : cases) {
        SetUp();
        dir.write("p", c.file);
        EXPECT_EQ(hex("ky:graph p"), c.hex) << c.what;
    }
}

TEST_F(Pictures, BmpRowsStartAtTheDataOffset)
{
    // A gap between the palette and the rows, as some writers leave.
    std::string f = bmp_bytes(8, 1, 1, 0, {black, pure_white}, std::string(6, '\x55') + text_of({0xF0, 0, 0, 0}));
    put_le32(f, 10, 14 + 40 + 2 * 4 + 6);
    dir.write("gap.bmp", f);
    EXPECT_EQ(hex("ky:graph gap.bmp"), "F0");
    // An offset that points nowhere: the rows follow the palette.
    std::string g = bmp_bytes(8, 1, 1, 0, {black, pure_white}, text_of({0xF0, 0, 0, 0}));
    put_le32(g, 10, 0);
    dir.write("zero.bmp", g);
    EXPECT_EQ(hex("ky:graph zero.bmp"), "F0");
}

// Many copies of one row (the white rows after a file that ends early, the
// fill after a run-length picture's end) come out as the rows one by one
// would: at every width around the line's 36 bytes, after text or at the
// first column, and across the end of the output buffer.
TEST_F(Pictures, RepeatedRowsAsSingleRows)
{
    const long widths[] = {1, 2, 35, 36, 37, 72, 73, 200};
    const long counts[] = {0, 1, 2, 7, 3000};
    for (long bytes : widths)
        for (long count : counts)
            for (int column : {0, 5, 71}) {
                OutputPicture picture{&test_run.output.output_state, "p", bytes * 8, count, bytes, 0, {}};
                picture.row.resize(static_cast<size_t>(bytes));
                for (long i = 0; i < bytes; ++i)
                    picture.row[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 37 + 11);
                std::string one_by_one, at_once;
                int line_pos[2];
                bool after_break[2];
                for (int way = 0; way < 2; ++way) {
                    OutputCapture out;
                    const std::string filler(output_buffer_size - 1000, 'x');
                    out_bytes(test_run.output.output_state, filler.data(), filler.size());
                    test_run.output.output_state.line_pos = column;
                    test_run.output.output_state.after_break = false;
                    picture.rows_written = 0;
                    if (way == 0)
                        for (long i = 0; i < count; ++i)
                            put_row(picture);
                    else
                        put_rows(picture, count);
                    (way == 0 ? one_by_one : at_once) = out.text();
                    line_pos[way] = test_run.output.output_state.line_pos;
                    after_break[way] = test_run.output.output_state.after_break;
                    EXPECT_EQ(picture.rows_written, count);
                    test_run.output.output_state = OutputState{};
                }
                const std::string which = std::to_string(bytes) + " bytes, " + std::to_string(count) +
                                          " rows, from column " + std::to_string(column);
                EXPECT_EQ(at_once, one_by_one) << which;
                EXPECT_EQ(line_pos[1], line_pos[0]) << which;
                EXPECT_EQ(after_break[1], after_break[0]) << which;
            }
}

} // namespace
