/*
 * Tests check_dpi, which fills known_sizes from h_dpi, its half magstep and magsteps 1 to 9, each
 * rounded, between a leading 0 and 99999999. It rounds a requested dpi to a nearby table size only
 * when close enough: 301 gives 300, while 302 stays.
 */
#include <vector>

#include "base/settings.h"
#include "fonts/resolution.h"
#include "support/in_process.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

using ResolutionTest = QuillTest;

TEST_F(ResolutionTest, MagstepTables)
{
    const struct {
        int h_dpi;
        std::vector<int> sizes;
    } cases[] = {
        {300, {0, 300, 329, 360, 432, 518, 622, 746, 896, 1075, 1290, 1548, 99999999}},
        {600, {0, 600, 657, 720, 864, 1037, 1244, 1493, 1792, 2150, 2580, 3096, 99999999}},
        {1, {0, 1, 2, 3, 4, 5, 99999999}},   // duplicates are added once
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.h_dpi = c.h_dpi;
        check_dpi(test_run.fonts, 100);
        std::vector<int> got;
        // Zero entries are dropped except the leading one, which is kept because got is still
        // empty.
        for (int s : test_run.fonts.known_sizes.sizes)
            if (s || got.empty())
                got.push_back(s);
        EXPECT_EQ(got, c.sizes) << c.h_dpi;
    }
}

TEST_F(ResolutionTest, RoundsToNearbySizes)
{
    const struct {
        int dpi;
        int result;
    } cases[] = {
        {300, 300}, {301, 300}, {299, 300}, {298, 298}, {302, 302},
        {330, 329}, {331, 331}, {328, 329},
        {1549, 1548}, {1552, 1548}, {1553, 1553}, {1544, 1548}, {1543, 1543},
        {1, 1}, {0, 0}, {65535, 65535}, {5000, 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_dpi(test_run.fonts, c.dpi), c.result) << c.dpi;
}

TEST_F(ResolutionTest, UpperNeighbourWinsATie)
{
    settings.h_dpi = 3;   // sizes 3, 4, 5, 6, 7, 9, 11, 13, 15: 8 lies between 7 and 9
    EXPECT_EQ(check_dpi(test_run.fonts, 8), 9);
}
