// Two units combining: both vanish at the hit's end without a place to go,
// a closing motion missing or too long ends through the death command, and
// the second turn comes 8/15 s before the hit's end.
#include <gtest/gtest.h>

#include <memory>

#include "battle/acts/act_suborders.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "interface/actors/actor_motion.h"

namespace {

using namespace timeline_test;

constexpr std::uint32_t kUnit = 0x20000031;
constexpr std::uint32_t kPartner = 0x20000032;

class CombineTest : public TimelineTest {
protected:
    // The hit comes at 0.25 and ends at 1.0. The hit's end differs from the other marks, so a
    // command hung on the wrong one shows up.
    void SetUp() override { times = act::times_t(0.25, 1.0, 1.25, 1.5, 0); }
    std::unique_ptr<act::combine_t> Combine(bool with_result) {
        auto combine = std::make_unique<act::combine_t>();
        combine->unit = kUnit;
        combine->partner = kPartner;
        if (with_result)
            combine->result = std::make_unique<act::combine_result_t>(
                act::combine_result_t{{1, 1}, 2, {2, 1}, 6});
        return combine;
    }
    std::vector<const pushed_t*> WaitsOf(double seconds) const {
        std::vector<const pushed_t*> found;
        // Lengths such as 1/60 and 8/15 have no exact binary value, so waits are matched within a
        // small tolerance.
        for (const pushed_t* w : Of(command_kind_t::wait))
            if (std::abs(w->seconds - seconds) < 1e-12) found.push_back(w);
        return found;
    }
};

TEST_F(CombineTest, WithoutAResultBothUnitsVanishAtTheHitsEnd) {
    const auto combine = Combine(false);
    combine->play(ui, Pair(), times);
    const auto erases = Of(command_kind_t::erase_actor);
    ASSERT_EQ(erases.size(), 2u);
    for (const pushed_t* erase : erases) EXPECT_EQ(erase->after, Pair().second.waits[1.0]);

    // Commands of the first play are dropped, or their erases would be checked against the second
    // play's pause.
    ui.pushed.clear();
    const auto held = Combine(false);
    auto payload = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = payload;
    // The test gives up its own share, so from here the watch tells whether the order or something
    // it pushed still holds the payload.
    held->payload = std::move(payload);
    held->play(ui, Pair(), times);
    const auto pause = WaitsOf(1.0 / 60.0);
    // With a payload, a wait of one sixtieth of a second is put in, and both erases hang after it
    // instead of on the hit's end.
    ASSERT_EQ(pause.size(), 1u);
    for (const pushed_t* erase : Of(command_kind_t::erase_actor))
        EXPECT_EQ(erase->after, pause[0]->node);
    // Playing takes the payload out of the order, yet it is still alive: what was pushed keeps it
    // until the hit ends.
    EXPECT_FALSE(held->payload);
    EXPECT_FALSE(watch.expired()) << "released when the hit ends";
}

TEST_F(CombineTest, AClosingMotionMissingOrTooLongEndsThroughTheDeathCommand) {
    const std::string closing = Interface::actor_motion(10).name;
    struct case_t {
        double length;
        bool held;
    };
    // A length of 0.0 stands for a missing motion and 10.0 for one that is too long. Both bring an
    // extra wait of 0.5 s, hung on the after-hit mark, while 2.0 brings none.
    for (const case_t c : {case_t{0.0, true}, case_t{10.0, true}, case_t{2.0, false}}) {
        SCOPED_TRACE(c.length);
        ui.pushed.clear();
        ui.lengths[closing] = c.length;
        const auto combine = Combine(true);
        combine->play(ui, Pair(), times);
        const auto holds = WaitsOf(0.5);
        ASSERT_EQ(holds.size(), c.held ? 1u : 0u);
        if (c.held) {
            EXPECT_EQ(holds[0]->after, Pair().second.waits[times.after_hit]);
        }
    }
}

TEST_F(CombineTest, TheSecondTurnComesEightFifteenthsBeforeTheHitsEnd) {
    // 1.0 gives a wait of about 0.467 s, and 0.25 gives about -0.283 s. The negative value has to
    // be pushed as it is, not raised to zero.
    for (const double hit_end : {1.0, 0.25}) {
        ui.pushed.clear();
        times.hit_end = hit_end;
        const auto combine = Combine(false);
        combine->play(ui, Pair(), times);
        // The second wait counts from the base; a negative one ends at once.
        EXPECT_EQ(WaitsOf(hit_end - 8.0 / 15.0).size(), 1u) << hit_end;
    }
}

}  // namespace
