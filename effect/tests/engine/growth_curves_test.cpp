// The markers' star flicker: ten humps of |sin| over the life.
#include "effect/engine/growth_curves.h"

#include <gtest/gtest.h>

namespace {

TEST(GrowthCurvesTest, TheStarFlickerPeaksEveryTenthOfTheLife) {
    struct Case {
        double x;
        float value;
    };
    // |sin(10 pi x)|: a peak at each odd twentieth, a zero at each tenth.
    const Case cases[] = {{0, 0},    {0.05, 1}, {0.1, 0},         {0.15, 1},
                          {0.95, 1}, {1, 0},    {0.025, 0.70711f}};
    for (const Case c : cases) EXPECT_NEAR(EaseAbsSinFive(c.x), c.value, 1e-5f) << c.x;
}

}  // namespace
