// Copying headers and figures into the output, and measuring headers.
#include <climits>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/font_costs.h"
#include "output/file_copy.h"
#include "output/headers.h"
#include "support/in_process.h"
#include "support/output_capture.h"
#include "support/programs.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// Quiet mode keeps file names off stderr, so only warnings are compared. Headers are searched in
// the temporary directory and figures in its figures subdirectory.
class Copying : public QuillTest {
protected:
    TempDir dir;

    void SetUp() override
    {
        QuillTest::SetUp();
        settings.quiet = true;
        settings.header_path = new_string(dir.path.string());
        settings.figure_path = new_string((dir.path / "figures").string());
    }

    // Copies a file (header or figure) and returns what reached the output.
    Outcome copy(const char* name, CopyMode mode = copy_header, const char* font_name = nullptr)
    {
        OutputCapture out;
        last_outcome = capture([&] {
            if (mode == copy_header)
                copy_file(run_parts(test_run), name, copy_header, font_name);
            else
                copy_figure_file(run_parts(test_run), name, mode == copy_backquoted_figure);
        });
        copied = out.text();
        return last_outcome;
    }
    std::string copied;
    Outcome last_outcome;
};

// The result is four bytes, least significant first, as the segment and EPS header lengths need:
// le32(10) gives 0x0A, 0, 0, 0.
std::string le32(unsigned long n)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((n >> (8 * i)) & 255);
    return s;
}

// A string literal with its zero bytes.
template <size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the terminating zero, so N - 1 keeps every embedded zero that a const char*
    // constructor would stop at.
    return std::string(text, N - 1);
}

std::string pfb_segment(int type, const std::string& data)
{
    // A segment is byte 0x80, the type byte, the data length from le32, then the data.
    return std::string("\x80", 1) + static_cast<char>(type) + le32(data.size()) + data;
}

} // namespace

// With comment removal on by default, lines beginning with "%%" or "%!" are dropped, including the
// last "%%EOF" that has no line end. "% " comments, trailing comments, a lone "%" and an indented
// "%%" stay. The control-D is removed, and "stop" keeps its line end.
TEST_F(Copying, CommentsRemovedOrKept)
{
    const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n"
                             "%%BoundingBox: 0 0 10 10\n"
                             "% an ordinary comment\n"
                             "/a 1 def % trailing\n"
                             "%%EndComments\n"
                             "  %% indented\n"
                             "%\n"
                             "stop\x04\n"
                             "%%EOF";
    dir.write("a.pro", text);
    copy("a.pro");
    EXPECT_EQ(copied, "%%BeginProcSet: a.pro\n"
                      "% an ordinary comment\n"
                      "/a 1 def % trailing\n"
                      "  %% indented\n"
                      "%\n"
                      "stop\n"
                      "%%EndProcSet\n");

    // With removal off, the text passes whole except for the control-D. Since the file ends
    // without a line break, one is added before "%%EndProcSet".
    settings.remove_comments = false;
    copy("a.pro");
    EXPECT_EQ(copied, "%%BeginProcSet: a.pro\n" + std::string(text).erase(text.find('\x04'), 1) +
                          "\n%%EndProcSet\n");
}

TEST_F(Copying, LineEndsAndControlCharactersAreBytes)
{
    // There is no text mode: line ends are copied as they are and a
    // control-Z is an ordinary byte.
    const struct {
        const char* what;
        std::string text;
        std::string copied;
    } cases[] = {
        {"carriage return and line feed copied as they are", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"a lone carriage return too", "a\rb", "a\rb\n"},
        {"also as the first character", "\ra", "\ra\n"},
        {"control-D dropped", "\x04" "a\x04\n", "a\n"},
        {"control-Z is data", "a\nb\x1a" "c\n", "a\nb\x1a" "c\n"},
        {"a comment line goes with its CR LF", "%%x\r\na\r\n%!y\rb\n", "a\r\nb\n"},
        {"empty file", "", ""},
    };
    // no_comments leaves out the BeginProcSet and EndProcSet lines, so copied holds only the
    // file's text. Comment lines are still removed, together with their CR LF or lone CR.
    settings.no_comments = true;
    // A file whose last byte is not a line feed gets one appended, so "a\rb" becomes "a\rb\n". An
    // empty file produces no output at all.
    for (const auto& c : cases) {
        dir.write("t.pro", c.text);
        copy("t.pro");
        EXPECT_EQ(copied, c.copied) << c.what;
    }
}

TEST_F(Copying, BeginAndEndComments)
{
    dir.write("f.pfa", "font\n");
    dir.write("figures/fig.eps", "figure\n");
    dir.write("h.ps", "inheader\n");

    // A given font name selects BeginFont and EndFont. Figures use BeginDocument and headers
    // BeginProcSet, each naming the file.
    copy("f.pfa", copy_header, "Times-Roman");
    EXPECT_EQ(copied, "%%BeginFont: Times-Roman\nfont\n%%EndFont\n");

    copy("fig.eps", copy_figure);
    EXPECT_EQ(copied, "%%BeginDocument: fig.eps\nfigure\n%%EndDocument\n");

    // A figure is looked for along the header path too.
    copy("h.ps", copy_figure);
    EXPECT_EQ(copied, "%%BeginDocument: h.ps\ninheader\n%%EndDocument\n");

    settings.no_comments = true;
    copy("fig.eps", copy_figure);
    EXPECT_EQ(copied, "figure\n");

    // A line in progress is ended first.
    settings.no_comments = false;
    OutputCapture out;
    // A nonzero line_pos marks a line in progress, so the copy writes a line break first and
    // leaves line_pos at 0 afterwards.
    test_run.output.output_state.line_pos = 5;
    capture([] { copy_file(run_parts(test_run), "h.ps"); });
    EXPECT_EQ(out.text(), "\n%%BeginProcSet: h.ps\ninheader\n%%EndProcSet\n");
    EXPECT_EQ(test_run.output.output_state.line_pos, 0);
}

TEST_F(Copying, MissingFiles)
{
    // A missing plain figure only warns, and the run goes on. A backquoted figure is looked for as
    // a header, so its absence is fatal with the header message, as is a missing header.
    Outcome o = copy("nofig.eps", copy_figure);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: Couldn't find figure file nofig.eps; continuing\n");
    EXPECT_EQ(copied, "");

    o = copy("nofig.eps", copy_backquoted_figure);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Couldn't find header file nofig.eps\n");

    o = copy("no.pro");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Couldn't find header file no.pro\n");
}

TEST_F(Copying, ProgressShowsTheName)
{
    settings.quiet = false;
    dir.write("abcdef.pro", "x\n");
    // Starting at column 60, "<abcdef.pro>" adds 12 characters and ends at 72. With the column
    // already at 72, the next name starts on a new line and leaves the column at 12.
    diagnostics.progress_column = 60;
    Outcome o = copy("abcdef.pro");
    EXPECT_EQ(o.err, "<abcdef.pro>");
    EXPECT_EQ(diagnostics.progress_column, 72);
    o = copy("abcdef.pro");
    EXPECT_EQ(o.err, "\n<abcdef.pro>");
    EXPECT_EQ(diagnostics.progress_column, 12);
}

TEST_F(Copying, MsDosFontFiles)
{
    std::string binary;
    for (int i = 0; i < 40; ++i)
        binary += static_cast<char>(i * 13 + 7);
    // The expected hex has two uppercase digits per byte, high half first.
    std::string digits;
    for (unsigned char b : binary) {
        digits += "0123456789ABCDEF"[b >> 4];
        digits += "0123456789ABCDEF"[b & 15];
    }
    // Text segments turn each carriage return into a line break, so "abc\r\nd" gives "abc\n\nd". A
    // binary segment starts a new line and prints 38 bytes (76 digits) per line, so 40 bytes give
    // 76 digits and then 4. The last text segment's leading carriage return ends the short hex
    // line.
    dir.write("f.pfb", pfb_segment(1, "abc\r\nd") + pfb_segment(2, binary) + pfb_segment(1, "\rcleartomark\r") +
                           "\x80\x03");
    Outcome o = copy("f.pfb");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(copied, "%%BeginProcSet: f.pfb\nabc\n\nd\n" + digits.substr(0, 76) + "\n" + digits.substr(76) +
                          "\ncleartomark\n%%EndProcSet\n");

    // 38 bytes fill one line exactly.
    dir.write("g.pfb", pfb_segment(2, binary.substr(0, 38)) + "\x80\x03");
    // The hex still opens with a line break, and the one full line is ended once, with no empty
    // line after it.
    copy("g.pfb");
    EXPECT_EQ(copied, "%%BeginProcSet: g.pfb\n\n" + digits.substr(0, 76) + "\n%%EndProcSet\n");
}

TEST_F(Copying, MsDosFontFileWarnings)
{
    const struct {
        const char* what;
        std::string file;
        std::string copied;
        const char* err;
    } cases[] = {
        {"text segment cut short", std::string("\x80\x01", 2) + le32(10) + "abc", "abc\n",
         "quill: premature EOF in MS-DOS font file\n"},
        {"binary segment cut short", std::string("\x80\x02", 2) + le32(10) + "\x01\x02", "\n0102\n",
         "quill: premature EOF in MS-DOS font file\n"},
        {"length cut short", std::string("\x80\x01\x05", 3), "", "quill: premature EOF in MS-DOS font file\n"},
        {"unknown segment type", std::string("\x80\x07\x80\x01", 4) + le32(2) + "ok" + "\x80\x03", "ok\n",
         "quill: saw type other than 1, 2, or 3 in MS-DOS font file\n"},
        {"no segment mark after a segment", pfb_segment(1, "ab") + "zz", "ab\n",
         "quill: saw non-MSDOS header in MSDOS font file\n"},
        {"ends without the end segment", pfb_segment(1, "ab\n"), "ab\n", ""},
    };
    // Every case is a warning, not fatal: the copy keeps what was read and stops at the cut. After
    // an unknown segment type, though, the next segment is still read. A file without the end
    // segment is accepted silently.
    settings.no_comments = true;
    for (const auto& c : cases) {
        dir.write("w.pfb", c.file);
        Outcome o = copy("w.pfb");
        EXPECT_EQ(o.exit_code, 0) << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
        EXPECT_EQ(copied, c.copied) << c.what;
    }
}

TEST_F(Copying, MsDosEpsFiles)
{
    std::string postscript = "%!PS-Adobe-3.0 EPSF-3.0\r\n/x 1 def\r\nshowpage\r\n";
    std::string preview = "TIFF\x04\x1a preview bytes";
    // The header is four fixed bytes, the PostScript offset (30) and length, then 18 zero bytes,
    // so the PostScript starts at 4 + 4 + 4 + 18 = 30, as the assertion checks. Only the
    // PostScript bytes are copied, so the preview after them is left out. Its first "%!PS" line is
    // dropped as a comment, and the CR LF endings stay.
    std::string file = std::string("\xC5\xD0\xD3\xC6", 4) + le32(30) + le32(postscript.size()) +
                       std::string(18, '\0') + postscript + preview;
    ASSERT_EQ(file.find("%!PS"), 30u);
    dir.write("figures/dos.eps", file);
    copy("dos.eps", copy_figure);
    EXPECT_EQ(copied, "%%BeginDocument: dos.eps\n/x 1 def\r\nshowpage\r\n%%EndDocument\n");

    // The first byte alone does not make an MS-DOS EPS file.
    dir.write("figures/odd.eps", "\xC5 not a header\n");
    copy("odd.eps", copy_figure);
    EXPECT_EQ(copied, "%%BeginDocument: odd.eps\n\xC5 not a header\n%%EndDocument\n");
}

// A font or figure found in a subdirectory of a directory ending in "!" is
// read again (in binary mode) by the name it was found under, not by the
// name with the "!": the font arrives whole, the figure without its
// preview.
TEST_F(Copying, FilesFoundBelowAMarkedDirectory)
{
    // The first header-path entry, "nowhere", does not exist, so the search moves on to the entry
    // after the ";".
    settings.header_path = new_string("nowhere;" + dir.path.string() + "/fonts!");
    settings.figure_path = new_string(dir.path.string() + "/figures!");
    dir.write("fonts/public/f.pfb", pfb_segment(1, "abc\r") + pfb_segment(2, "\x01\x02") + "\x80\x03");
    Outcome o = copy("f.pfb");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(copied, "%%BeginProcSet: f.pfb\nabc\n\n0102\n%%EndProcSet\n");

    std::string postscript = "%!PS-Adobe-3.0 EPSF-3.0\n/x 1 def\n";
    // Appending "\0\0\0\0" as a C string adds no bytes. The PostScript therefore starts right
    // after the twelve header bytes, at the offset le32(12) names.
    dir.write("figures/sub/dos.eps", std::string("\xC5\xD0\xD3\xC6", 4) + le32(12) + le32(postscript.size()) +
                                         "\0\0\0\0" + postscript + "TIFF preview");
    o = copy("dos.eps", copy_figure);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(copied, "%%BeginDocument: dos.eps\n/x 1 def\n%%EndDocument\n");
}

// A file that is found but cannot be read (here one whose reading fails
// at once) is never copied as an empty section: a header stops the run, a
// figure is left out with a warning.
TEST_F(Copying, FilesFoundButUnreadable)
{
    // Both paths point at /proc/self, so "mem" is found there.
    settings.header_path = "/proc/self";
    settings.figure_path = "/proc/self";
    // The header case is fatal before any "%%Begin" line is written.
    Outcome o = copy("mem");
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Couldn't read header file /proc/self\\mem\n");
    EXPECT_EQ(copied.find("%%Begin"), std::string::npos) << copied;

    o = copy("mem", copy_figure);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: Couldn't read figure file /proc/self\\mem; continuing\n");
    EXPECT_EQ(copied, "");
}

TEST_F(Copying, BinarySectionsPassUnchanged)
{
    settings.remove_comments = false;
    settings.no_comments = true;
    // These are the 8 bytes counted by "%%BeginBinary:  8 extra"; the extra blank and the word
    // after the count are accepted. The control-D after "after", outside the section, is still
    // dropped.
    const std::string data = bytes("\x04%%\x01\r\n\x00\x1a");
    dir.write("b.eps", "%!PS\n%%BeginBinary:  8 extra\r\n" + data + "\n%%EndBinary\nafter\x04\n");
    Outcome o = copy("b.eps");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(copied, "%!PS\n%%BeginBinary:  8 extra\r\n" + data + "\n%%EndBinary\nafter\n");

    // Two sections one after the other.
    dir.write("c.eps", "x\n%%BeginBinary: 1\n\x04\n%%EndBinary\n%%BeginBinary: 1\n\x04%%EndBinary\n");
    // In the second section "%%EndBinary" follows the single data byte with no line break between,
    // and is still recognised.
    copy("c.eps");
    EXPECT_EQ(copied, "x\n%%BeginBinary: 1\n\x04\n%%EndBinary\n%%BeginBinary: 1\n\x04%%EndBinary\n");

    // At the start of any line: after an empty line, and as the first line.
    for (std::string text : {"x\n\n%%BeginBinary: 1\n\x04\n%%EndBinary\n", "%%BeginBinary: 1\n\x04\n%%EndBinary\n"}) {
        dir.write("d.eps", text);
        copy("d.eps");
        EXPECT_EQ(copied, text);
    }
}

TEST_F(Copying, BinaryDataEndingInCarriageReturnAndLineFeed)
{
    // A figure written on Windows: CR LF after the data, before the end line.
    const std::string text = bytes("%!PS\r\n%%BeginBinary: 3\r\n\x00\r\x04\r\n%%EndBinary\r\nafter\r\n");
    // Whether or not comments are removed, the data and the CR LF before "%%EndBinary" pass
    // unchanged. With removal on, only the first line, "%!PS\r\n" (6 bytes), disappears, hence
    // substr(6).
    for (bool removing : {false, true}) {
        settings.remove_comments = removing;
        dir.write("w.eps", text);
        Outcome o = copy("w.eps", copy_figure);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(copied, "%%BeginDocument: w.eps\n" + (removing ? text.substr(6) : text) + "%%EndDocument\n")
            << removing;
    }
}

TEST_F(Copying, BinaryCountThatIsNotTheData)
{
    // A drawing program announces one byte for a whole image: the data then
    // runs up to the line that begins with "%%EndBinary".
    const std::string section = "%%BeginBinary: 1\r\nimg\r\n%%s4\x04\r\n%%EndBinary\r\n";
    dir.write("figures/i.eps", "%!PS\r\n" + section + "after\r\n");
    Outcome o = copy("i.eps", copy_figure);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(copied, "%%BeginDocument: i.eps\n" + section + "after\r\n%%EndDocument\n");
}

TEST_F(Copying, DataSectionsPassUnchanged)
{
    // "%%BeginData:" counts bytes (or lines) of data, of any type: even
    // ASCII85 data may hold lines that begin with "%%".
    const struct {
        const char* what;
        std::string section;
    } cases[] = {
        {"binary bytes", bytes("%%BeginData: 10 Binary Bytes\nimage\n%%\x04\x00")},
        {"type written in capitals", bytes("%%BeginData:   10 BINARY Bytes\nimage\n%%\x04\x00")},
        {"no type", bytes("%%BeginData: 10\nimage\n%%\x04\x00")},
        {"lines", "%%BeginData: 2 ASCII Lines\nimage\n%%!ab\x04\n"},
    };
    // Each section's data is counted: "image\n%%\x04\x00" is 10 bytes, and the Lines case counts
    // its 2 lines. The type word is read without regard to case.
    for (const auto& c : cases) {
        dir.write("figures/d.eps", "%!PS-Adobe-3.0 EPSF-3.0\n" + c.section + "\n%%EndData\nshowpage\n");
        Outcome o = copy("d.eps", copy_figure);
        EXPECT_EQ(o.err, "") << c.what;
        // The "%%EndData" line and the first "%!PS" line are removed as comments, while the
        // counted data keeps its "%%" line and control-D.
        EXPECT_EQ(copied, "%%BeginDocument: d.eps\n" + c.section + "\nshowpage\n%%EndDocument\n") << c.what;
    }
}

TEST_F(Copying, UnmarkedBinaryDataCopiesTheFileAsItIs)
{
    // Binary streams outside any marked section (EPS written with binary
    // image data): comments and control characters stay, byte for byte.
    const std::string file = bytes("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n"
                                   "currentfile /image\n\x00\x01\r\n%%\x04\x1a\xff\r\n%%EOF");
    dir.write("figures/bin.eps", file);
    Outcome o = copy("bin.eps", copy_figure);
    EXPECT_EQ(o.err, "");
    // The file holds binary bytes outside any marked section, so it is copied unchanged, comments
    // and control characters included. Only a closing line break is added.
    EXPECT_EQ(copied, "%%BeginDocument: bin.eps\n" + file + "\n%%EndDocument\n");

    // Bytes inside a marked section do not count.
    dir.write("figures/marked.eps", bytes("%!PS\n%%BeginBinary: 1\n\x00\n%%EndBinary\n"));
    copy("marked.eps", copy_figure);
    // Here the zero byte lies inside the marked section, so the "%!PS" line is removed as usual.
    EXPECT_EQ(copied, bytes("%%BeginDocument: marked.eps\n%%BeginBinary: 1\n\x00\n%%EndBinary\n"
                            "%%EndDocument\n"));
}

TEST_F(Copying, PicturesAndDocumentsAreNotFigures)
{
    const struct {
        std::string head;
        const char* kind;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n", "PNG"},
        {"\xFF\xD8\xFF\xE0", "JPEG"},
        {"GIF89a", "GIF"},
        {"GIF87a", "GIF"},
        {bytes("II*\0"), "TIFF"},
        {bytes("MM\0*"), "TIFF"},
        {"%PDF-1.5\n", "PDF"},
    };
    // The leading bytes alone decide. Each picture or PDF head is refused with a warning even
    // though "%!PS" follows later; nothing is copied, and the run continues.
    for (const auto& c : cases) {
        dir.write("figures/pic.eps", c.head + bytes("\0\1rest\n%!PS\n"));
        Outcome o = copy("pic.eps", copy_figure);
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(o.err, std::string("quill: Figure file pic.eps is a ") + c.kind +
                             " file, not PostScript; not included\n");
        EXPECT_EQ(copied, "") << c.kind;
    }
}

TEST_F(Copying, BrokenBinarySectionsAreFatal)
{
    const struct {
        std::string text;
        const char* err;
    } cases[] = {
        {"x\n%%BeginBinary: 5", "quill: ! bad BeginBinary line in epsf\n"},
        {"x\n%%BeginBinary: 50\nshort", "quill: ! premature end of file in binary section\n"},
        {"x\n%%BeginBinary: 2\nab\nnot the end\n", "quill: ! expected to see %%EndBinary at end of data\n"},
        {"x\n%%BeginBinary: 2\nab", "quill: ! expected to see %%EndBinary at end of data\n"},
        {"x\n%%BeginBinary: 2\nab\n%%EndBin", "quill: ! premature end of file in binary section\n"},
    };
    // Broken sections are fatal whether or not comments are removed. A count line with no line end
    // is a bad line. Data or an end line cut by the end of file is a premature end. Full data
    // followed by other text, or by the end of file at once, lacks its %%EndBinary.
    for (bool removing : {false, true}) {
        settings.remove_comments = removing;
        for (const auto& c : cases) {
            dir.write("bad.eps", c.text);
            Outcome o = copy("bad.eps");
            EXPECT_EQ(o.exit_code, 1) << c.text << removing;
            EXPECT_EQ(o.err, c.err) << c.text << removing;
        }
    }
}

TEST_F(Copying, HeadersAreMeasuredOnceTheListIsReady)
{
    // The second number of a "%%VMusage:" line is the amount charged, 2500 here.
    dir.write("declared.pro", "%!\n%%VMusage: 1000 2500\n" + std::string(30, 'x') + "\n");
    dir.write("plain.pro", std::string(400, 'y'));
    dir.write("garbled.pro", "%!\n%%VMusage: x\n" + std::string(30, 'z'));
    dir.write("late.pro", "%%VMusage: 1 2\n");   // too close to the end of what was read
    dir.write("negative.pro", "%%VMusage: 5 -7\n" + std::string(30, ' '));
    dir.write("deep.pro", std::string(1020, ' ') + "%%VMusage: 1 2\n" + std::string(30, ' '));
    dir.write("huge.pro", "%%VMusage: 1 9222222000000637155515848\n" + std::string(30, ' '));

    // Before the list is ready, add_header returns 1 for a new name, even one that does not exist,
    // and 0 for a repeated one, and it charges nothing.
    EXPECT_EQ(add_header(run_parts(test_run), "declared.pro"), 1);
    EXPECT_EQ(add_header(run_parts(test_run), "nosuch.pro"), 1) << "listed, not yet measured";
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 0);
    EXPECT_EQ(add_header(run_parts(test_run), "declared.pro"), 0);

    // An empty list marked ready makes each later add measure its header at once.
    test_run.output.header_list = HeaderList{};
    test_run.output.header_list.state = HeaderListState::ready;
    settings.debug_flags = debug_headers;
    Outcome o = capture([] { add_header(run_parts(test_run), "declared.pro"); });
    EXPECT_EQ(o.err, "Adding header file \"declared.pro\" 2500\n");
    // The first measured add switches the state to measuring and takes font memory from 0 to
    // -2500.
    EXPECT_EQ(test_run.output.header_list.state, HeaderListState::measuring);
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, -2500);
    EXPECT_EQ(test_run.facts.printer_memory, 180000) << "charged only while fonts have room";

    const struct {
        const char* name;
        long need;
    } cases[] = {
        {"plain.pro", 400}, {"garbled.pro", 46}, {"late.pro", 15}, {"negative.pro", 35000}, {"deep.pro", 1065},
    };
    // Without a usable VMusage line the charge is the file's size: plain.pro 400, garbled.pro 16 +
    // 30 = 46, late.pro its own 15, and deep.pro 1020 + 15 + 30 = 1065, its line lying too far in.
    // A negative count is charged 35000. With room left, both budgets drop by the same amount.
    for (const auto& c : cases) {
        test_run.fonts.font_budget.font_memory_left = 100000;
        test_run.facts.printer_memory = 180000;
        o = capture([&] { add_header(run_parts(test_run), c.name); });
        EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, 100000 - c.need) << c.name;
        EXPECT_EQ(test_run.facts.printer_memory, 180000 - c.need) << c.name;
    }
    // A need beyond every count (read as the largest long) takes all the
    // memory there is, and no less.
    test_run.fonts.font_budget.font_memory_left = -2000;
    o = capture([] { add_header(run_parts(test_run), "huge.pro"); });
    EXPECT_EQ(o.exit_code, 0);
    // -2000 minus the largest long is clamped to INT_MIN instead of wrapping, and the run does not
    // stop.
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, INT_MIN);
    o = capture([] { add_header(run_parts(test_run), "plain.pro"); });
    EXPECT_EQ(o.err, "") << "listed once, measured once";

    // nosuch.pro was listed before the list was reset. Added now, while measuring, its absence is
    // fatal.
    o = capture([] { add_header(run_parts(test_run), "nosuch.pro"); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Couldn't find header file nosuch.pro\n");
}

TEST_F(Copying, MarkingTheListReadyMeasuresWhatWasListed)
{
    dir.write("a.pro", std::string(100, 'a'));
    dir.write("b.pro", std::string(20, 'b'));
    dir.write("c.pro", std::string(3, 'c'));
    add_header(run_parts(test_run), "a.pro");
    add_header(run_parts(test_run), "b.pro");
    // Marking the list ready does not measure it by itself. The next add measures a.pro and b.pro
    // along with c.pro: 100 + 20 + 3 = 123.
    test_run.output.header_list.state = HeaderListState::ready;
    add_header(run_parts(test_run), "c.pro");
    EXPECT_EQ(test_run.fonts.font_budget.font_memory_left, -123);
}

TEST_F(Copying, SendingHeaders)
{
    dir.write("a.pro", "A\n");
    dir.write("f.pfa", "F\n");
    add_header(run_parts(test_run), "a.pro");
    // The font download joins the same list after the header and is sent in that order, wrapped in
    // BeginFont with the font's name.
    add_font_download(run_parts(test_run), "f.pfa", "Font-One");
    settings.debug_flags = debug_headers;
    OutputCapture out;
    Outcome o = capture([] { send_headers(run_parts(test_run)); });
    EXPECT_EQ(o.err, "Sending header file \"a.pro\"\nSending header file \"f.pfa\"\n");
    EXPECT_EQ(out.text(), "%%BeginProcSet: a.pro\nA\n%%EndProcSet\n%%BeginFont: Font-One\nF\n%%EndFont\n");
}
