// The effect presentation: timings, pairs, parameters, the order pairs
// start in, and the HP change number.
#include "interface/aura/effect_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "dungeon/grid.h"
#include "effect/engine/effect_list.h"
#include "interface/aura/effect_starts.h"
#include "interface/aura/unit_effect.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/tests/aura/presentation_fixture.h"

namespace {

using namespace vessik::Interface;
using interface_testing::PresentationTest;
using vessik::stratum::float_point_t;

// Follows an effect from its table record to its start, checking the steps one by one and then two
// starts in the scene. A source and its targets become pairs, a template holds what all pairs
// share, and joining the two gives the request that is started if its position allows. Timing,
// start order and the HP number are worked out apart from this and checked by value. SetUp writes
// three records and sets an 8 by 8 grid; the grid is global, so TearDown resets it before the base
// cleans up.
class EffectPresentationTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        vessik::stratum::set_grid(8, 8);
        // 10: time0 per cell (bit 0); 11: integer param1 30 negated when
        // facing left (bits 6, 15); 12: param1 0 before the race (bits 6,
        // 9, 10).
        WriteTable("btEffect",
                   "record\nid 10\neffect 700\nflags 1\nscale 1\ntime0 0.2\ntime1 1\ntime2 2\n"
                   "time3 3\n"
                   "record\nid 11\neffect 700\nflags 0x8040\nscale 1\nparam1 30\n"
                   "record\nid 12\neffect 700\nflags 0x640\nscale 1\nparam1 30\n");
    }
    void TearDown() override {
        vessik::stratum::reset_grid_for_testing();
        PresentationTest::TearDown();
    }
};

TEST_F(EffectPresentationTest, TimePerCellScalesWithTheDistanceAndShiftsTheOthers) {
    const auto times = effect_timing(10, {0, 0, 1, 1}, {3.0f, 0.0f});
    // The target is 3 cells away, so time0 is 3 x 0.2 = 0.6. That is then added to the other times
    // as they stand in the record, making 1 into 1.6, 2 into 2.6 and 3 into 3.6.
    EXPECT_DOUBLE_EQ(times[0], 0.6);
    EXPECT_NEAR(times[1], 1.6, 1e-12);
    EXPECT_NEAR(times[2], 2.6, 1e-12);
    EXPECT_NEAR(times[3], 3.6, 1e-12);
    // An id without a record gives four zeros, not an error.
    EXPECT_EQ(effect_timing(99, {0, 0, 1, 1}, {3.0f, 0.0f}), (std::array<double, 4>{}));
}

TEST_F(EffectPresentationTest, OnlyOnePairSoundsFirstOrLast) {
    using order_t = std::vector<std::pair<std::size_t, bool>>;
    // Each entry is a pair's index and whether it starts silent. Here pair 0 comes last and is the
    // only one heard.
    EXPECT_EQ(effect_start_order(3, false), (order_t{{1, true}, {2, true}, {0, false}}));
    // Run backwards, the last pair starts first and is the one heard, while pair 0 still comes
    // last.
    EXPECT_EQ(effect_start_order(3, true), (order_t{{2, false}, {1, true}, {0, true}}));
    // A single pair is never silent, whichever order is asked for.
    EXPECT_EQ(effect_start_order(1, true), (order_t{{0, false}}));
    EXPECT_TRUE(effect_start_order(0, false).empty());
}

TEST_F(EffectPresentationTest, LeftFacingEffectNegatesItsIntegerParameter) {
    const effectinf_t record = find_effectinf(11);
    ASSERT_TRUE(record);
    const effect_source_t source{{3, 3, 4, 4}, 0, 0};
    // The source stands at column 3, so x = 1 lies to its left and x = 5 to its right.
    const float_point_t left{1.0f, 3.0f}, right{5.0f, 3.0f};
    effect_targets_t targets;
    // The targets hold addresses, so both points must live as long as the targets are read.
    targets.points = {&left, &right};
    const std::vector<effect_pair_t> pairs = effect_pairs(record, source, 2, targets);
    ASSERT_EQ(pairs.size(), 2u);
    // The template is the same for both pairs; the sign depends on the side each target is on and
    // is therefore applied only when the request is made.
    const effect_template_t shared = effect_template(record, source, 2, 0.0);
    // The value travels as unsigned bits, so it is cast back to signed to read -30.
    EXPECT_EQ(static_cast<std::int32_t>(pair_request(shared, pairs[0]).value), -30);
    EXPECT_EQ(static_cast<std::int32_t>(pair_request(shared, pairs[1]).value), 30);
}

TEST_F(EffectPresentationTest, ZeroParameterComesBeforeTheRace) {
    const effect_source_t source{{3, 3, 4, 4}, 0, 25};
    // The source carries 25 and the record's param1 is 30, but neither gets through: the zeroing
    // is decided before the race is looked at.
    EXPECT_EQ(effect_template(find_effectinf(12), source, 2, 0.0).block.value, 0u);
}

TEST_F(EffectPresentationTest, NoneTargetsGiveNoStartablePosition) {
    const effectinf_t record = find_effectinf(11);
    effect_targets_t targets;
    targets.cells = {{vessik::stratum::grid_none, 2}};
    const effect_source_t source{{3, 3, 4, 4}, 0, 0};
    // Flag bit 12 is not set: the cell list is not read.
    EXPECT_TRUE(effect_pairs(record, source, 2, targets).empty());
    // One NaN coordinate is enough to make the point count as none.
    const float_point_t none{std::nanf(""), 1.0f};
    targets.points = {&none};
    const auto pairs = effect_pairs(record, source, 2, targets);
    // The pair is made all the same. Only startable refuses it, so the number of pairs does not
    // tell how many effects can start.
    ASSERT_EQ(pairs.size(), 1u);
    const EffectRequest request = pair_request(effect_template(record, source, 2, 0.0), pairs[0]);
    EXPECT_FALSE(startable(request));
}

TEST_F(EffectPresentationTest, HpChangeNumberShowsLossesAndClampsItsValue) {
    struct Case {
        double value;
        bool zero_as_loss;
        std::int32_t effect, shown;
    };
    const double nan = std::nan("");
    // Losses take effect 705, the rest 704. The sign is dropped and the fraction cut off, so -12.7
    // shows 12. The flag matters only for zero and NaN, which both show 0: 8.9 stays a gain with
    // the flag set. Amounts beyond the integer range stop at INT_MAX in both directions.
    for (const Case c :
         {Case{-12.7, false, 705, 12}, Case{0.0, false, 704, 0}, Case{0.0, true, 705, 0},
          Case{nan, false, 704, 0}, Case{nan, true, 705, 0}, Case{8.9, true, 704, 8},
          Case{1e12, false, 704, INT_MAX}, Case{-1e12, false, 705, INT_MAX}}) {
        const auto [effect, shown] = hp_change_number(c.value, c.zero_as_loss);
        EXPECT_EQ(effect, c.effect) << c.value;
        EXPECT_EQ(shown, c.shown) << c.value;
    }
}

TEST_F(EffectPresentationTest, AUnitEffectPlaysAtTheUnitsActorAndNothingWithoutOne) {
    // 25: the screen flash.
    WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
    WriteTable("btEffect", "record\nid 25\neffect 65536\nscale 1\n");
    // Drops tables that were already read, so that the btEffect written just above, which replaces
    // the one from SetUp, is the one used.
    unload_presentation_tables();
    ASSERT_NE(AddActor(5, {3, 3}), nullptr);
    // Only the difference to this count matters, since the list may already hold other entries.
    const std::size_t others = core_->suicide_list().size();
    implement_->driver_a().push(unit_effect_command(*implement_, 25, 9));
    EXPECT_EQ(core_->suicide_list().size(), others) << "unit 9 has no actor";
    // The command takes effect during the push; no Pass is needed before the flash is in the list.
    implement_->driver_a().push(unit_effect_command(*implement_, 25, 5));
    EXPECT_EQ(core_->suicide_list().size(), others + 1) << "one flash";
}

TEST_F(EffectPresentationTest, AStartedEffectMadeForAHolderIsNotLeftBehind) {
    // 683: the energy ball, which an aura holds outside the effect list. A
    // start that keeps nothing must not leave it to nobody (the sanitizer
    // build's leak check fails the binary if it does).
    const auto listed = [] {
        // The engine's list can hold null entries, so its size would not tell how many effects
        // there are.
        return std::count_if(g_effects.begin(), g_effects.end(),
                             [](const CEffect* effect) { return effect != nullptr; });
    };
    const auto before = listed();
    const float at[3] = {1, 0, 1};
    start_held(MakeEffectRequest(683, at, 1.0f, nullptr));
    EXPECT_EQ(listed(), before);
}

}  // namespace
