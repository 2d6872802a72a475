/*
 * Checks parse_dimension, which reads two lengths from a text into two integers, and scale_length,
 * which turns a whole number and a fraction of a unit into a rounded integer. Each table row
 * starts a fresh test run and compares both values and the warnings on standard error. Bad input
 * gives fallback values with warnings, while an overflow ends the run with exit code 1.
 */
#include "config/dimensions.h"
#include "support/in_process.h"
#include "support/test_run.h"

using Dimensions = QuillTest;

namespace {
const char* const no_number = "quill: expected number!  returning 10\n";
const char* const no_units = "quill: expected units!  assuming inches.\n";
} // namespace

TEST_F(Dimensions, Pairs)
{
    // Blanks and commas separate values in any number. A missing number becomes 10 and missing
    // units become inches, so such a value is 47362860, ten inches. "2PT" keeps 2 but assumes
    // inches, and the second value then finds no number at PT. A tab is not skipped.
    const struct {
        const char* text;
        int first;
        int second;
        std::string warnings;
    } cases[] = {
        {"1in 11in", 4736286, 52099146, ""},
        {"8.5in,11in", 40258431, 52099146, ""},
        {"8.5in , 11in", 40258431, 52099146, ""},
        {"  8.5in,,  ,11in", 40258431, 52099146, ""},
        {"210mm 297mm", 39158280, 55380996, ""},
        {"0.5pt 1sp", 32768, 1, ""},
        {"3 cm,1pc", 5594040, 786432, ""},
        {"1bp 1dd", 65782, 70124, ""},
        {"1cc 2sp", 841489, 2, ""},
        {"-1in -0.5pt", -4736286, -32768, ""},
        {"1.23456in 1.23455in", 5847182, 5847182, ""},
        {"1.234559999in 1.2345in", 5847182, 5846945, ""},
        {"1.23454in 1.234549in", 5846945, 5846945, ""},
        {"2PT 1in", 9472572, 47362860, std::string(no_units) + no_number + no_units},
        {"- 1in 1in", -47362860, 4736286, std::string(no_number) + no_units},
        {"", 47362860, 47362860, std::string(no_number) + no_units + no_number + no_units},
        {"a4", 47362860, 47362860, std::string(no_number) + no_units + no_number + no_units},
        {"\t1in 1in", 47362860, 47362860, std::string(no_number) + no_units + no_number + no_units},
        {"226in 1sp", 1070400636, 1, ""},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        int first = 0, second = 0;
        Outcome o = capture([&] { parse_dimension(c.text, &first, &second); });
        EXPECT_EQ(o.exit_code, 0) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
        EXPECT_EQ(o.err, c.warnings) << c.text;
    }
}

TEST_F(Dimensions, OverflowIsFatal)
{
    // Each of these is one step past a largest accepted length, or far beyond it.
    for (const char* text : {"226.77in 1in", "1in 1000000010sp", "99999999999pt 1in", "16385pt 1pt"}) {
        fresh_test_run("quill");
        int first = 0, second = 0;
        Outcome o = capture([&] { parse_dimension(text, &first, &second); });
        EXPECT_EQ(o.exit_code, 1) << text;
        EXPECT_EQ(o.err, "quill: ! arithmetic overflow in parameter\n") << text;
    }
}

// 16384pt, which equals 1 << 30, and 1000000009sp are the largest lengths accepted; one unit more
// of either overflows.
TEST_F(Dimensions, LargestLengths)
{
    int first = 0, second = 0;
    Outcome o = capture([&] { parse_dimension("16384pt 1000000009sp", &first, &second); });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(first, 1 << 30);
    EXPECT_EQ(second, 1000000009);
}

// 1/3 of a unit rounds down to 0 and 2/3 rounds up to 1. Eight and 5/10 of the inch value gives
// 40258431.
TEST_F(Dimensions, ScaleLengthRoundsTheRemainingFraction)
{
    EXPECT_EQ(scale_length(1, 0, 1, 4736286), 4736286);
    EXPECT_EQ(scale_length(8, 5, 10, 4736286), 40258431);
    EXPECT_EQ(scale_length(0, 5, 10, 65536), 32768);
    EXPECT_EQ(scale_length(0, 1, 3, 1), 0);
    EXPECT_EQ(scale_length(0, 2, 3, 1), 1);
}
