// Seeding words for the xorshift engines.
#include "core/random_seed.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class RandomSeedTest : public ::testing::Test {
protected:
    void TearDown() override { set_random_source_for_testing({}); }
};

// Saved games keep engine states, so the draw order is pinned: with the
// source giving 12345, the first request takes outputs 101 to 104 of the
// Mersenne Twister, the first drawn landing in word 3.
TEST_F(RandomSeedTest, WordsFromSource12345) {
    set_random_source_for_testing([] { return std::optional<std::uint32_t>(12345); });
    std::array<std::uint32_t, 4> first{};
    std::array<std::uint32_t, 4> second{};
    EXPECT_EQ(&seed_xorshift(first), &first);
    seed_xorshift(second);
    EXPECT_EQ(first,
              (std::array<std::uint32_t, 4>{3596512483u, 720447390u, 105711275u, 2282559898u}));
    EXPECT_EQ(second,
              (std::array<std::uint32_t, 4>{1283211782u, 3986462144u, 1645853955u, 3302030624u}));
}

TEST_F(RandomSeedTest, NoWordIsZeroAndEnginesDiffer) {
    std::array<std::uint32_t, 4> previous{};
    for (int round = 0; round < 1000; ++round) {
        std::array<std::uint32_t, 4> state{};
        seed_xorshift(state);
        for (std::uint32_t word : state) EXPECT_NE(word, 0u);
        EXPECT_NE(state, previous);
        previous = state;
    }
}

TEST_F(RandomSeedTest, FailingSourceRaisesOnFirstRequest) {
    set_random_source_for_testing([] { return std::optional<std::uint32_t>(); });
    std::array<std::uint32_t, 4> state{};
    try {
        seed_xorshift(state);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "invalid random_device value");
    }
    set_random_source_for_testing([] { return std::optional<std::uint32_t>(1); });
    EXPECT_NO_THROW(seed_xorshift(state));
}

}  // namespace
