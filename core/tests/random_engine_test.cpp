// The xorshift engines, the seed sequence and the global engine's uniform
// draws: saved games keep engine states, so every step is pinned here.
#include "core/random_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <vector>

#include "core/random_seed.h"
#include "core/random_uniform_int.h"

namespace {

using vessik::Xorshift::xorshift_t;
namespace core = vessik::core;

TEST(RandomEngineTest, OneStepOfEachEngine) {
    xorshift_t<32> small;
    small.x = 1;
    EXPECT_EQ(small.next(), 0x00042021u);

    xorshift_t<64> wide;  // state 1: low word 1, high word 0
    EXPECT_EQ(wide.next(), 0x40822041u);
    EXPECT_EQ(wide.value(), 0x0000000040822041u);

    core::xorshift128_t global{1, 2, 3, 4};
    const std::uint32_t t = 1 ^ (1 << 11);
    EXPECT_EQ(global.next(), (4u ^ (4u >> 19)) ^ (t ^ (t >> 8)));
    EXPECT_EQ(global, (core::xorshift128_t{2, 3, 4, global.w}));
}

TEST(RandomEngineTest, DiscardTakesExactlyTheSteps) {
    xorshift_t<64> stepped = xorshift_t<64>::seed({7, 9, 0, 0});
    EXPECT_EQ(stepped.high, 7u);
    EXPECT_EQ(stepped.low, 9u);
    xorshift_t<64> discarded = stepped;
    EXPECT_EQ(discarded.discard(0), stepped);
    for (int i = 0; i < 5; ++i) stepped.next();
    EXPECT_EQ(discarded.discard(5), stepped);
    xorshift_t<32> small;
    xorshift_t<32> copy = small;
    small.next();
    small.next();
    EXPECT_EQ(copy.discard(2), small);
    // The reset of a held engine replaces its state in place.
    discarded.reseed({1, 2, 3, 4});
    EXPECT_EQ(discarded, (xorshift_t<64>{2, 1}));
}

TEST(RandomEngineTest, SeedSequenceSteps) {
    struct Case {
        core::seed_sequence_t state;
        core::seed_sequence_t after;
        std::uint32_t drawn;
    };
    const Case cases[] = {
        // Every word becomes 0 and is rebuilt, each from the words already
        // repaired, else from its standard seed.
        {{1, 0xFFFFFFFFu, 1, 0xFFFFFFFFu},
         {123456789u, 123456789u, 521288629u, 521288629u},
         123456789u},
        // s0 becomes 0 and is rebuilt from the others.
        {{1, 0, 0, 0}, {2147483646u, 1u, 4294967295u, 2147483648u}, 2147483646u},
    };
    for (const Case& c : cases) {
        core::seed_sequence_t state = c.state;
        EXPECT_EQ(core::seed_sequence_next(state), c.drawn);
        EXPECT_EQ(state, c.after);
    }
}

class GlobalEngineTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = core::global_random_state(); }
    void TearDown() override {
        core::global_random_state() = saved_;
        set_random_source_for_testing({});
    }
    core::xorshift128_t saved_;
};

TEST_F(GlobalEngineTest, StartsFromTheSeedingSource) {
    const auto source = [] { return std::optional<std::uint32_t>(12345); };
    set_random_source_for_testing(source);
    core::reset_global_random_state_for_testing();
    set_random_source_for_testing(source);
    std::array<std::uint32_t, 4> words{};
    seed_xorshift(words);
    EXPECT_EQ(core::global_random_state(), core::xorshift128_t::seed(words));
    EXPECT_EQ(core::random_u32(), core::xorshift128_t::seed(words).next());
}

TEST_F(GlobalEngineTest, UniformDrawsStayInTheirRange) {
    // x = 0 and w = 0xFFFFE000 make the next draw 0xFFFFFFFF; all zeros
    // draw 0.
    core::global_random_state() = {0, 0, 0, 0xFFFFE000u};
    const float top = core::random_uniform_float(core::kUnitFloatRange);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(top), 0x3F7FFFFFu);
    core::global_random_state() = {0, 0, 0, 0};
    EXPECT_EQ(core::random_uniform_float(core::kUnitFloatRange), 0.0f);
    EXPECT_EQ(core::random_uniform_float({2.0f, 4.0f}), 2.0f);
    EXPECT_EQ(core::random_uniform_double(core::kUnitDoubleRange), 0.0);
    core::global_random_state() = {0, 0, 0, 0xFFFFE000u};
    const double unit = core::random_uniform_double(core::kUnitDoubleRange);
    EXPECT_GT(unit, 0.0);
    EXPECT_LE(unit, 1.0);
    core::global_random_state() = {0, 0, 0, 0xFFFFE000u};
    EXPECT_EQ(core::random_nonnegative(), 0x7FFFFFFF) << "the top bit is cleared";
}

TEST_F(GlobalEngineTest, RandomRangeTakesItsBoundsInEitherOrder) {
    EXPECT_EQ(&core::global_xorshift128(), &core::global_random_state());
    core::global_random_state() = {1, 2, 3, 4};
    for (int k = 0; k < 1000; ++k) {
        const double value = core::RandomRange(3.0, 1.0);
        ASSERT_GE(value, 1.0);
        ASSERT_LT(value, 3.0);
    }
    // Equal bounds give the bound and still take the draw's two steps.
    core::xorshift128_t expected = core::global_random_state();
    expected.next();
    expected.next();
    EXPECT_EQ(core::RandomRange(2.0, 2.0), 2.0);
    EXPECT_EQ(core::global_random_state(), expected);
    // All-zero words draw 0: the low bound, whichever argument it is.
    core::global_random_state() = {0, 0, 0, 0};
    EXPECT_EQ(core::RandomRange(5.0, -1.5), -1.5);
}

TEST_F(GlobalEngineTest, UniformIntegersFollowTheRejectionRule) {
    const core::xorshift128_t kStart{0x12345678u, 0x9ABCDEF0u, 0xDEADBEEFu, 0xCAFEBABEu};
    // Equal bounds return the bound without a step.
    core::global_random_state() = kStart;
    EXPECT_EQ(core::random_uniform_int({7, 7}), 7);
    EXPECT_EQ(core::global_random_state(), (kStart));

    // The raw steps the draws below are made from.
    core::xorshift128_t raw = kStart;
    std::vector<std::uint32_t> steps;
    for (int k = 0; k < 64; ++k) steps.push_back(raw.next());

    // [-3, 3]: n = 7 divides 2^32 - 1 + 1 unevenly; every draw here is
    // below the rejection limit, so each is -3 + r % 7 of one step.
    core::global_random_state() = kStart;
    for (int k = 0; k < 8; ++k) {
        ASSERT_LT(steps[k] / 7u, 0xFFFFFFFFu / 7u);
        EXPECT_EQ(core::random_uniform_int({-3, 3}), -3 + std::int32_t(steps[k] % 7u)) << k;
    }

    // [0, 2^31]: n = 2^31 + 1 takes only r < n, so about every other step
    // is drawn again.
    core::global_random_state() = kStart;
    std::size_t at = 0;
    for (int k = 0; k < 10; ++k) {
        while (steps[at] > 0x80000000u) ++at;
        EXPECT_EQ(core::random_uniform_int({0, INT32_MIN}), std::int32_t(steps[at])) << k;
        ++at;
    }
    ASSERT_GT(at, 10u) << "the sequence should have held rejected steps";

    // The whole 32-bit range takes every step as low + r.
    core::global_random_state() = kStart;
    EXPECT_EQ(core::random_uniform_int({INT32_MIN, INT32_MAX}),
              std::int32_t(0x80000000u + steps[0]));

    // [0, 2^31 - 1] keeps every step: 0xFFFFFFFF % 2^31 is n - 1.
    core::global_random_state() = kStart;
    EXPECT_EQ(core::random_uniform_int({0, INT32_MAX}), std::int32_t(steps[0] & 0x7FFFFFFFu));

    // The engine-taking form draws from that engine only.
    core::xorshift128_t own = kStart;
    core::global_random_state() = {9, 9, 9, 9};
    EXPECT_EQ(core::random_uniform_int(own, {0, 6}), std::int32_t(steps[0] % 7u));
    EXPECT_EQ(core::global_random_state(), (core::xorshift128_t{9, 9, 9, 9}));
}

}  // namespace
