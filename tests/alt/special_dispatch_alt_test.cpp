// The alternative special dispatch: the same rows as the standard one but
// for "html:" and "background" before output, no Warning specials, and no
// pool block of its own for a long special.
#include <string>

#include "base/program_identity.h"
#include "base/string_pool.h"
#include "specials/specials.h"
#include "support/in_process.h"
#include "support/special_cases.h"
#include "support/special_pages.h"
#include "specials/special_part.h"
#include "support/test_run.h"

using AlternativeDispatch = QuillTest;

TEST_F(AlternativeDispatch, IsTheAlternativeOne)
{
    EXPECT_STREQ(special_dispatch_name(), "alternative");
}

TEST_F(AlternativeDispatch, EveryOutputRow)
{
    for (const OutputRowCase& c : output_row_cases)
        expect_output_row(c, true);
}

TEST_F(AlternativeDispatch, EveryScanRow)
{
    for (const ScanRowCase& c : scan_row_cases)
        expect_scan_row(c, true);
}

TEST_F(AlternativeDispatch, LongSpecialIsFatal)
{
    new_string(std::string(10000, 'x'));
    Outcome o = capture([] { scan_special("!" + std::string(20000, 'a')); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! out of string space in predospecial\n");
    // What fits is read as in the standard program.
    fresh_test_run("quill");
    scan_special("!" + std::string(20000, 'a'));
    ASSERT_TRUE(test_run.specials.specials.header_specials);
    EXPECT_EQ(std::string(test_run.specials.specials.header_specials->text), std::string(20000, 'a'));
}
