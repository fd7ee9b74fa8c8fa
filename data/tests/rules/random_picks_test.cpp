// Random decisions and picks over scripted engines: which rolls draw, how
// many draws they take, and what they answer.
#include "data/rules/random_picks.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/tests/data_test_support.h"

namespace {

using namespace vessik::Xorshift;

// The uniform real the engine's next two draws give.
double Peek(xorshift_t<64> engine) {
    // The engine is passed by value, so looking ahead does not advance the one the caller holds.
    return canonical(engine);
}

// The engine state whose next step gives `state`: each xorshift step undone
// in reverse order.
xorshift_t<64> Before(std::uint64_t state) {
    // Inverts y = x ^ (x << s). The lowest s bits of y are already those of x, and each pass makes
    // s more bits right. For s = 17 the three passes bring the correct bits from 17 to 68, more
    // than the 64 needed.
    const auto undo_left = [](std::uint64_t y, int s) {
        std::uint64_t x = y;
        for (int k = s; k < 64; k += s) x = y ^ (x << s);
        return x;
    };
    const auto undo_right = [](std::uint64_t y, int s) {
        std::uint64_t x = y;
        for (int k = s; k < 64; k += s) x = y ^ (x >> s);
        return x;
    };
    // The engine shifts left by 13, right by 7 and left by 17, so the last shift is undone first.
    const std::uint64_t x = undo_left(undo_right(undo_left(state, 17), 7), 13);
    return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x >> 32)};
}

// A probability of 1 or more is certain and one of 0 or less is impossible. Both are decided
// without touching the engine, so they do not shift the sequence for later rolls.
TEST(RandomPicksTest, ChanceDrawsOnlyBetweenZeroAndOne) {
    xorshift_t<64> engine;
    xorshift_t<32> small;
    for (double p : {1.0, 1.5, 0.0, -0.5}) {
        const xorshift_t<64> before = engine;
        EXPECT_EQ(chance(engine, p), p >= 1.0);
        EXPECT_EQ(chance(small, p), p >= 1.0);
        EXPECT_EQ(engine, before);
        EXPECT_EQ(small, xorshift_t<32>{});
    }
    const double u = Peek(engine);
    xorshift_t<64> copy = engine;
    // A real decision takes two draws and succeeds when the probability is strictly greater than
    // the real drawn.
    EXPECT_EQ(chance(engine, 0.5), 0.5 > u);
    EXPECT_EQ(engine, copy.discard(2));
    engine_pair_t pair;
    // Gives the second engine a known state. The flag selects that engine, so it must move on
    // while the first stays as it was.
    pair.second.x = 7;
    chance_of_pair(pair, 0.5, true);
    EXPECT_EQ(pair.first, xorshift_t<32>{});
    EXPECT_NE(pair.second.x, 7u);
}

TEST(RandomPicksTest, CanonicalRealsFromTwoDraws) {
    xorshift_t<32> small;
    xorshift_t<32> steps = small;
    // The 32-bit engine drops the lowest bit of each draw. Two 31-bit values, the first as the low
    // part, are divided by 2^62.
    const double d1 = steps.next() >> 1;
    const double d2 = steps.next() >> 1;
    EXPECT_EQ(canonical(small), (d1 + d2 * 2147483648.0) / 4611686018427387904.0);
    xorshift_t<64> engine;
    xorshift_t<64> words = engine;
    // The 64-bit engine uses all 32 bits of each draw, so the divisor is 2^64.
    const double o1 = words.next();
    const double o2 = words.next();
    EXPECT_EQ(canonical(engine), (o1 + o2 * 4294967296.0) / 18446744073709551616.0);
}

// When a run is too long for its probability, the opposite result is forced and the count starts
// again at 1. At 0.1 one success is enough to force a failure, while at 0.5 it takes three.
// Certain results extend or end a run without regard to its length.
TEST(RandomPicksTest, StreakChanceBreaksRunsWithoutDrawing) {
    struct case_t {
        streak_state_t state;
        double p;
        bool result;
        streak_state_t after;
    };
    const case_t cases[] = {
        {{true, 1}, 0.1, false, {false, 1}}, {{false, 1}, 0.9, true, {true, 1}},
        {{true, 3}, 0.5, false, {false, 1}}, {{false, 3}, 0.5, true, {true, 1}},
        {{true, 4}, 1.0, true, {true, 5}},   {{true, 4}, 0.0, false, {false, 1}},
    };
    for (const case_t& c : cases) {
        xorshift_t<64> engine;
        streak_state_t state = c.state;
        EXPECT_EQ(streak_chance(state, c.p, engine), c.result) << c.p;
        EXPECT_EQ(state, c.after) << c.p;
        EXPECT_EQ(engine, xorshift_t<64>{}) << c.p;
    }
    // 0.4 never forces: it draws against the remapped probability.
    xorshift_t<64> engine;
    const double u = Peek(engine);
    streak_state_t state{true, 9};
    // The factor 0.1 / 0.15 is two thirds, so 0.4 is remapped to about 0.416 before it is compared
    // with the real drawn.
    const bool expected = 0.299 + 0.176 * (0.1 / 0.15) > u;
    EXPECT_EQ(streak_chance(state, 0.4, engine), expected);
    EXPECT_EQ(engine, xorshift_t<64>{}.discard(2));
}

// pick_weighted takes the sum from the caller, while pick_weighted_sum adds up the weights itself.
TEST(RandomPicksTest, WeightedPickWalksTheList) {
    xorshift_t<64> engine;
    // u * 3 is past the only weight whenever u >= 1/3; the walk still ends
    // on the last entry.
    const std::vector<weighted_t<int>> one = {{1.0, 7}};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(pick_weighted(engine, one, 3.0), 7);
    const std::vector<weighted_t<int>> two = {{1.0, 1}, {3.0, 2}};
    const double u = Peek(engine);
    // With weights 1 and 3 a real of 0.2 gives 0.8 and picks the first entry; 0.5 gives 2.0 and
    // picks the second.
    EXPECT_EQ(pick_weighted_sum(engine, two), u * 4.0 <= 1.0 ? 1 : 2);
    // An empty list answers 0 without a draw.
    const xorshift_t<64> before = engine;
    EXPECT_EQ(pick_weighted_sum(engine, std::vector<weighted_t<int>>{}), 0);
    EXPECT_EQ(engine, before);
}

TEST(RandomPicksTest, PickRedrawsTheBiasedTop) {
    xorshift_t<64> engine;
    // A range of one value still takes a draw, so the engine advances by the same step as for a
    // wider range.
    EXPECT_EQ(pick(engine, 5, 5), 5);
    EXPECT_EQ(engine, xorshift_t<64>{}.discard(1));
    xorshift_t<64> copy = engine;
    // The full range has 2^32 values, a count that does not fit in 32 bits, so the draw is added
    // to the lower bound without a modulo.
    EXPECT_EQ(pick(engine, INT32_MIN, INT32_MAX),
              static_cast<std::int32_t>(0x80000000u + copy.next()));
    EXPECT_EQ(engine, copy);
    // n = 3: the draw 0xFFFFFFFF lies in the biased top and is redrawn.
    xorshift_t<64> top = Before(0x00000001FFFFFFFFull);
    xorshift_t<64> after = top;
    ASSERT_EQ(after.next(), 0xFFFFFFFFu);
    xorshift_t<64> second = after;
    const std::uint32_t redraw = second.next();
    EXPECT_EQ(pick(top, 0, 2), static_cast<std::int32_t>(redraw % 3));
    // Exactly two draws are used: the rejected one and its replacement.
    EXPECT_EQ(top, second);
    for (int k = 0; k < 100; ++k) {
        const std::int32_t value = pick(engine, -2, 2);
        EXPECT_GE(value, -2);
        EXPECT_LE(value, 2);
    }
}

class ConfigPickTest : public data_test::DataTest {};

// With no usable pair the answer is 0 and the engine is left alone, as for an empty weighted list.
TEST_F(ConfigPickTest, ConfigurationPairsWithValueZeroAreSkipped) {
    std::vector<std::string> config = data_test::ConfigElements();
    WriteConfig(config);
    xorshift_t<64> engine;
    EXPECT_EQ(vessik::data::config_weighted_pick(engine, false), 0);
    EXPECT_EQ(engine, xorshift_t<64>{});
    // The elements hold a weight followed by its value. Were the pair with value 0 counted, its
    // 0.5 out of 2.5 would make one pick in five answer 0.
    config[145] = data_test::Double(0.5);
    config[146] = data_test::Int(0);
    config[147] = data_test::Double(2.0);
    config[148] = data_test::Int(11);
    WriteConfig(config);
    // The first pick already loaded the configuration, so the new elements are seen only after
    // this unload.
    battle_config().unload();
    EXPECT_EQ(vessik::data::config_weighted_pick(engine, true), 11);
    EXPECT_EQ(engine, xorshift_t<64>{}.discard(2));
}

}  // namespace
