// The movers' descending order of float keys keeps NaN keys last and stays
// a strict weak order, so a stable sort keeps equal keys in their order.
#include "battle/ai/ai_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

namespace logic = vessik::battle::logic;

TEST(AiOrderTest, FloatKeysSortLargestFirstWithNaNLastAndTiesInPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, int>> keys = {{nan, 0},  {1.0f, 1}, {3.0f, 2}, {nan, 3},
                                               {1.0f, 4}, {3.0f, 5}, {2.0f, 6}};
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return logic::greater_nan_last(a.first, b.first);
    });
    std::vector<int> order;
    for (const auto& [key, tag] : keys) order.push_back(tag);
    EXPECT_EQ(order, (std::vector<int>{2, 5, 6, 1, 4, 0, 3}));
    // Irreflexive, and NaN is equivalent to NaN.
    EXPECT_FALSE(logic::greater_nan_last(nan, nan));
    EXPECT_FALSE(logic::greater_nan_last(2.0f, 2.0f));
    EXPECT_TRUE(logic::greater_nan_last(-1.0f, nan));
    EXPECT_FALSE(logic::greater_nan_last(nan, -1.0f));
}

}  // namespace
