// The document around the pages: header comments, setup, page brackets and
// trailer, written to a real file and compared whole (the creation date
// masked).
#include <regex>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/program_identity.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "output/document.h"
#include "output/paper_choice.h"
#include "output/primitives.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/sample_font.h"
#include "support/section_head.h"
#include "config/config_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// Each test writes a real PostScript file, doc.ps, into its own temporary directory and reads it
// back. SetUp fixes the input names, magnification, command line, preamble comment and page total
// so that the expected header text is the same on every run.
class Document : public QuillTest {
protected:
    TempDir dir;
    std::string output;

    void SetUp() override
    {
        QuillTest::SetUp();
        // The output goes under the temporary directory, and written() reads the same path back.
        output = (dir.path / "doc.ps").string();
        test_run.facts.output_name = new_string(output.c_str());
        settings.input_name = new_string("doc.dvi");
        test_run.facts.full_input_name = new_string("/home/doc.dvi");
        // A magnification of 1000 is the third number on the start line, as in "... 1000 300 300
        // (/home/doc.dvi)", before the two resolutions.
        test_run.dvi_input.mag = 1000;
        test_run.output.document.command_line = {"quill", "doc"};
        // The leading blank is kept, which is why the expected "%QUILLSource:" lines show two
        // blanks before "TeX".
        test_run.dvi_input.preamble_comment = " TeX output 2024.05.01:1200";
        // When open_output is given 0 pages, "%%Pages:" follows this total and not the pages
        // actually written: OneSectionWithDefaults writes two pages and still expects "%%Pages:
        // 1".
        test_run.output.document.total_pages = 1;
    }

    // The file as written, its creation date checked and masked.
    std::string written()
    {
        std::string text = read_file(output);
        // The pattern is static, so it is compiled once per process. It requires a weekday and a
        // month abbreviation, a two-digit day, an hh:mm:ss time and a four-digit year, separated
        // by single blanks and ending the line.
        static const std::regex date("%%CreationDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                     "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                     "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n");
        std::smatch found;
        // A missing or malformed date line is left as written, so any expectation holding
        // "%%CreationDate: *" then fails and shows the bad date.
        if (std::regex_search(text, found, date))
            text.replace(found.position(), found.length(), "%%CreationDate: *\n");
        return text;
    }

    // The header lines up to "%QUILLSource:" for this run's settings.
    std::string header(int pages = 0)
    {
        // The output is opened and at once finished, so the file holds only header, prolog, setup
        // and trailer with no pages. The pages argument goes to open_output and shapes the
        // "%%Pages:" line.
        Outcome o = capture([&] {
            open_output(run_parts(test_run), pages);
            finish_output(run_parts(test_run));
        });
        // The run's stderr is kept so that HeaderVariants can compare warnings.
        warnings = o.err;
        std::string text = written();
        // If the marker is missing, find returns npos and substr keeps the whole text.
        return text.substr(0, text.find("%QUILLSource:"));
    }
    std::string warnings;

    // What the section output writes for one section of the given pages.
    void section(int first_page, int pages)
    {
        // This mirrors the order in which section output writes one section. In single-section
        // mode the prolog's "TeXDict begin ... @start" is closed with "end" before emit_setup
        // writes "%%EndProlog" and the setup block. With several sections, emit_setup opens each
        // section, and its TeXDict stays open until the closing "eos end".
        if (test_run.output.document.multiple_sections) {
            emit_setup(run_parts(test_run));
        } else {
            cmd_out(test_run.output.output_state, "TeXDict");
            cmd_out(test_run.output.output_state, "begin");
        }
        // The start line carries two numbers, then the magnification and the resolutions, before
        // the quoted file name and "@start". In landscape the first two numbers swap, as
        // NoComments shows.
        write_start("(/home/doc.dvi)");
        if (test_run.output.document.multiple_sections) {
            cmd_out(test_run.output.output_state, "bos");
        } else {
            cmd_out(test_run.output.output_state, "end");
            emit_setup(run_parts(test_run));
        }
        // The first number after "%%Page:" and before "bop" is cur_page_number. The second bop
        // number counts pages from 0 across the whole file, not per section: the third page, which
        // lies in the second section, is "3 2 bop".
        for (int n = first_page; n < first_page + pages; ++n) {
            test_run.dvi_input.cur_page_number = n;
            page_begin(run_parts(test_run));
            // The position is set after page_begin, so the 5 by 5 rule comes out as "10 20 5 5 v".
            test_run.output.positions.cur_h = 10;
            test_run.output.positions.cur_v = 20;
            draw_rule(test_run.output.output_state, test_run.output.positions, 5, 5);
            page_end(run_parts(test_run));
        }
        // One section ends with the document's "%%Trailer". Each of several sections ends with
        // "%QUILLSectionTrailer" and "eos". With no_comments only the commands remain, which is
        // why NoComments shows "eop end" on one line.
        if (!test_run.output.document.multiple_sections) {
            if (!settings.no_comments) {
                new_line(test_run.output.output_state);
                out_line(test_run.output.output_state, "%%Trailer");
            }
        } else {
            if (!settings.no_comments) {
                new_line(test_run.output.output_state);
                out_line(test_run.output.output_state, "%QUILLSectionTrailer");
            }
            cmd_out(test_run.output.output_state, "eos");
        }
        cmd_out(test_run.output.output_state, "end");
        // With several sections, each one is closed by its own end comment, written after the
        // TeXDict "end".
        if (test_run.output.document.multiple_sections && !settings.no_comments) {
            new_line(test_run.output.output_state);
            out_line(test_run.output.output_state, "%QUILLEndSection");
            test_run.output.output_state.line_pos = 0;
        }
    }
};

// The line is built from banner_text, so the expectations follow the program's banner instead of
// spelling it out.
std::string creator()
{
    return "%%Creator: " + banner_text() + "\n";
}

// Each record is pushed on the front of the paper list. Records defined later therefore come
// earlier when the list is walked from its head.
PaperSize* define_paper(const char* name, int width, int height, const char* code)
{
    PaperSize* paper = allocate_record<PaperSize>();
    paper->name = new_string(name);
    paper->width = width;
    paper->height = height;
    paper->code = new_string(code);
    paper->next = test_run.config.paper_list.paper_sizes;
    test_run.config.paper_list.paper_sizes = paper;
    return paper;
}

} // namespace

// Default settings give the Adobe-2.0 first line, the 612 792 bounding box and 300 dpi. Both pages
// sit inside one setup and one trailer, and nothing is written to stderr.
TEST_F(Document, OneSectionWithDefaults)
{
    Outcome o = capture([&] {
        open_output(run_parts(test_run), 0);
        section(1, 2);
        finish_output(run_parts(test_run));
    });
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(written(), "%!PS-Adobe-2.0\n" + creator() +
                             "%%Title: doc.dvi\n"
                             "%%CreationDate: *\n"
                             "%%Pages: 1\n"
                             "%%PageOrder: Ascend\n"
                             "%%BoundingBox: 0 0 612 792\n"
                             "%%EndComments\n"
                             "%QUILLCommandLine: quill doc\n"
                             "%QUILLParameters: dpi=300, comments removed\n"
                             "%QUILLSource:  TeX output 2024.05.01:1200\n"
                             "TeXDict begin 40258437 52099154 1000 300 300 (/home/doc.dvi)\n"
                             "@start end\n"
                             "%%EndProlog\n"
                             "%%BeginSetup\n"
                             "%%Feature: *Resolution 300dpi\n"
                             "TeXDict begin\n"
                             "\n"
                             "%%EndSetup\n"
                             "%%Page: 1 1\n"
                             "1 0 bop 10 20 5 5 v eop\n"
                             "%%Page: 2 2\n"
                             "2 1 bop 10 20 5 5 v eop\n"
                             "%%Trailer\n"
                             "end\n"
                             "userdict /end-hook known{end-hook}if\n"
                             "%%EOF\n");
}

// no_comments replaces the first line and leaves out the DSC comments but keeps the %QUILL lines.
// safety_enclosure brackets the document with save and restore. landscape swaps the first two
// start-line numbers and adds "@landscape" to the setup. No "%%EOF" is written.
TEST_F(Document, NoComments)
{
    settings.no_comments = true;
    settings.safety_enclosure = true;
    test_run.facts.landscape = true;
    // The command line shown is the one stored here, flags included, not one rebuilt from the
    // settings.
    test_run.output.document.command_line = {"quill", "-N", "-s", "doc"};
    capture([&] {
        open_output(run_parts(test_run), 0);
        section(1, 1);
        finish_output(run_parts(test_run));
    });
    EXPECT_EQ(written(), "%!PS (but not EPSF; comments have been disabled)\n"
                         "%QUILLCommandLine: quill -N -s doc\n"
                         "%QUILLParameters: dpi=300, comments removed\n"
                         "%QUILLSource:  TeX output 2024.05.01:1200\n"
                         "/SafetyEnclosure save def\n"
                         "TeXDict begin 52099154 40258437 1000 300 300 (/home/doc.dvi)\n"
                         "@start end\n"
                         "TeXDict begin\n"
                         " @landscape\n"
                         "1 0 bop 10 20 5 5 v eop end\n"
                         "userdict /end-hook known{end-hook}if\n"
                         "SafetyEnclosure restore\n");
}

// With multiple_sections the first line says the file is not EPSF, and the document setup is
// written once. Each section then repeats "TeXDict begin", the manual-feed and copies commands and
// the start line, and sections after the first also repeat the paper code.
TEST_F(Document, SeveralSectionsInOneFile)
{
    test_run.output.document.multiple_sections = true;
    // The three total pages give "%%Pages: 3", and the bop ordinals run on across both sections.
    test_run.output.document.total_pages = 3;
    settings.manual_feed = true;
    settings.copies = 2;
    // The a4 record's width and height give the 596 842 bounding box. Its code supplies both the
    // "%%DocumentPaperSizes:" header line and the "/a4 where {pop a4} if" setup line.
    define_paper("a4", 39158276, 55380990, "\n! %%DocumentPaperSizes: a4\n/a4 where {pop a4} if");
    capture([&] {
        open_output(run_parts(test_run), 0);
        section(1, 2);
        section(3, 1);
        finish_output(run_parts(test_run));
    });
    EXPECT_EQ(written(), "%!PS (but not EPSF because of memory limits)\n" + creator() +
                             "%%Title: doc.dvi\n"
                             "%%CreationDate: *\n"
                             "%%Pages: 3\n"
                             "%%PageOrder: Ascend\n"
                             "%%BoundingBox: 0 0 596 842\n"
                             "%%DocumentPaperSizes: a4\n"
                             "%%EndComments\n"
                             "%QUILLCommandLine: quill doc\n"
                             "%QUILLParameters: dpi=300, comments removed\n"
                             "%QUILLSource:  TeX output 2024.05.01:1200\n"
                             "%%EndProlog\n"
                             "%%BeginSetup\n"
                             "%%Feature: *Resolution 300dpi\n"
                             "TeXDict begin\n"
                             "/a4 where {pop a4} if\n"
                             "end\n"
                             "%%Feature: *ManualFeed True\n"
                             "%%EndSetup\n"
                             "%QUILLBeginSection\n"
                             "TeXDict begin @manualfeed 2 @copies\n"
                             "39158276 55380990 1000 300 300 (/home/doc.dvi) @start\n"
                             "bos\n"
                             "%QUILLSectionPage: 1\n"
                             "1 0 bop 10 20 5 5 v eop\n"
                             "%QUILLSectionPage: 2\n"
                             "2 1 bop 10 20 5 5 v eop\n"
                             "%QUILLSectionTrailer\n"
                             "eos end\n"
                             "%QUILLEndSection\n"
                             "%QUILLBeginSection\n"
                             "TeXDict begin\n"
                             "/a4 where {pop a4} if\n"
                             " @manualfeed 2 @copies 39158276 55380990\n"
                             "1000 300 300 (/home/doc.dvi) @start bos\n"
                             "%QUILLSectionPage: 3\n"
                             "3 2 bop 10 20 5 5 v eop\n"
                             "%QUILLSectionTrailer\n"
                             "eos end\n"
                             "%QUILLEndSection\n"
                             "\n"
                             "userdict /end-hook known{end-hook}if\n"
                             "%%EOF\n");
}

// In single-section mode the paper code and the device commands for landscape and copies sit
// inside the one setup block. Differing horizontal and vertical resolutions are written as
// "600x300dpi".
TEST_F(Document, OneSectionCarriesPaperCodeAndDeviceCommandsInItsSetup)
{
    test_run.facts.landscape = true;
    settings.copies = 3;
    settings.h_dpi = 600;
    settings.v_dpi = 300;
    define_paper("a4", 39158276, 55380990, "\n!%%DocumentPaperSizes: a4\n/a4 where {pop a4} if");
    capture([&] {
        open_output(run_parts(test_run), 0);
        section(7, 1);
        finish_output(run_parts(test_run));
    });
    std::string text = written();
    // Only the part from "%%EndProlog" on is compared; the header lines are checked by other
    // tests.
    size_t setup = text.find("%%EndProlog");
    ASSERT_NE(setup, std::string::npos) << text;
    EXPECT_EQ(text.substr(setup), "%%EndProlog\n"
                                  "%%BeginSetup\n"
                                  "%%Feature: *Resolution 600x300dpi\n"
                                  "TeXDict begin\n"
                                  "/a4 where {pop a4} if\n"
                                  " @landscape 3 @copies\n"
                                  "%%EndSetup\n"
                                  "%%Page: 7 1\n"
                                  "7 0 bop 10 20 5 5 v eop\n"
                                  "%%Trailer\n"
                                  "end\n"
                                  "userdict /end-hook known{end-hook}if\n"
                                  "%%EOF\n");
}

// Each case reruns SetUp, applies its own settings and builds only the header. It then compares
// the lines between the masked creation date and "%QUILLSource:", and whatever went to stderr.
TEST_F(Document, HeaderVariants)
{
    struct Case {
        const char* what;
        // A captureless lambda converts to this function pointer, so a setup can only change
        // globals such as settings and test_run.
        void (*setup)();
        int pages;
        std::string lines;   // from the line after "%%CreationDate:" up to "%QUILLSource:"
        const char* warnings;
    };
    // What most cases share: one page of letter paper, and the comments'
    // end for the command line "quill doc" at the default resolution.
    const std::string letter_page = "%%Pages: 1\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 612 792\n";
    const std::string comments_end =
        "%%EndComments\n%QUILLCommandLine: quill doc\n%QUILLParameters: dpi=300, comments removed\n";
    // In reverse order, three total pages give "%%Pages: 3 -1" and "Descend". Landscape adds an
    // Orientation line but keeps the 612 792 box. Crop marks enlarge each box dimension by 36, to
    // 648 828; with no paper given they warn and load crop.pro, whose name shows in the progress
    // output.
    const Case cases[] = {
        {"reverse order", [] { settings.reverse_order = true; test_run.output.document.total_pages = 3; }, 0,
         "%%Pages: 3 -1\n%%PageOrder: Descend\n%%BoundingBox: 0 0 612 792\n" + comments_end,
         ""},
        {"pages of one file times the copies",
         [] {
             // When open_output gets a page count (2 here), the total of 99 is ignored: 2 pages
             // times 2 copies per section times 3 page copies gives "%%Pages: 12".
             test_run.facts.copies_per_section = 2;
             settings.page_copies = 3;
             test_run.output.document.total_pages = 99;
         },
         2,
         "%%Pages: 12\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 612 792\n" + comments_end,
         ""},
        // Each collated copy of several sections goes to files of its own.
        {"collated copies are not in one file",
         [] {
             // Collated copies do not multiply the count: 2 pages times 3 page copies gives 6.
             settings.collated_copies = 2;
             settings.page_copies = 3;
             test_run.output.document.total_pages = 99;
         },
         2,
         "%%Pages: 6\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 612 792\n" + comments_end,
         ""},
        {"landscape keeps the box in paper order", [] { test_run.facts.landscape = true; }, 0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%Orientation: Landscape\n%%BoundingBox: 0 0 612 792\n" + comments_end,
         ""},
        {"crop marks",
         [] { settings.crop_marks = true; }, 0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 648 828\n" + comments_end,
         "quill: warning: -k crop marks wanted, but no paper size specified; using default\n"
         "quill: no match for special paper size found; using default\n<crop.pro>"},
        {"paper by size, turned",
         [] {
             // The requested size is close to the a4 record's turned dimensions but not equal to
             // them (55388242 against 55380990, 39140147 against 39158276). a4 is still chosen and
             // the document is marked landscape, so matching by size allows a small difference.
             define_paper("a4", 39158276, 55380990, "\n!%%DocumentPaperSizes: a4");
             test_run.facts.paper_width = 55388242;
             test_run.facts.paper_height = 39140147;
         },
         0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%Orientation: Landscape\n%%BoundingBox: 0 0 596 842\n"
         "%%DocumentPaperSizes: a4\n" + comments_end,
         ""},
        {"paper by name: the later of a4 and A4",
         [] {
             // The list reads letter, a4, A4 from its head. Asking for "a4" yields A4, the match
             // nearest the end of the list, so name matching ignores case and the last match wins.
             define_paper("A4", 39158276, 55380990, "\n!%%DocumentPaperSizes: A4");
             define_paper("a4", 39158276, 55380990, "\n!%%DocumentPaperSizes: a4");
             define_paper("letter", default_paper_width, default_paper_height, "\n!%%DocumentPaperSizes: Letter");
             test_run.facts.paper_format = "a4";
         },
         0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 596 842\n"
         "%%DocumentPaperSizes: A4\n" + comments_end,
         ""},
        {"-t paper smaller than asked for",
         [] {
             // The a4 record has an empty code, and the requested size equals the default paper.
             // Because a4 is smaller, the -t warning appears, while the box still follows a4.
             define_paper("a4", 39158276, 55380990, "");
             test_run.facts.paper_format = "a4";
             test_run.facts.paper_width = default_paper_width;
             test_run.facts.paper_height = default_paper_height;
         },
         0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 596 842\n" + comments_end,
         "quill: warning: -t selected paper may be too small\n"},
        {"resolutions, compression, comments kept",
         [] {
             // Different resolutions print as "300x600". With compression on and comment removal
             // off, the parameters read "compressed" instead of "comments removed".
             settings.h_dpi = 300;
             settings.v_dpi = 600;
             settings.compress_fonts = true;
             settings.remove_comments = false;
         },
         0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 612 792\n%%EndComments\n"
         "%QUILLCommandLine: quill doc\n%QUILLParameters: dpi=300x600, compressed\n",
         ""},
        {"encapsulation wanted but impossible", [] { test_run.facts.encapsulated = true; }, 0,
         letter_page + comments_end,
         "quill: We tried, but couldn't make it EPSF.\n"},
        {"words with blanks are quoted, long lines continue",
         [] {
             // Words holding a blank or a byte outside ASCII are quoted. The first line reaches
             // column 71 after " -t". Adding " a4" would make 74, past 72, so the line breaks and
             // continues after "%+ ".
             test_run.output.document.command_line = {"quill", "-o", "my file.ps", "-h", "header\xe9.pro", "-O",
                                      "1in,1in", "-t", "a4", "-x", "1200", "a-long-file-name"};
         },
         0,
         "%%Pages: 1\n%%PageOrder: Ascend\n%%BoundingBox: 0 0 612 792\n%%EndComments\n"
         "%QUILLCommandLine: quill -o \"my file.ps\" -h \"header\xe9.pro\" -O 1in,1in -t\n"
         "%+ a4 -x 1200 a-long-file-name\n%QUILLParameters: dpi=300, comments removed\n",
         ""},
    };
    // SetUp runs again before each case, as the fixture does before a test, so one case's setup is
    // not meant to carry into the next.
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        std::string text = header(c.pages);
        size_t body = text.find("%%CreationDate: *\n");
        ASSERT_NE(body, std::string::npos) << c.what << text;
        // 18 is the length of "%%CreationDate: *\n", so the comparison starts on the following
        // line.
        EXPECT_EQ(text.substr(body + 18), c.lines) << c.what;
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

TEST_F(Document, CommandLineFillsSeventyTwoColumns)
{
    // 18 + 1 + 53 = 72 stays on the line; one more character moves it.
    test_run.output.document.command_line = {std::string(53, 'a'), "b"};
    std::string text = header();
    EXPECT_NE(text.find("%QUILLCommandLine: " + std::string(53, 'a') + "\n%+ b\n"), std::string::npos)
        << text;
    SetUp();
    // A 54-character first word would reach column 73. The label line is therefore left bare, and
    // the word starts the continuation line.
    test_run.output.document.command_line = {std::string(54, 'a')};
    text = header();
    EXPECT_NE(text.find("%QUILLCommandLine:\n%+ " + std::string(54, 'a') + "\n"), std::string::npos)
        << text;
}

TEST_F(Document, DocumentFontsFillTheirLines)
{
    // Each name is 13 characters. "%%DocumentFonts:" (16) plus four blanks and names makes 72.
    // "%%+" (3) plus four makes 59, and a fifth would make 73, so every line holds four.
    const char* names[] = {"Font-Alpha-01", "Font-Alpha-02", "Font-Alpha-03", "Font-Alpha-04",
                           "Font-Alpha-05", "Font-Alpha-06", "Font-Alpha-07", "Font-Alpha-08",
                           "Font-Alpha-09", "Font-Alpha-10", "Font-Alpha-11", "Font-Alpha-12",
                           "Font-Alpha-13", "Font-Alpha-14"};
    for (const char* name : names)
        add_document_font(run_parts(test_run), name);
    add_document_font(run_parts(test_run), "Font-Alpha-01");   // listed once
    std::string text = header();
    EXPECT_NE(text.find("%%BoundingBox: 0 0 612 792\n"
                        "%%DocumentFonts: Font-Alpha-01 Font-Alpha-02 Font-Alpha-03 Font-Alpha-04\n"
                        "%%+ Font-Alpha-05 Font-Alpha-06 Font-Alpha-07 Font-Alpha-08\n"
                        "%%+ Font-Alpha-09 Font-Alpha-10 Font-Alpha-11 Font-Alpha-12\n"
                        "%%+ Font-Alpha-13 Font-Alpha-14\n"
                        "%%EndComments\n"),
              std::string::npos)
        << text;
}

// No SetUp runs between the two files, so the second file continues the page ordinal ("%%Page: 2
// 2", "2 1 bop"). Its "%%Pages:" comes from the count of 1 given to open_output.
TEST_F(Document, SeparateFilesNumberPagesOnwards)
{
    for (int file = 0; file < 2; ++file) {
        capture([&] {
            open_output(run_parts(test_run), 1);
            section(file + 1, 1);
            finish_output(run_parts(test_run));
        });
        std::string text = written();
        EXPECT_NE(text.find("%%Pages: 1\n"), std::string::npos) << text;
        EXPECT_NE(text.find("%%EndProlog\n"), std::string::npos) << "every file has its setup";
        std::string page = "%%Page: " + std::to_string(file + 1) + " " + std::to_string(file + 1) + "\n" +
                           std::to_string(file + 1) + " " + std::to_string(file) + " bop";
        EXPECT_NE(text.find(page), std::string::npos) << text;
    }
}

// epsf_box is set after the output is opened but before the page. page_begin then writes no
// "%%Page:" comment, and an empty page is just "4 0 bop eop".
TEST_F(Document, EncapsulatedPagesHaveNoPageComment)
{
    Outcome o = capture([&] {
        open_output(run_parts(test_run), 0);
        test_run.output.document.epsf_box = "0 0 10 10";
        test_run.dvi_input.cur_page_number = 4;
        page_begin(run_parts(test_run));
        page_end(run_parts(test_run));
        finish_output(run_parts(test_run));
    });
    std::string text = written();
    EXPECT_EQ(text.find("%%Page:"), std::string::npos);
    EXPECT_NE(text.find("\n4 0 bop eop\n"), std::string::npos) << text;
}

// The character drawn here is held as a pending string. page_end writes it as "(x)p" before "eop"
// and resets last_delta to 0.
TEST_F(Document, PageEndShowsThePendingString)
{
    capture([&] {
        open_output(run_parts(test_run), 0);
        page_begin(run_parts(test_run));
        test_run.output.positions.cur_h = test_run.output.positions.cur_v = 0;
        draw_sample_char(1, 5, 'x');
        page_end(run_parts(test_run));
        finish_output(run_parts(test_run));
    });
    EXPECT_NE(written().find("0 0 bop 0 0 a Fa(x)p eop\n"), std::string::npos);
    EXPECT_EQ(test_run.output.positions.last_delta, 0);
}

// Names starting with "!" or "|" are treated as pipes. Here opening either one fails with the same
// fatal message and exit code 1.
TEST_F(Document, OutputFailures)
{
    for (const char* name : {"!lpr", "|lpr -Pps"}) {
        SetUp();
        test_run.facts.output_name = new_string(name);
        Outcome o = capture([] { open_output(run_parts(test_run), 0); });
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.err, "quill: ! can't open output pipe\n");
    }
    SetUp();
    // A file inside a directory that does not exist cannot be opened, and that is fatal.
    test_run.facts.output_name = new_string((dir.path / "no" / "such.ps").string());
    Outcome o = capture([] { open_output(run_parts(test_run), 0); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! couldn't open PostScript file\n");

    SetUp();
    // Writes to /dev/full fail for lack of space. finish_output reports this as a warning, the
    // exit code stays 0, and the stream is cleared.
    test_run.facts.output_name = new_string("/dev/full");
    o = capture([] {
        open_output(run_parts(test_run), 0);
        finish_output(run_parts(test_run));
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "quill: Problems with file writing; probably disk full.\n");
    EXPECT_EQ(test_run.output.output_state.stream, nullptr);
}

TEST_F(Document, FatalErrorFinishesTheOutput)
{
    // A message beginning with "!" makes report_error fatal. Through
    // diagnostics.finish_output_hook the document still gets its end-hook line, "%%EOF" and,
    // because send_control_d is set, a final control-D. The hook and the stream are then cleared.
    settings.send_control_d = true;
    Outcome o = capture([] {
        open_output(run_parts(test_run), 0);
        page_begin(run_parts(test_run));
        string_char_out(test_run.output.output_state, 'a');
        report_error("! something broke");
    });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! something broke\n");
    std::string text = written();
    const std::string trailer = "\nuserdict /end-hook known{end-hook}if\n%%EOF\n\x04";
    ASSERT_GE(text.size(), trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
    EXPECT_EQ(diagnostics.finish_output_hook, nullptr);
    EXPECT_EQ(test_run.output.output_state.stream, nullptr);
}

TEST_F(Document, StandardOutputWhenNoName)
{
    // The pool's empty string as output name sends the document to standard output, which
    // googletest captures here.
    test_run.facts.output_name = storage.string_pool.empty_string;
    ::testing::internal::CaptureStdout();
    capture([] {
        open_output(run_parts(test_run), 0);
        finish_output(run_parts(test_run));
    });
    std::string text = ::testing::internal::GetCapturedStdout();
    // rfind starting at position 0 only matches at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("%!PS-Adobe-2.0\n", 0), 0u);
    EXPECT_NE(text.find("\n%%EOF\n"), std::string::npos);
}
