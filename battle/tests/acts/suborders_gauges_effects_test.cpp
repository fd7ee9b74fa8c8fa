// The gauge and effect sub-orders and the HP change display: the numbers a
// change shows, which gauges a side updates, a cost's truncated DP, a level
// label only for levels gained, and the moments of shakes, sounds and
// single presentations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "battle/acts/act_suborders.h"
#include "battle/acts/hp_change_display.h"
#include "battle/tests/act_test_support.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "dungeon/grid.h"
#include "effect/toolkit/popup.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/aura/presentation_tables.h"

namespace {

using namespace timeline_test;

constexpr std::uint32_t kUnit = 0x20000021;
// Stands for a value that is absent, so that zero can still be shown as a real amount.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A gain of 30 from 50 to 80 of 100: its display value is 30.
act::hp_ex Gain30() {
    return act::hp_ex{50.0, 80.0, 100.0, 30.0, false, 0};
}

// Tests here work on the graph alone and never run the clock. They compare the lane's wait delays,
// the recorded commands and the number of attached nodes before and after a play.
class GaugeSubordersTest : public TimelineTest {
protected:
    void SetUp() override { times = act::times_t(0.25, 0.5, 0.75, 1.0, 0); }
    // The delays of the second lane's waits, in order.
    std::vector<double> Moments() {
        // The map is ordered by its delay keys, so comparing the whole list checks both which
        // moments were asked for and that no other wait was made.
        std::vector<double> moments;
        for (const auto& [delay, wait] : Pair().second.waits) moments.push_back(delay);
        return moments;
    }
};

TEST(HpChangeNumbers, ASeparatelyShownPartLeavesTheRestOrZeroBelowHalfAPoint) {
    const act::hp_ex gain = Gain30();
    EXPECT_EQ(act::display_value(gain), 30);
    EXPECT_EQ(act::hp_change_now(gain, 0.0), 30.0);
    // 30 - 29.8 leaves 0.2, which is dropped to zero instead of being shown as a tiny change.
    EXPECT_EQ(act::hp_change_now(gain, 29.8), 0.0) << "0.2 is below half a point";
    EXPECT_EQ(act::hp_change_now(gain, 10.0), 20.0);
    // 30 - 29.4 leaves 0.6, which is above half a point and is returned unrounded. The tolerance
    // is there because 29.4 has no exact binary form.
    EXPECT_NEAR(act::hp_change_now(gain, 29.4), 0.6, 1e-9);
}

TEST_F(GaugeSubordersTest, AShownPartPopsItsOwnNumberFourTenthsOfASecondLater) {
    const act::hp_ex gain = Gain30();
    const driver::node_ptr base = Pair().second.head;
    act::show_hp_change(ui, base, kUnit, act::kSidePlayer, {1, 1, 2, 2}, {1, 1, 2, 2}, &gain, false,
                        0.0);
    EXPECT_TRUE(Of(command_kind_t::wait).empty()) << "nothing shown apart: one number";
    ASSERT_EQ(Of(command_kind_t::show_hp).size(), 1u);
    // The first real is the HP after the change (80), not the gain of 30.
    EXPECT_EQ(Of(command_kind_t::show_hp)[0]->reals[0], 80.0);
    EXPECT_EQ(Of(command_kind_t::hp_gauge).size(), 1u);

    // The records are cleared so that the counts below belong to the second call alone.
    ui.pushed.clear();
    const driver::node_ptr next =
        act::show_hp_change(ui, base, kUnit, 0, {1, 1, 2, 2}, {1, 1, 2, 2}, &gain, false, 29.8);
    const auto waits = Of(command_kind_t::wait);
    // The last argument is the part shown apart. At 0.0 no wait was pushed, while 29.8 brings
    // exactly one, the gap before the second number.
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0]->seconds, 0.4);
    EXPECT_EQ(waits[0]->after, next) << "after the first number";
    EXPECT_TRUE(Of(command_kind_t::show_hp).empty()) << "no side bits: the footer only";
}

TEST_F(GaugeSubordersTest, AnHpSuborderWithoutSideBitsUpdatesOnlyTheFooter) {
    // Without side bits no show_hp command is pushed, while the hp_gauge command comes in both
    // rounds.
    for (const std::int32_t side : {0, act::kSidePlayer}) {
        ui.pushed.clear();
        act::show_hp_t hp;
        hp.side = side;
        hp.unit = kUnit;
        hp.hp_after = 7.0;
        hp.hp_max = 9.0;
        hp.play(ui, Pair(), times);
        EXPECT_EQ(Of(command_kind_t::show_hp).size(), side == 0 ? 0u : 1u);
        ASSERT_EQ(Of(command_kind_t::hp_gauge).size(), 1u);
        EXPECT_EQ(Of(command_kind_t::hp_gauge)[0]->reals, (std::vector<double>{7.0, 9.0}));
    }
    // Two plays leave one entry, because a second request for the same moment reuses the wait
    // already on the lane.
    EXPECT_EQ(Moments(), std::vector<double>{times.motion_end});
}

TEST_F(GaugeSubordersTest, ACostShowsItsDpTruncatedAndNothingWhenEveryValueIsAbsent) {
    // The two signs tell truncation from other roundings: -2.9 gives -2, where rounding down or to
    // the nearest would give -3.
    for (const float dp : {2.9f, -2.9f}) {
        ui.pushed.clear();
        act::show_consumed_t cost;
        // The HP has to be marked absent by hand. The other values are absent by default, as the
        // sub-order named nothing below shows, where only hp is set.
        cost.hp = kNaN;
        cost.dp = dp;
        cost.play(ui, Pair(), times);
        const auto shown = Of(command_kind_t::show_dp);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->ints[0], dp > 0 ? 2 : -2);
        EXPECT_EQ(ui.pushed.size(), 1u);
    }
    EXPECT_EQ(Moments(), std::vector<double>{times.hit});

    act::show_consumed_t nothing;
    nothing.hp = kNaN;
    // The earlier costs have already left nodes on the pair, so the check compares with a count
    // taken just before the play.
    const std::size_t before = Attached().size();
    nothing.play(ui, Pair(), times);
    EXPECT_EQ(Attached().size(), before);
}

TEST_F(GaugeSubordersTest, ALevelLabelPopsOnlyForLevelsGained) {
    std::size_t nodes[2];
    // The wait is made beforehand so that neither round is charged for it. Otherwise the first
    // round (no levels) would count the new wait, the second would count the label, and the
    // difference of one would vanish.
    act::suborder_timing_wait(Pair().second, times.motion_end);
    for (const std::int32_t gained : {0, 1}) {
        act::show_levelup_t level;
        level.side = act::kSidePlayer;
        level.gained = gained;
        const std::size_t before = Attached().size();
        level.play(ui, Pair(), times);
        // The number of levels gained, 0 or 1, doubles as the array index.
        nodes[gained] = Attached().size() - before;
    }
    EXPECT_EQ(nodes[1], nodes[0] + 1) << "the label is the one node more";
}

TEST_F(GaugeSubordersTest, EffectSubordersWaitForTheirMomentsAndShareThem) {
    times.hit_end = 1.0;
    times.after_hit = 1.25;
    times.motion_end = 1.5;
    act::shake_so centred;
    // The lead is a share of the duration that falls before the moment: 0.5 x 0.4 = 0.2 seconds,
    // so the wait is 1.0 - 0.2 = 0.8.
    centred.lead = 0.5;
    centred.duration = 0.4;
    centred.play(ui, Pair(), times);
    act::shake_so at_hit;
    at_hit.duration = 0.4;
    at_hit.play(ui, Pair(), times);
    act::sound_so sound;
    sound.sound = basic_string_t<char>("sb050", 5);
    sound.play(ui, Pair(), times);
    act::singly_so late;
    late.late = true;
    // The offset is added to the late moment: 1.5 + 0.125 = 1.625. No wait at after_hit (1.25) may
    // appear.
    late.offset = 0.125;
    late.play(ui, Pair(), times);
    act::flash_unit_so flash(kUnit, {1, 1, 2, 2});
    flash.play(ui, Pair(), times);
    // 1.0 - 0.5 x 0.4; hit_end shared by the plain shake, the sound and
    // the flash; motion_end + 0.125.
    EXPECT_EQ(Moments(), (std::vector<double>{0.8, 1.0, 1.625}));
    // Three successors mean that each of the three sub-orders hangs directly on the shared wait.
    // The key is known to exist from the check above, so operator[] inserts nothing.
    EXPECT_EQ(Pair().second.waits[1.0]->successors().size(), 3u);
    EXPECT_EQ(flash.singly_id, 25);
}

// Effect sub-orders seen through the effect engine: a btEffect record whose
// number is the "miss" pop-up, which the engine keeps at the point it was
// started at.
class EffectAimTest : public TimelineTestOn<battle_test::ActTest> {
protected:
    // Has to match the id in the btEffect record that SetUp writes.
    static constexpr std::int32_t kMissPopup = 40;
    // The tables are unloaded before the record is written, so that rows loaded by an earlier test
    // cannot be used in its place. The view record is shared by the whole process, so it is saved
    // before the eye is moved.
    void SetUp() override {
        TimelineTestOn<battle_test::ActTest>::SetUp();
        vessik::Interface::unload_presentation_tables();
        WriteRecords("table btEffect\nrecord\nid 40\neffect 700\nscale 1\n");
        times = act::times_t(0.25, 0.5, 0.75, 1.0, 0);
        // Started effects are drawn towards the eye; far above, that moves
        // them up, hardly across the floor.
        saved_view_ = vessik::render::shared_view_record();
        vessik::render::shared_view_record().eye = {0.0f, 1000.0f, 0.0f};
    }
    // Puts back the shared view and drops the tables loaded from this fixture's record, so later
    // tests see neither.
    void TearDown() override {
        vessik::render::shared_view_record() = saved_view_;
        vessik::Interface::unload_presentation_tables();
        TimelineTestOn<battle_test::ActTest>::TearDown();
    }
    // Where the started pop-ups stand, on the floor plane (x, z).
    static std::vector<std::pair<float, float>> PopupPoints() {
        std::vector<std::pair<float, float>> points;
        // The effect list is global and can hold other kinds of effects, so only pop-ups are
        // picked out.
        for (CEffect* effect : g_effects)
            if (const auto* popup = dynamic_cast<const efEffect::CPopup*>(effect))
                points.emplace_back(popup->position[0], popup->position[2]);
        return points;
    }

private:
    vessik::render::view_record_t saved_view_;
};

TEST_F(EffectAimTest, TwoEffectsAimAtTheCentresOfTheirOwnAreas) {
    // The areas differ in both place and size, one cell against two by two, so an effect that used
    // the other's area or a corner would land visibly elsewhere.
    const act::rect_t areas[] = {{1, 1, 2, 2}, {5, 3, 7, 5}};
    std::vector<std::pair<float, float>> expected;
    for (const act::rect_t& area : areas) {
        act::effect_so effect;
        effect.effect = kMissPopup;
        effect.area = area;
        effect.play(ui, Pair(), times);
        const auto centre =
            vessik::stratum::grid_point_to_world(vessik::stratum::grid_rect_center(area));
        expected.emplace_back(centre.x, centre.z);
    }
    Run(times.hit_end - 2 * kStep);
    EXPECT_TRUE(PopupPoints().empty()) << "both wait for the hit's end";
    // Four more passes carry the clock from two before hit_end to two after it.
    Run(4 * kStep);
    const auto points = PopupPoints();
    ASSERT_EQ(points.size(), expected.size());
    // Comparing by index relies on the effects standing in the list in the order in which they
    // were played.
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The tolerance leaves room for the small sideways shift caused by drawing the effect
        // towards the eye.
        EXPECT_NEAR(points[k].first, expected[k].first, 0.05) << k;
        EXPECT_NEAR(points[k].second, expected[k].second, 0.05) << k;
    }
}

}  // namespace
