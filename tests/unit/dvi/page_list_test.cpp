#include <utility>

#include "dvi/page_list.h"
#include "support/in_process.h"
#include "dvi/page_part.h"
#include "support/test_run.h"

using PageListTest = QuillTest;

TEST_F(PageListTest, RangesOfEveryForm)
{
    constexpr int lo = -1000000000, hi = 1000000000;
    const struct {
        const char* text;
        std::vector<std::pair<int, int>> ranges;   // in text order
    } cases[] = {
        {"3-5", {{3, 5}}},
        {"7", {{7, 7}}},
        {":5", {{lo, 5}}},
        {"5-", {{5, hi}}},
        {"5:", {{5, hi}}},
        {":", {{lo, hi}}},
        {"-3", {{-3, -3}}},
        {"-3:-1", {{-3, -1}}},
        {"1,4-5", {{1, 1}, {4, 5}}},
        {"1 4:5\t7", {{1, 1}, {4, 5}, {7, 7}}},
        {"  ,, 2 ,", {{2, 2}}},
        {"", {}},
        {"10-2", {{10, 2}}},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        ASSERT_EQ(parse_page_list(test_run, c.text), 0) << c.text;
        std::vector<std::pair<int, int>> got;
        for (const PageRange* r = test_run.pages.page_list.ranges; r; r = r->next)
            got.insert(got.begin(), {r->low, r->high});
        EXPECT_EQ(got, c.ranges) << c.text;
    }
}

TEST_F(PageListTest, SyntaxErrors)
{
    // A minus sign with no digits after it is no number.
    for (const char* text : {"1-2-3", "1:2:3", "::", "x", "1,a", "3.5", "1;2", "-", "3,-", "-,3", "- 3", "--3",
                             "-:5", "5:-", "1-2,-"}) {
        fresh_test_run("quill");
        EXPECT_EQ(parse_page_list(test_run, text), -1) << text;
    }
}

TEST_F(PageListTest, Membership)
{
    ASSERT_EQ(parse_page_list(test_run, "1,4-5,-3"), 0);
    const struct {
        int page;
        int in;
    } cases[] = {{1, 1}, {2, 0}, {4, 1}, {5, 1}, {6, 0}, {-3, 1}, {-2, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(in_page_list(test_run, c.page), c.in) << c.page;
}
