// The repeat roll of an effect: its chance, the weights of one to three
// repetitions capped by the maximum, and the repeat stream (s13), which
// moves exactly one step per roll whatever is drawn.
#include "battle/resolver/repeat_roll.h"

#include <gtest/gtest.h>

#include "battle/tests/logic_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace {

namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::Engine32;

constexpr std::uint32_t kSeed = 0x2545F491;

class RepeatRollTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        Stream() = Engine32(kSeed);
    }
    static vessik::Xorshift::xorshift_t<32>& Stream() {
        return data::dungeon_instance().change().stream(logic::kRepeatStream);
    }
    void Settings(double chance, double w1, double w2, double w3) {
        Config({{226, data_test::Double(chance)},
                {227, data_test::Double(w1)},
                {228, data_test::Double(w2)},
                {229, data_test::Double(w3)}});
    }
};

TEST_F(RepeatRollTest, TheCountFollowsTheChanceAndTheWeights) {
    const struct {
        const char* name;
        double chance, w1, w2, w3;
        std::uint32_t n;
        std::uint32_t count;
    } cases[] = {
        {"three repetitions", 1.0, 0, 0, 1, 5, 3}, {"capped by the maximum", 1.0, 0, 0, 1, 2, 2},
        {"one at most", 1.0, 0, 0, 1, 1, 1},       {"no weights", 1.0, 0, 0, 0, 5, 1},
        {"never repeats", 0.0, 0, 0, 1, 5, 0},     {"nothing to repeat", 1.0, 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.chance, c.w1, c.w2, c.w3);
        EXPECT_EQ(logic::roll_repeat_count(c.n), c.count);
    }
}

// Whatever a roll draws (none, one chance, or a chance and a pick), the
// stored engine takes one step; a maximum of 0 leaves it alone.
TEST_F(RepeatRollTest, TheStreamMovesOneStepPerRoll) {
    for (const double chance : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(chance);
        Settings(chance, 1, 1, 1);
        Stream() = Engine32(kSeed);
        auto expected = Engine32(kSeed);
        for (std::uint32_t n : {3u, 1u, 2u, 3u}) {
            logic::roll_repeat_count(n);
            expected.next();
            EXPECT_EQ(Stream().x, expected.x);
        }
        logic::roll_repeat_count(0);
        EXPECT_EQ(Stream().x, expected.x);
    }
}

// Saved games replay these draws: the counts of ten rolls of at most 3
// from the seed, with chance 0.5 and weights 1, 2, 3.
TEST_F(RepeatRollTest, TheRepeatStreamGivesThePinnedCounts) {
    Settings(0.5, 1, 2, 3);
    std::vector<std::uint32_t> counts;
    for (int k = 0; k < 10; ++k) counts.push_back(logic::roll_repeat_count(3));
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{0, 3, 3, 0, 0, 0, 2, 0, 3, 3}));
}

}  // namespace
