// Round half to even, in both widths.
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks that both widths round to the nearest whole number with exact halves going to the even
// one, and that truncation to 32 bits drops the fraction, clamps what lies beyond the range and
// turns NaN into 0.
TEST(RoundingTest, ExactHalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {0.5, 0},   {1.5, 2},  {2.5, 2},  {3.5, 4}, {-2.5, -2}, {-1.5, -2},
        {-0.4, -0}, {2.49, 2}, {2.51, 3}, {7, 7},   {-7, -7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even_double(c.value), c.rounded) << c.value;
        EXPECT_EQ(round_half_even_float(static_cast<float>(c.value)), static_cast<float>(c.rounded))
            << c.value;
    }
    // Just above a half is no half.
    EXPECT_EQ(round_half_even_float(2.5000002f), 3.0f);
}

TEST(RoundingTest, TruncationStaysInThe32BitRange) {
    const struct {
        double value;
        std::int32_t truncated;
    } cases[] = {
        {2.9, 2},           {-2.9, -2},
        {1e12, 2147483647}, {-1e12, -2147483647 - 1},
        {std::nan(""), 0},  {2147483646.5, 2147483646},
    };
    // A plain cast of 1e12 or NaN would be undefined behaviour in C++; here they must give
    // 2147483647 and 0.
    for (const auto& c : cases) EXPECT_EQ(truncate_to_int32(c.value), c.truncated) << c.value;
}

}  // namespace
