// The weighted walk shared by the picks, the 32-bit picks' draws, the
// weighted-list shuffle and the 64-bit shuffle of ids, pinned by outputs
// worked out from the generators' steps by hand.
#include "battle/logic/logic_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/ai/ai_order.h"

namespace {

namespace logic = vessik::battle::logic;
using list_t = std::vector<logic::weighted_value_t<std::int32_t>>;

TEST(WeightedWalkTest, FirstEntryWhoseWeightReachesTheRest) {
    const list_t list = {{1.0, 10}, {0.0, 20}, {3.0, 30}};
    struct case_t {
        double r;
        std::int32_t value;
    };
    const case_t cases[] = {
        {0.0, 10},             // 1 >= 0
        {1.0, 10},             // 1 >= 1
        {1.5, 30},             // 0.5 left passes the zero weight
        {4.0, 30}, {4.5, 30},  // rounding past the end: the last entry
    };
    for (const case_t& c : cases) {
        const std::int32_t* picked = logic::weighted_walk(list, c.r);
        ASSERT_NE(picked, nullptr) << c.r;
        EXPECT_EQ(*picked, c.value) << c.r;
    }
    // A draw of 0 picks the first entry even at weight 0.
    EXPECT_EQ(*logic::weighted_walk(list_t{{0.0, 1}, {2.0, 2}}, 0.0), 1);
}

TEST(WeightedPickTest, PicksFromTwoDrawsOfTheEngine) {
    // u from the first two 31-bit draws of each seed: 0.0157..., 0.3951...
    // and 0.5814...; with total 4 that is r = 0.06, 1.58 and 2.33.
    const list_t list = {{1.0, 1}, {1.0, 2}, {2.0, 3}};
    struct case_t {
        std::uint32_t seed;
        std::int32_t value;
        std::uint32_t state_after;
    };
    const case_t cases[] = {
        {1u, 1, 67634689u},
        {12345u, 2, 1697253807u},
        {2463534242u, 3, 2497366906u},
    };
    for (const case_t& c : cases) {
        vessik::Xorshift::xorshift_t<32> engine{c.seed};
        const std::int32_t* picked = logic::weighted_pick_total(engine, list, 4.0);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(*picked, c.value) << c.seed;
        EXPECT_EQ(engine.x, c.state_after) << c.seed;

        vessik::Xorshift::xorshift_t<32> with{c.seed};
        const vessik::Xorshift::weighted_list_t<std::int32_t> record{list, 4.0};
        EXPECT_EQ(*logic::weighted_pick_with(with, record), c.value) << c.seed;
    }
}

TEST(WeightedPickTest, AnEmptyListPicksNothingAndDrawsNothing) {
    vessik::Xorshift::xorshift_t<32> engine{12345u};
    EXPECT_EQ(logic::weighted_pick_total(engine, list_t{}, 1.0), nullptr);
    EXPECT_EQ(logic::weighted_pick_with(engine, vessik::Xorshift::weighted_list_t<std::int32_t>{}),
              nullptr);
    EXPECT_EQ(engine.x, 12345u);
}

TEST(WeightedPickTest, TheSummedPickTotalsTheListsOwnWeights) {
    const list_t list = {{0.5, 1}, {0.25, 2}, {2.0, 3}};
    EXPECT_EQ(logic::sum_weights(list.begin(), list.end()), 2.75);
    EXPECT_EQ(logic::sum_weights(list.end(), list.end()), 0.0);
    // With r = u * 2.75: u = 0.0157 stays in the first entry, u = 0.1875
    // leaves 0.016 after it for the second, u = 0.3951 reaches the third.
    struct case_t {
        std::uint32_t seed;
        std::int32_t value;
        std::uint32_t state_after;
    };
    const case_t cases[] = {
        {1u, 1, 67634689u},
        {12u, 2, 805513228u},
        {12345u, 3, 1697253807u},
    };
    for (const case_t& c : cases) {
        vessik::Xorshift::xorshift_t<32> engine{c.seed};
        const std::int32_t* picked = logic::weighted_pick_summed(engine, list);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(*picked, c.value) << c.seed;
        EXPECT_EQ(engine.x, c.state_after) << c.seed;
    }
    vessik::Xorshift::xorshift_t<32> engine{12345u};
    EXPECT_EQ(logic::weighted_pick_summed(engine, list_t{}), nullptr);
    EXPECT_EQ(engine.x, 12345u) << "nothing drawn for an empty list";
}

TEST(ShuffleIdsTest, GoldenOrdersByState) {
    // The 64-bit engine's low words, accepted below the last whole block of
    // i + 1 values; the last state has 0xFFFFFFFF as its second draw, which
    // j in 0..2 rejects.
    struct case_t {
        std::uint64_t state;
        std::int32_t count;
        std::vector<std::int32_t> order;
        std::uint64_t state_after;
    };
    const case_t cases[] = {
        {1u, 6, {10, 13, 12, 15, 11, 14}, 0x860C1FB090599265u},
        {0x0139408DCBBF7A44u, 5, {13, 10, 14, 12, 11}, 0xE4093DF8432A8BE5u},
        {0x00003039000002A6u, 4, {10, 11, 12, 13}, 0x75854F564C6617BBu},
        {1u, 1, {10}, 1u},
        {0x034822034120AD29u, 3, {10, 12, 11}, 0xE7E2A31431801FC0u},
    };
    for (const case_t& c : cases) {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < c.count; ++i) ids.push_back(10 + i);
        vessik::Xorshift::xorshift_t<64> engine{static_cast<std::uint32_t>(c.state),
                                                static_cast<std::uint32_t>(c.state >> 32)};
        logic::shuffle_forward(engine, ids.begin(), ids.end());
        EXPECT_EQ(ids, c.order) << std::hex << c.state;
        EXPECT_EQ(engine.value(), c.state_after) << std::hex << c.state;
    }
}

TEST(ShuffleWeightedTest, GoldenOrdersBySeed) {
    struct case_t {
        std::uint32_t seed;
        std::int32_t count;
        std::vector<std::int32_t> order;
        std::uint32_t state_after;
    };
    const case_t cases[] = {
        {12345u, 8, {3, 4, 1, 0, 7, 5, 6, 2}, 4285686168u},
        {2463534242u, 5, {3, 4, 2, 0, 1}, 2008045182u},
        {7u, 2, {0, 1}, 1892583u},
        // The second draw is 0x7FFFFFFE, in the uneven top for i = 2: drawn
        // again.
        {14448386u, 3, {2, 0, 1}, 1015932u},
        {7u, 1, {0}, 7u},  // nothing to swap, nothing drawn
        {7u, 0, {}, 7u},
    };
    for (const case_t& c : cases) {
        list_t list;
        for (std::int32_t i = 0; i < c.count; ++i) list.push_back({1.0 + i, i});
        vessik::Xorshift::xorshift_t<32> engine{c.seed};
        logic::shuffle_weighted(engine, list.begin(), list.end());
        std::vector<std::int32_t> order;
        for (const auto& entry : list) {
            EXPECT_EQ(entry.weight, 1.0 + entry.value) << "weights travel with their values";
            order.push_back(entry.value);
        }
        EXPECT_EQ(order, c.order) << c.seed;
        EXPECT_EQ(engine.x, c.state_after) << c.seed;
    }
}

}  // namespace
