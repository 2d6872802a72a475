#include <cstdint>
#include <random>

#include "base/scaling.h"
#include "support/in_process.h"

namespace {

// The exact product truncated toward zero, clamped to 32 bits.
int32_t exact(int32_t a, int32_t b)
{
    int64_t p = static_cast<int64_t>(a) * b / (1 << 20);
    return p > INT32_MAX ? INT32_MAX : p < INT32_MIN ? INT32_MIN : static_cast<int32_t>(p);
}

} // namespace

TEST(ScaleFixWord, Landmarks)
{
    const int32_t one = 1 << 20;
    for (int32_t b : {0, 1, 3, -3, 655360, -655360, 123456789, INT32_MAX, INT32_MIN + 1}) {
        EXPECT_EQ(scale_fix_word(one, b), b) << b;
        EXPECT_EQ(scale_fix_word(-one, b), -b) << b;
        EXPECT_EQ(scale_fix_word(b, one), b) << b;
    }
    EXPECT_EQ(scale_fix_word(one / 2, 3), 1);
    EXPECT_EQ(scale_fix_word(-one / 2, 3), -1);
    EXPECT_EQ(scale_fix_word(one / 2, -3), -1);
    EXPECT_EQ(scale_fix_word(-one / 2, -3), 1);
    EXPECT_EQ(scale_fix_word(0, INT32_MIN), 0);
    // -2^31 has no positive counterpart; it is scaled like any other value.
    EXPECT_EQ(scale_fix_word(INT32_MIN, one), INT32_MIN);
    EXPECT_EQ(scale_fix_word(INT32_MIN, one / 2), -(1 << 30));
    EXPECT_EQ(scale_fix_word(one, INT32_MIN), INT32_MIN);
    EXPECT_EQ(scale_fix_word(-one, INT32_MIN), INT32_MAX);
    // Products beyond 32 bits are clamped.
    EXPECT_EQ(scale_fix_word(INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(scale_fix_word(INT32_MIN, INT32_MAX), INT32_MIN);
    // Here 32-bit pieces would overflow although the result fits.
    EXPECT_EQ(scale_fix_word(INT32_MAX, 3 * 32768 + 32767), exact(INT32_MAX, 3 * 32768 + 32767));
}

TEST(ScaleFixWord, AgreesWithExactArithmetic)
{
    std::mt19937 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        // Operands of every magnitude, not only of full 32 bits.
        int shift_a = static_cast<int>(random() % 32), shift_b = static_cast<int>(random() % 32);
        int32_t a = static_cast<int32_t>(random()) >> shift_a;
        int32_t b = static_cast<int32_t>(random()) >> shift_b;
        ASSERT_EQ(scale_fix_word(a, b), exact(a, b)) << a << " " << b;
    }
}

TEST(PixelWidths, RoundHalfAwayFromZero)
{
    const double conv = 1.0 / 65536;
    const struct {
        double pixels;
        int expected;
    } cases[] = {
        {2.5, 3}, {-2.5, -3}, {1.5, 2}, {-1.5, -2}, {0.49, 0}, {-0.49, 0}, {0, 0}, {10.2, 10}, {-10.7, -11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixels_of_width(static_cast<int32_t>(c.pixels * 65536), conv), c.expected) << c.pixels;
    // Kept to 16 bits; absurd products cannot overflow.
    EXPECT_EQ(pixels_of_width(70000 * 4096, 16.0 / 65536), static_cast<int16_t>(70000));
    EXPECT_EQ(pixels_of_width(INT32_MIN, 1e30), static_cast<int16_t>(-INT32_MAX));
}
