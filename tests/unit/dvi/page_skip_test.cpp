#include <string>

#include "base/settings.h"
#include "dvi/page_skip.h"
#include "dvi/run_state.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_desc.h"
#include "specials/color.h"
#include "specials/figure_keywords.h"
#include "specials/specials.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "fonts/font_part.h"
#include "specials/special_part.h"
#include "support/test_run.h"

using PageSkipTest = QuillTest;

// Every command that may occur in a page, each with parameter bytes that
// would be misread as commands if a single count were wrong.
TEST_F(PageSkipTest, ReadsPastEveryCommand)
{
    DviWriter page;
    page.set('A').set(200).put(140).set_rule(0x8b8b8b8b, 0x8c8c8c8c).put_rule(-1, -1).nop();
    page.push().pop().w0().x0().y0().z0().fnt(5).fnt(63);
    for (int bytes = 1; bytes <= 4; ++bytes) {
        int32_t v = static_cast<int32_t>(0x8c8c8c8cu >> (8 * (4 - bytes)));
        page.right(v, bytes).w(v, bytes).x(v, bytes).down(v, bytes).y(v, bytes).z(v, bytes).fnt(v, bytes);
        page.special(std::string(3, '\x8c'), bytes);
        page.fnt_def(100 + bytes, "f" + std::to_string(bytes), 655360, 0, 0, "", bytes);
    }
    page.special(std::string(70000, '\x8b'));   // longer than any 16-bit count
    page.eop();
    std::string bytes = page.bytes() + "X";
    attach_dvi_bytes(bytes);
    skip_page(test_run);
    EXPECT_EQ(dvi_tell(test_run.dvi_input), static_cast<long>(bytes.size()) - 1);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 'X');
    for (int32_t number = 101; number <= 104; ++number) {
        const FontMapEntry* entry = find_font_number(test_run.fonts.font_tables.dvi_fonts, number);
        ASSERT_TRUE(entry) << number;
        EXPECT_STREQ(entry->font->name, ("f" + std::to_string(number - 100)).c_str());
    }
}

TEST_F(PageSkipTest, UnexpectedCommands)
{
    for (int c : {129, 130, 131, 134, 135, 136, 139, 247, 248, 249, 250, 251, 252, 253, 254, 255}) {
        fresh_test_run("quill");
        attach_dvi_bytes(DviWriter().set('a').raw({c, 0, 0, 0, 0}).eop().bytes());
        Outcome out = capture([] { skip_page(test_run); });
        EXPECT_EQ(out.exit_code, 1) << c;
        EXPECT_EQ(out.err, "quill: ! DVI file contains unexpected command (" + std::to_string(c) + ")\n");
    }
}

TEST_F(PageSkipTest, TruncatedPage)
{
    std::string page = DviWriter().set('a').special("text").right(1000).eop().bytes();
    for (size_t cut = 0; cut < page.size(); ++cut) {
        fresh_test_run("quill");
        attach_dvi_bytes(page.substr(0, cut));
        Outcome out = capture([] { skip_page(test_run); });
        EXPECT_EQ(out.err, "quill: ! unexpected eof on DVI file\n") << cut;
    }
}

TEST_F(PageSkipTest, TracesTheSkippedPage)
{
    settings.debug_flags = debug_pages;
    test_run.dvi_input.cur_page_number = -7;
    attach_dvi_bytes(DviWriter().eop().bytes());
    EXPECT_EQ(capture([] { skip_page(test_run); }).err, "Skipping page -7\n");
}

// A skipped page's specials reach special_at_scan, without the keyword step
// that only pages being output take; its colour state is recorded at its
// start.
TEST_F(PageSkipTest, SpecialsReachTheScanTimeDispatch)
{
    DviWriter page;
    page.special("!/x 1 def").special("papersize=5in,7in").special("color push Red");
    page.special("psfile=fig.eps").special("header=").eop();
    attach_dvi_bytes(page.bytes());
    skip_page(test_run);
    ASSERT_TRUE(test_run.specials.specials.header_specials);
    EXPECT_STREQ(test_run.specials.specials.header_specials->text, "/x 1 def");
    EXPECT_EQ(test_run.facts.paper_width, 5 * 4736286);
    EXPECT_STREQ(color_stack_top(special_context(test_run)), "Red");
    EXPECT_EQ(test_run.specials.specials.keyword_steps, 0);
    EXPECT_TRUE(test_run.specials.specials.special_header_needed);
    EXPECT_TRUE(test_run.specials.specials.color_header_needed);
    ASSERT_TRUE(test_run.specials.color_state.chains[0]);
    EXPECT_EQ(test_run.specials.color_state.chains[0]->key, 0);
    EXPECT_STREQ(test_run.specials.color_state.chains[0]->stack, "\nBlack");
}
