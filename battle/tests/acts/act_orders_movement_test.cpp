// The movement orders: the pace of a step in the lead's rhythm, a run on the
// spot, and an actor put on a cell at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/acts/move_pace.h"
#include "battle/tests/acts/order_test_support.h"

namespace {

using namespace order_test;

// Checks how long a step takes per straight cell and how an immediate move is chained. step_pace
// reads and writes the global g_lead_step: a lead's step records its orientation there, and
// followers adapt their pace to it, so the order of calls decides the result. The move test looks
// only at the nodes attached to root, without running them. NaN stands for a step time that was
// not given, which makes step_pace use its own base of 0.25.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kSqrt2 = 1.4142135623730951;

// g_lead_step is the turn's rhythm: every test starts and ends without one.
class StepPaceTest : public ::testing::Test {
protected:
    void SetUp() override { act::g_lead_step = 0; }
    // A recorded step left behind would change the pace of the next follower measured anywhere
    // else.
    void TearDown() override { act::g_lead_step = 0; }
};

TEST_F(StepPaceTest, FollowersKeepTheLeadsRhythm) {
    struct case_t {
        const char* what;
        std::int32_t lead_step_before;
        double step_time;
        std::int32_t facing;
        bool lead;
        std::int32_t speed;
        double pace;
        // A lead leaves 1 after an odd, diagonal facing and -1 after an even, straight one; a
        // follower leaves the value as it found it.
        std::int32_t lead_step_after;
    } const cases[] = {
        {"a lead diagonal step", 0, kNone, 1, true, 0, 0.25, 1},
        {"a lead straight step", 1, kNone, 2, true, 0, 0.25, -1},
        {"a follower's straight step after a diagonal lead", 1, kNone, 2, false, 0,
         0.3535533905932738 * 0.9999, 1},
        {"a follower's diagonal step after a straight lead", -1, kNone, 3, false, 0,
         0.17677669529663687 * 0.9999, -1},
        {"a follower in the lead's orientation", 1, kNone, 3, false, 0, 0.25 * 0.9999, 1},
        {"no lead step recorded: lead", 0, kNone, 2, true, 0, 0.25, -1},
        {"no lead step recorded: follower", 0, kNone, 1, false, 0, 0.25 * 0.9999, 0},
        {"fast", 0, kNone, 2, true, 1, 0.25 * 0.49, -1},
        {"fastest", 0, kNone, 2, true, 2, 0.25 * 0.3233333333333333, -1},
        {"a given time ignores the speed", 0, 0.6, 2, true, 2, 0.6, -1},
        {"a given time is the whole diagonal step", 0, 0.6, 5, true, 0, 0.6 / kSqrt2, 1},
        {"a follower's given time", 1, 0.6, 2, false, 0, 0.6 * 0.9999, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, because a lead row before it has overwritten the global.
        act::g_lead_step = c.lead_step_before;
        // A straight follower behind a diagonal lead gets 0.25 * sqrt(2), about 0.3536, and a
        // diagonal one behind a straight lead 0.25 / sqrt(2), about 0.1768, each times 0.9999.
        // With the same orientation, or none recorded, 0.25 * 0.9999 remains. A given time
        // replaces both the base and the speed factor.
        EXPECT_DOUBLE_EQ(act::step_pace(c.step_time, c.facing, c.lead, c.speed), c.pace);
        EXPECT_EQ(act::g_lead_step, c.lead_step_after);
    }
}

TEST_F(StepPaceTest, ALeadDiagonalStepAndAFollowingStraightStepTakeTheSameTime) {
    // The pace is per straight cell, so the diagonal's length of sqrt(2) turns it into the whole
    // step's time. This call must come first, as it records the diagonal that the follower's call
    // reads.
    const double lead = act::step_pace(kNone, 1, true, 0) * kSqrt2;
    const double follower = act::step_pace(kNone, 2, false, 0);
    EXPECT_NEAR(lead, 0.25 * kSqrt2, 1e-15);
    EXPECT_NEAR(follower, lead * 0.9999, 1e-15);
}

class MovementOrdersTest : public OrderTest {};

TEST_F(MovementOrdersTest, AnImmediateMovePlacesTheActorBesideTheNextOrder) {
    act::imm_move_t order;
    order.unit = 0x20000001;
    order.to_x = 3;
    order.to_y = 4;
    order.facing = 2;
    // Getting root back means that the next order does not wait for the placement.
    EXPECT_EQ(Body(order), root);
    // The turn, then the placement, then the settle: one chain.
    const auto nodes = Attached();
    ASSERT_EQ(nodes.size(), 3u);
    // Three nodes hung side by side would give root three successors. One successor at each link
    // proves the sequence, in which the turn is done before the actor is placed.
    EXPECT_EQ(root->successors().size(), 1u);
    EXPECT_EQ(nodes[0]->successors().size(), 1u);
    EXPECT_EQ(nodes[1]->successors().size(), 1u);
}

}  // namespace
