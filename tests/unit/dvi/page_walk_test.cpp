#include <string>
#include <vector>

#include "base/settings.h"
#include "driver/options.h"
#include "dvi/page_skip.h"
#include "dvi/page_walk.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "dvifile/preamble.h"
#include "fonts/font_desc.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "fonts/font_part.h"
#include "support/test_run.h"

namespace {

// \count0 of the pages of a document with front matter and an appendix
// that numbers its pages afresh: positions 1 to 12.
const std::vector<int> document = {-2, -1, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6};

DviWriter document_dvi(const std::vector<int>& counts)
{
    DviWriter dvi;
    dvi.preamble();
    for (int c : counts)
        dvi.page(c);
    return dvi.postamble();
}

// Walks the document as the section scan does and returns the positions (1-based)
// of the pages it would output.
std::vector<int> output_pages(const Words& options, const std::vector<int>& counts = document)
{
    fresh_test_run("quill");
    Words words{"quill"};
    words.insert(words.end(), options.begin(), options.end());
    process_option_words(test_run, words);
    settings.quiet = true;
    DviWriter dvi = document_dvi(counts);
    attach_dvi_bytes(dvi.bytes());
    return walk_pages(dvi.bop_positions());
}

} // namespace

using PageWalkTest = QuillTest;

TEST_F(PageWalkTest, SelectionOptions)
{
    const struct {
        Words options;
        std::vector<int> pages;
    } cases[] = {
        {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"-p", "3"}, {5, 6, 7, 8, 9, 10, 11, 12}},
        {{"-p3.0"}, {5, 6, 7, 8, 9, 10, 11, 12}},
        {{"-p", "3.1"}, {9, 10, 11, 12}},
        {{"-p", "-2"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"-p", "=3"}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"-l", "4"}, {1, 2, 3, 4, 5, 6}},
        {{"-l", "4.1"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{"-l", "=3"}, {1, 2, 3}},
        {{"-p", "=3", "-l", "=5"}, {3, 4, 5}},
        {{"-p", "3", "-l", "4"}, {5, 6}},
        {{"-p", "3.1", "-l", "4.1"}, {9, 10}},
        // An -l page before the -p page uses up its occurrence without
        // ending the run.
        {{"-p", "3.1", "-l", "4"}, {9, 10, 11, 12}},
        {{"-p", "5", "-l", "2"}, {7, 8, 9, 10, 11, 12}},
        {{"-n", "2"}, {1, 2}},
        {{"-n", "0"}, {}},
        {{"-A"}, {2, 3, 5, 7, 9, 11}},
        {{"-B"}, {1, 4, 6, 8, 10, 12}},
        // The -p page itself is even: the walk goes on to the next odd page.
        {{"-A", "-p", "2"}, {5, 7, 9, 11}},
        {{"-B", "-p", "2"}, {4, 6, 8, 10, 12}},
        {{"-pp", "1,4-5"}, {3, 6, 7, 10, 11}},
        {{"-pp", "1,4-5", "-p", "3"}, {6, 7, 10, 11}},
        {{"-pp", ":-1"}, {1, 2}},
        {{"-pp", "5:"}, {7, 11, 12}},
        {{"-pp", "-2", "-pp", "6"}, {1, 12}},
        {{"-pp", ":"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"-pp", "-1:1"}, {2, 3}},
        // Pages filtered out do not count for -n, but do for -l.
        {{"-A", "-n", "2"}, {2, 3}},
        {{"-pp", "5", "-n", "2"}, {7, 11}},
        {{"-A", "-l", "4"}, {2, 3, 5}},
        {{"-pp", "3", "-l", "=8"}, {5}},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const std::string& w : c.options)
            label += w + " ";
        EXPECT_EQ(output_pages(c.options), c.pages) << label;
    }
}

TEST_F(PageWalkTest, FirstPageNeverFound)
{
    for (Words options : {Words{"-p", "7"}, Words{"-p", "3.2"}, Words{"-p", "=13"}, Words{"-A", "-pp", "2"},
                           Words{"-A", "-B"}}) {
        Outcome out = capture([&] { output_pages(options); });
        EXPECT_EQ(out.exit_code, 1) << options[1];
        EXPECT_EQ(out.err, "quill: ! End of document before first specified page\n") << options[1];
    }
}

TEST_F(PageWalkTest, NegativePagesFollowTheParityRule)
{
    EXPECT_EQ(output_pages({"-A"}, {-3, -2, -1, 0}), (std::vector<int>{1, 3}));
    EXPECT_EQ(output_pages({"-B"}, {-3, -2, -1, 0}), (std::vector<int>{2, 4}));
}

TEST_F(PageWalkTest, CommandsBetweenPages)
{
    DviWriter dvi;
    dvi.preamble().nop().special("one").special("four", 4).fnt_def(7, "cmr10", 655360).nop();
    dvi.special("two", 2).special("three", 3).page(9);
    dvi.nop().fnt_def(300, "cmbx10", 655360).special("x").raw({248});
    attach_dvi_bytes(dvi.bytes());
    settings.quiet = true;
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    EXPECT_EQ(skip_nops(test_run), 139);
    EXPECT_EQ(dvi_tell(test_run.dvi_input), dvi.bop_positions()[0]);
    dvi_skip(test_run.dvi_input, bop_parameter_bytes);
    EXPECT_EQ(skip_nops(test_run), 140);
    EXPECT_EQ(skip_nops(test_run), 248);
    ASSERT_TRUE(find_font_number(test_run.fonts.font_tables.dvi_fonts, 7));
    ASSERT_TRUE(find_font_number(test_run.fonts.font_tables.dvi_fonts, 300));
}

TEST_F(PageWalkTest, BadCommandBetweenPages)
{
    for (int c : {0, 140, 132, 247, 255}) {
        fresh_test_run("quill");
        settings.quiet = true;
        attach_dvi_bytes(DviWriter().preamble().nop().raw({c}).bytes());
        Outcome out = capture([] {
            read_dvi_preamble(test_run.dvi_input, test_run.facts);
            walk_to_first_page(test_run, test_run.dvi_input.walk);
        });
        EXPECT_EQ(out.exit_code, 1) << c;
        EXPECT_EQ(out.err, "quill: ! Bad DVI file: expected bop\n") << c;
    }
    fresh_test_run("quill");
    settings.quiet = true;
    attach_dvi_bytes(DviWriter().preamble().page(1).raw({141}).bytes());
    Outcome out = capture([] {
        read_dvi_preamble(test_run.dvi_input, test_run.facts);
        walk_to_first_page(test_run, test_run.dvi_input.walk);
        dvi_skip(test_run.dvi_input, bop_rest_bytes);
        skip_page(test_run);
        read_next_bop(test_run, test_run.dvi_input.walk);
    });
    EXPECT_EQ(out.err, "quill: ! Bad DVI file: expected bop\n");
}

TEST_F(PageWalkTest, TracesBopPositions)
{
    DviWriter dvi = document_dvi({4, 5});
    attach_dvi_bytes(dvi.bytes());
    settings.quiet = true;
    settings.debug_flags = debug_pages;
    settings.first_page = 5;
    settings.first_page_given = true;
    Outcome out = capture([] {
        read_dvi_preamble(test_run.dvi_input, test_run.facts);
        walk_to_first_page(test_run, test_run.dvi_input.walk);
    });
    EXPECT_EQ(out.err, "bop at " + std::to_string(dvi.bop_positions()[0]) + "\nSkipping page 4\nbop at " +
                           std::to_string(dvi.bop_positions()[1]) + "\n");
}
