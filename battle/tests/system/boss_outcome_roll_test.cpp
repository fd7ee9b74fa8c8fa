// The boss's weighted roll: unlikely outcomes kept from repeating by their
// band, the fresh history, single outcomes, and the caller's engine moving
// one step per roll.
#include "battle/system/boss_outcome_roll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/tests/logic_test_support.h"

namespace {

namespace logic = vessik::battle::logic;
using logic::roll_history_t;
using logic::roll_outcome_t;

constexpr std::uint8_t kSuccess = 1, kFailure = 0;

std::vector<roll_outcome_t> TwoWay(double p) {
    return {{p, kSuccess}, {1.0 - p, kFailure}};
}

// The longest run of successes over `rolls` rolls of one history.
int LongestSuccessRun(double p, int rolls, std::uint64_t seed) {
    roll_history_t history;
    auto engine = battle_test::Engine64(seed);
    int run = 0, longest = 0;
    for (int i = 0; i < rolls; ++i) {
        run = logic::boss_outcome_roll(history, engine, TwoWay(p), kFailure) == kSuccess ? run + 1
                                                                                         : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(BossOutcomeRollTest, AnUnlikelyOutcomeRepeatsOnlyAsFarAsItsBandAllows) {
    struct row_t {
        double p;
        int longest;
    };
    // Below 0.15 never twice in a row; up to 0.3 twice but never three
    // times; from 0.3 to 0.45 never re-rolled, so long runs do happen.
    for (const row_t row : {row_t{0.1, 1}, row_t{0.15, 1}, row_t{0.2, 2}, row_t{0.3, 2}}) {
        EXPECT_EQ(LongestSuccessRun(row.p, 4000, 0x1234567887654321u), row.longest)
            << "p " << row.p;
    }
    EXPECT_GE(LongestSuccessRun(0.4, 4000, 0x1234567887654321u), 3);
}

TEST(BossOutcomeRollTest, OnlyUnlikelyRepeatsAreRolledAgain) {
    // The same draws against a fresh history and against one whose last
    // ten picks were all successes.
    int changed_at_010 = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        for (const double p : {0.1, 0.35, 0.45}) {
            roll_history_t fresh, streaky;
            for (int i = 0; i < 10; ++i) streaky.record(kSuccess);
            auto first = battle_test::Engine64(seed * 0x9E3779B97F4A7C15u);
            auto second = first;
            const auto unbent = logic::boss_outcome_roll(fresh, first, TwoWay(p), kFailure);
            const auto bent = logic::boss_outcome_roll(streaky, second, TwoWay(p), kFailure);
            if (p == 0.1) {
                EXPECT_EQ(bent, kFailure) << "seed " << seed;
                changed_at_010 += unbent != bent;
            } else {
                EXPECT_EQ(bent, unbent) << "p " << p << " seed " << seed;
            }
        }
    }
    EXPECT_GT(changed_at_010, 0);
}

TEST(BossOutcomeRollTest, TheFirstRollOfAFreshHistoryKeepsItsPick) {
    int successes = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        roll_history_t history;
        auto engine = battle_test::Engine64(seed * 0x9E3779B97F4A7C15u);
        const auto value = logic::boss_outcome_roll(history, engine, TwoWay(0.1), kFailure);
        successes += value == kSuccess;
        EXPECT_EQ(history.last, value);
        EXPECT_EQ(history.streak, 1);
        EXPECT_EQ(history.counter, 1);
    }
    // About one roll in ten.
    EXPECT_GT(successes, 20);
    EXPECT_LT(successes, 80);
}

TEST(BossOutcomeRollTest, FewerThanTwoPositiveWeightsDrawNothing) {
    const auto start = battle_test::Engine64(0xABCDEF0123456789u);
    roll_history_t history;
    auto engine = start;
    EXPECT_EQ(logic::boss_outcome_roll(history, engine, {{0.0, 5}, {2.0, 7}, {-1.0, 3}}, 9), 7);
    EXPECT_EQ(engine, start);
    EXPECT_EQ(history.counter, 1);
    EXPECT_EQ(history.last, 7);

    EXPECT_EQ(logic::boss_outcome_roll(history, engine, {{0.0, 5}, {-1.0, 3}}, 9), 9);
    EXPECT_EQ(engine, start);
    EXPECT_EQ(history.counter, 1) << "the fallback is not recorded";
}

TEST(BossOutcomeRollTest, EveryRollMovesTheCallersEngineOneStep) {
    roll_history_t history;
    auto engine = battle_test::Engine64(0x0F1E2D3C4B5A6978u);
    for (int i = 0; i < 300; ++i) {
        auto expected = engine;
        expected.next();
        const double p = i % 3 == 0 ? 0.05 : (i % 3 == 1 ? 0.5 : 0.8);
        logic::boss_outcome_roll(history, engine, TwoWay(p), kFailure);
        ASSERT_EQ(engine, expected) << "roll " << i;
    }
    EXPECT_EQ(history.counter, 300);
}

}  // namespace
