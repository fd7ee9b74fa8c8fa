// The blow, warp and fall steps: how much knock-backs lengthen an action,
// when pile-ups crash with "sb005", which concealed units the blow shows
// again, warps that do nothing, and the user's fall and step back.
#include <gtest/gtest.h>

#include <memory>

#include "battle/acts/motion_parts.h"
#include "battle/tests/act_test_support.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "interface/actions/steps.h"
#include "interface/actions/vertical_moves.h"
#include "interface/commands/waits.h"

namespace {

using namespace timeline_test;

template <typename Step>
Step Row(std::uint32_t flags = 0) {
    const doc_node_t empty;
    act::row_args_t args(empty, flags);
    return Step(args);
}

// A subject pushed from `from` to `to` (first corners, one-cell units).
act::subject_t Pushed(std::uint32_t id, int from_x, int from_y, int to_x, int to_y) {
    act::subject_t s;
    s.id = id;
    s.cell = {from_x, from_y, from_x + 1, from_y + 1};
    s.home = {to_x, to_y, to_x + 1, to_y + 1};
    return s;
}

// A crash into a unit that did not give way.
vessik::battle::act::owned_ptr<act::crash_record_t> PinnedAt(int x, int y) {
    auto record = std::make_unique<act::crash_record_t>();
    record->pinned = true;
    record->cell = {x, y, x + 1, y + 1};
    return vessik::battle::act::owned_ptr<act::crash_record_t>(std::move(record));
}

class BlowStepsTest : public TimelineTestOn<battle_test::ActTest> {
protected:
    void SetUp() override {
        TimelineTestOn::SetUp();
        action.user.user_dir = -1;
    }
    // A blow of 0.05 s a cell.
    std::unique_ptr<act::blow_t> Blow() {
        const doc_node_t empty;
        act::row_args_t args(empty, 0);
        auto blow = std::make_unique<act::blow_t>(args);
        blow->speed = 0.05;
        return blow;
    }
};

TEST_F(BlowStepsTest, KnockBacksLengthenTheActionByTheSumOfTheirTimes) {
    // 5 and 9 cells against pinned units: 0.25 + 0.15 and 0.45 + 0.15.
    action.subjects.push_back(Pushed(1, 0, 0, 5, 0));
    action.subjects.back().crash_record = PinnedAt(6, 0);
    action.subjects.push_back(Pushed(2, 0, 1, 9, 1));
    action.subjects.back().crash_record = PinnedAt(10, 1);
    // Pushed without crashing into anyone: it adds nothing.
    action.subjects.push_back(Pushed(3, 0, 2, 4, 2));
    times.end = 1.0;
    times.motion_end = 1.5;
    times.follow = 0.7;
    auto blow = Blow();
    blow->prepare(builder, action, 0.0, times);
    EXPECT_NEAR(times.end, 2.0, 1e-9);
    EXPECT_NEAR(times.motion_end, 2.5, 1e-9);
    EXPECT_EQ(times.follow, 0.7) << "only end and motion_end grow";
}

TEST_F(BlowStepsTest, ASubjectThatSlidesIntoAUnitThatGivesWayCountsUpToTheCrash) {
    // From 0 to 4, the unit at 2 gives way: the crash comes at a share of
    // 4 / (4 + 4) of the 0.2 s push.
    action.subjects.push_back(Pushed(1, 0, 0, 4, 0));
    auto record = PinnedAt(2, 0);
    record->pinned = false;
    action.subjects.back().crash_record = std::move(record);
    auto blow = Blow();
    blow->prepare(builder, action, 0.0, times);
    EXPECT_NEAR(times.end, 0.5 * 0.2 + 0.15, 1e-9);
}

TEST_F(BlowStepsTest, OnlyPileUpsWithACrashTimePlayTheCrashSoundAtThatTime) {
    action.subjects.push_back(Pushed(1, 0, 0, 1, 0));
    act::subject_t& s = action.subjects.back();
    const auto unit = Unit();
    s.next_pileup = act::pileup_t::make(*unit, {1, 0, 2, 1}, {2, 0, 3, 1}, 0);
    s.next_pileup->next_pileup = act::pileup_t::make(*unit, {2, 0, 3, 1}, {3, 0, 4, 1}, 0);
    s.next_pileup->crash = 0.0;                // crashes at once: no sound
    s.next_pileup->next_pileup->crash = 0.25;  // crashes a quarter second in
    auto blow = Blow();
    Push(*blow, 0.0);
    const auto crashes = Sounds("sb005");
    ASSERT_EQ(crashes.size(), 1u);
    Run(1.0);
    EXPECT_NEAR(StartOf(crashes[0]), 0.25, kSlack);
}

TEST_F(BlowStepsTest, ConcealedSubjectsShowAgainUnlessTheMotionSaysNot) {
    for (const std::uint32_t param : {0u, 1u}) {
        SCOPED_TRACE(param);
        ui.pushed.clear();
        action.subjects.clear();
        action.subjects.push_back(Pushed(1, 0, 0, 2, 0));
        action.subjects.back().concealed = true;
        motion.param = param;
        auto blow = Blow();
        Push(*blow, 0.0);
        EXPECT_EQ(Of(command_kind_t::show_actors).size(), param == 0 ? 1u : 0u);
    }
}

TEST_F(BlowStepsTest, WarpsOfKindZeroAndThreePushNothing) {
    action.subjects.push_back(Pushed(1, 0, 0, 0, 0));
    action.struck.push_back(&action.subjects.back());
    for (const std::int32_t kind : {0, 3}) {
        auto warp = Row<act::warp_t>();
        warp.kind = kind;
        Push(warp, 0.0);
        EXPECT_TRUE(Attached().empty()) << kind;
    }
    auto rise = Row<act::warp_t>();
    rise.kind = 1;
    Push(rise, 0.0);
    EXPECT_EQ(Count<Interface::launch_t>(), 1u);
}

TEST_F(BlowStepsTest, TheUserFallsOntoTheAreaThenStepsBackHome) {
    action.user.id = 7;
    action.user.home = {1, 1, 2, 2};
    action.area_rect = {4, 4, 5, 5};
    auto fall = Row<act::fall_t>();
    fall.delay = 0.25;
    Push(fall, 0.0);
    const auto falls = Of(command_kind_t::subside);
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_EQ(falls[0]->actor, 7u);
    ASSERT_EQ(Count<Interface::stepback_t>(), 1u);
    // The step back comes after the fall, its landing pause and the delay.
    Run(2.0);
    const double fell = StartOf(falls[0]);
    double delay_start = -1.0;
    for (const pushed_t* w : Of(command_kind_t::wait))
        if (w->seconds == 0.25) delay_start = StartOf(w);
    EXPECT_GT(delay_start, fell);
}

}  // namespace
