// The step and move steps: how long a lunge holds, who lunges and how far,
// the user's travel marks and its "READY" lead, the point of a trip there
// and back, and what a throw leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "battle/acts/motion_parts.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "interface/actions/steps.h"
#include "interface/actions/vertical_moves.h"
#include "interface/actions/waypoint_moves.h"

namespace {

using namespace timeline_test;

constexpr std::uint32_t kUser = 0x20000001;
constexpr std::uint32_t kStruck = 0x20000002;
constexpr std::uint32_t kMarked = 0x20000003;
constexpr std::uint32_t kOther = 0x20000004;
constexpr std::uint32_t kBit16 = 1u << 16, kBit21 = 1u << 21, kBit22 = 1u << 22, kBit26 = 1u << 26,
                        kBit27 = 1u << 27;

// A step made as a "btMotion" row makes it: `flags` are the CODE's bits.
template <typename Step>
Step Row(std::uint32_t flags = 0) {
    const doc_node_t empty;
    act::row_args_t args(empty, flags);
    return Step(args);
}

class MoveStepsTest : public TimelineTest {
protected:
    void SetUp() override {
        action.user.id = kUser;
        action.user.home = action.user.cell = {1, 1, 2, 2};
        action.user.user_dir = 2;
        AddSubject(kStruck, /*hit_result=*/2, /*mark=*/0);
        AddSubject(kMarked, 0, 1);
        AddSubject(kOther, 0, 0);
    }
    void AddSubject(std::uint32_t id, std::int32_t hit_result, std::int32_t mark) {
        act::subject_t s;
        s.id = id;
        s.hit_result = hit_result;
        s.mark = mark;
        s.home = s.cell = {2, 1, 3, 2};
        action.subjects.push_back(s);
    }
    // The units the pushed lunges move, by their nodes.
    std::vector<std::uint32_t> Stepped() {
        std::vector<std::uint32_t> units;
        for (const driver::node_ptr& node : Attached())
            if (const auto* step = dynamic_cast<const Interface::step_t*>(node.get()))
                units.push_back(step->unit());
        return units;
    }
};

TEST_F(MoveStepsTest, ALungeHoldsUntilItsAnchorAndLeadButNotPastTheMotionsEnd) {
    times.hit_end = 0.2;
    times.follow_span = 0.05;
    times.after_hit = 0.5;
    times.follow = 0.45;
    times.motion_end = 0.6;
    struct case_t {
        std::int32_t anchor;
        double lead, at, stay;
    };
    const case_t cases[] = {
        {2, 0.25, 0.2, 0.4},  // after_hit + lead, cut at motion_end
        {1, 0.1, 0.2, 0.15},  // follow_span + hit_end + lead
        {3, 0.0, 0.2, 0.25},  // follow
        {4, 0.0, 0.2, 0.4},   // motion_end
        {9, 0.0, 0.2, 0.4},   // any other anchor: motion_end
        {2, 0.25, 0.7, 0.0},  // already past: no hold
    };
    for (const case_t& c : cases)
        EXPECT_NEAR(act::step_stay(times, c.anchor, c.lead, c.at), c.stay, 1e-12)
            << "anchor " << c.anchor << " at " << c.at;
}

TEST_F(MoveStepsTest, WithoutBit22OnlyTheUserLungesAndWithItTheChosenSubjects) {
    struct case_t {
        std::uint32_t flags;
        std::vector<std::uint32_t> stepped;
    };
    const case_t cases[] = {
        {kBit16 | kBit26, {kUser}},
        {0, {kUser}},
        {kBit22, {kOther}},
        {kBit22 | kBit16, {kStruck, kOther}},
        {kBit22 | kBit26 | kBit21, {kUser, kMarked, kOther}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.flags);
        auto step = Row<act::step_t>(c.flags);
        const std::size_t before = Stepped().size();
        Push(step, 0.0);
        std::vector<std::uint32_t> stepped = Stepped();
        stepped.erase(stepped.begin(), stepped.begin() + static_cast<std::ptrdiff_t>(before));
        std::sort(stepped.begin(), stepped.end());
        EXPECT_EQ(stepped, c.stepped);
    }
}

TEST(UnitStep, ALargeUnitStepsFartherAndReachesFartherUnlessItsReachIsFixed) {
    const float root2 = std::numbers::sqrt2_v<float>;
    // Size 2: distance and height by sqrt(2), reach |0.45| + 2 - 1.5.
    act::unit_step_t s = act::unit_step(1.0f, 0.5f, 0.45f, 2, 0, false, false, /*user_dir=*/2);
    EXPECT_FLOAT_EQ(s.distance, root2);
    EXPECT_FLOAT_EQ(s.height, 0.5f * root2);
    EXPECT_FLOAT_EQ(s.reach, 0.95f);
    // Facing a diagonal: the reach grows by the cube root of 2.
    EXPECT_FLOAT_EQ(act::unit_step(1.0f, 0.5f, 0.45f, 2, 0, false, false, 3).reach,
                    0.95f * std::cbrt(2.0f));
    // The sign of the reach stays.
    EXPECT_FLOAT_EQ(act::unit_step(1.0f, 0.5f, -0.45f, 2, 0, false, false, 2).reach, -0.95f);
    // A fixed reach, or a step toward a point, keeps it.
    EXPECT_FLOAT_EQ(act::unit_step(1.0f, 0.5f, 0.45f, 2, 0, true, false, 3).reach, 0.45f);
    EXPECT_FLOAT_EQ(act::unit_step(1.0f, 0.5f, 0.45f, 2, 0, false, true, 3).reach, 0.45f);
    // A one-cell unit with flag bit 2, 3 or 10 steps sqrt(2) farther; others
    // as they are.
    for (const std::uint32_t flag : {1u << 2, 1u << 3, 1u << 10})
        EXPECT_FLOAT_EQ(act::unit_step(1.0f, 0.5f, 0.45f, 1, flag, false, false, 2).distance,
                        root2);
    const act::unit_step_t plain = act::unit_step(1.0f, 0.5f, 0.45f, 1, 1u, false, false, 3);
    EXPECT_FLOAT_EQ(plain.distance, 1.0f);
    EXPECT_FLOAT_EQ(plain.reach, 0.45f);
}

TEST_F(MoveStepsTest, AUserMoveOfThreeCellsShiftsEveryMarkAndLeadsWithReady) {
    action.user.cell = {0, 0, 1, 1};
    action.user.home = {3, 0, 4, 1};
    times = act::times_t(0.2, 0.4, 0.5, 1.0, 0);
    const act::times_t old = times;
    auto step = Row<act::user_move_t>();
    step.prepare(builder, action, 0.0, times);
    // 3 cells / 5 x 0.5 s.
    const double d = 0.3;
    EXPECT_NEAR(times.flight, d, 1e-12);
    EXPECT_EQ(times.release, old.hit);
    EXPECT_NEAR(times.hit, old.hit + d, 1e-12);
    EXPECT_NEAR(times.hit_end, old.hit_end + d, 1e-12);
    EXPECT_NEAR(times.follow, old.follow + d, 1e-12);
    EXPECT_NEAR(times.end, old.end + d, 1e-12);
    EXPECT_NEAR(times.motion_end, old.motion_end + d, 1e-12);
    ASSERT_TRUE(times.lead);
    EXPECT_EQ(times.lead->lead_name, "READY");
    EXPECT_EQ(times.lead->lead_mode, 3);
    EXPECT_NEAR(times.lead->lead_time, d, 1e-12);
    EXPECT_NEAR(times.lead->main_end, old.motion_end, 1e-12);
}

TEST_F(MoveStepsTest, AUserMoveThatStaysChangesNothing) {
    times = act::times_t(0.2, 0.4, 0.5, 1.0, 0);
    auto step = Row<act::user_move_t>();
    step.prepare(builder, action, 0.0, times);
    EXPECT_EQ(times.hit, 0.2);
    EXPECT_EQ(times.motion_end, 1.0);
    EXPECT_EQ(times.flight, 0.0);
    EXPECT_FALSE(times.lead);
}

TEST_F(MoveStepsTest, ATripKeepsACoordinateWhoseOffsetIsNaN) {
    action.user.home = {4, 6, 5, 7};
    action.area_rect = {0, 0, 3, 3};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        std::int32_t mode;
        float dx, dy;
        float x, y;
    };
    const case_t cases[] = {
        {0, nan, 0.5f, 4.0f, 6.5f},  // the home's corner, y moved
        {0, 1.0f, nan, 5.0f, 6.0f},  // x moved
        {1, nan, nan, 1.0f, 1.0f},   // the area's centre cell as it is
    };
    for (const case_t& c : cases) {
        auto trip = Row<act::recipro_t>();
        trip.mode = c.mode;
        trip.offset_x = c.dx;
        trip.offset_y = c.dy;
        const vessik::stratum::float_point_t p = trip.point(action);
        EXPECT_EQ(p.x, c.x) << c.mode;
        EXPECT_EQ(p.y, c.y) << c.mode;
    }
}

TEST_F(MoveStepsTest, WithAThrowOnlyTheTossMovesTheUser) {
    action.user.cell = {0, 0, 1, 1};
    auto lunge = Row<act::step_t>(kBit22 | kBit21);
    auto travel = Row<act::user_move_t>();
    auto trip = Row<act::recipro_t>();
    auto toss = Row<act::toss_t>();
    for (act::part_t* step : std::initializer_list<act::part_t*>{&lunge, &travel, &trip})
        Push(*step, 0.0, /*has_throw=*/true);
    EXPECT_TRUE(Attached().empty());
    Push(toss, 0.0, /*has_throw=*/true);
    EXPECT_EQ(Count<Interface::toss_t>(), 1u);
    EXPECT_EQ(Attached().size(), 1u);
}

}  // namespace
