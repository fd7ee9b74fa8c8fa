// The marker orders and sub-orders: what a refresh attaches, and the waits
// of an action's moments that the marker, radar and scope sub-orders hang
// on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_suborders.h"
#include "battle/tests/acts/order_test_support.h"

namespace {

using namespace order_test;

// Pins down the driver nodes that marker orders attach and the moments at which sub-orders hang
// their work. Whole orders go through Body, which attaches them at root and returns the node the
// next order waits for; the recorded commands are then read back by kind. Sub-orders are played
// straight onto a timing pair, and the tests read the waits that end up in its second lane.
// Attaching changes nothing in the interface by itself: effects show only after Start and Run.
class MarkerOrdersTest : public OrderTest {
protected:
    // An action's timing pair whose lanes start at the root.
    act::timing_pair_t Pair() {
        act::timing_pair_t pair;
        pair.first.ui = &ui;
        pair.first.head = root;
        pair.second.ui = &ui;
        pair.second.head = root;
        return pair;
    }
    // Reads the keys of the second lane only, so a wait that a sub-order put into the first lane
    // would go unnoticed here.
    static std::vector<double> Delays(const act::timing_pair_t& pair) {
        std::vector<double> delays;
        for (const auto& [delay, wait] : pair.second.waits) delays.push_back(delay);
        return delays;
    }
};

TEST_F(MarkerOrdersTest, ARefreshWithoutAModeIsOneCommandTheNextOrderWaitsFor) {
    act::upd_marker_t order;
    order.force = true;
    const driver::node_ptr last = Body(order);
    EXPECT_EQ(Attached().size(), 1u);
    ASSERT_EQ(Of(command_kind_t::actor_switch).size(), 1u);
    // The returned node is the switch itself, not root, so a following order starts only once the
    // refresh is done.
    EXPECT_EQ(last, Of(command_kind_t::actor_switch)[0]->node);
    EXPECT_TRUE(Of(command_kind_t::actor_switch)[0]->flag);
}

TEST_F(MarkerOrdersTest, ARefreshWithAModeStoresTheModeFirst) {
    act::upd_marker_t order;
    order.set_mode = true;
    order.mode_value = 1;
    const driver::node_ptr last = Body(order);
    // One node stores the mode and one does the refresh; the refresh must come second to work with
    // the new mode.
    EXPECT_EQ(Attached().size(), 2u);
    EXPECT_EQ(ui.implement().highlight, 0u) << "nothing before the chain runs";
    Start();
    Run(0.05);
    EXPECT_EQ(ui.implement().highlight, 1u);
    EXPECT_TRUE(last->finished());
}

TEST_F(MarkerOrdersTest, AMarkerOrderMarksExactlyItsSet) {
    act::marker_t order;
    const driver::node_ptr last = Body(order);
    ASSERT_EQ(Of(command_kind_t::marker).size(), 1u);
    // An empty set still yields a command. Skipping it would leave earlier marks standing.
    EXPECT_TRUE(Of(command_kind_t::marker)[0]->ints.empty()) << "every actor unmarked";
    EXPECT_EQ(last, Of(command_kind_t::marker)[0]->node);
}

TEST(JustBelow, AMomentsOwnWaitStartsTheDoubleBefore) {
    // Zero has no earlier moment to step down to, so it stays as it is and no negative delay
    // arises.
    EXPECT_EQ(act::just_below(0.0), 0.0);
    EXPECT_LT(act::just_below(0.5), 0.5);
    // One step up from the result lands exactly on 0.5, so no other double lies between the two
    // moments.
    EXPECT_EQ(std::nextafter(act::just_below(0.5), 1.0), 0.5);
}

TEST_F(MarkerOrdersTest, TheModeOfADetectionIsSetOnAWaitOfItsOwn) {
    struct case_t {
        double hit_end;
        std::size_t waits;
    } const cases[] = {{0.4, 2}, {0.0, 1}};  // at 0.0 the two share the wait
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.hit_end);
        act::timing_pair_t pair = Pair();
        act::times_t times;
        times.hit_end = c.hit_end;
        act::update_detect_so detect;
        detect.mode = 1;
        detect.play(ui, pair, times);
        act::marker_so marker;
        marker.early = true;
        marker.play(ui, pair, times);
        // Waits are shared by equal delay. At 0.4 the two plays use different keys and leave two
        // entries; at 0.0 the step down has no room, both keys are 0.0, and the second play reuses
        // the first wait.
        EXPECT_EQ(pair.second.waits.size(), c.waits);
    }
}

TEST_F(MarkerOrdersTest, AMarkerHideWaitsATenthBeforeTheHitEnds) {
    struct case_t {
        double hit_end;
        bool live;
        // The delay is the hit end less 0.1, kept at zero or above: 0.5 gives 0.4, while 0.05
        // would give -0.05 and becomes 0.0. An expired owner gives no wait at all.
        std::vector<double> delays;
    } const cases[] = {{0.5, true, {0.4}}, {0.05, true, {0.0}}, {0.5, false, {}}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.hit_end);
        act::timing_pair_t pair = Pair();
        act::times_t times;
        times.hit_end = c.hit_end;
        auto owner = std::make_shared<int>(0);
        act::hide_marker_t hide;
        hide.unit = 0x20000001;
        hide.watched = owner;
        // The order only observes its owner, so dropping the sole shared pointer before play is
        // what makes this case a dead one.
        if (!c.live) owner.reset();
        hide.play(ui, pair, times);
        const std::vector<double> delays = Delays(pair);
        ASSERT_EQ(delays.size(), c.delays.size());
        for (std::size_t k = 0; k < delays.size(); ++k) EXPECT_NEAR(delays[k], c.delays[k], 1e-12);
    }
}

TEST_F(MarkerOrdersTest, AMarkerUpdateRefreshesAtTheHitEndOrAfterTheMotion) {
    act::times_t times;
    times.hit_end = 0.3;
    times.motion_end = 0.9;
    {
        act::timing_pair_t pair = Pair();
        act::update_marker_t update;
        update.play(ui, pair, times);
        // With extra left unset the refresh takes the hit end, and the later motion end plays no
        // part.
        EXPECT_EQ(Delays(pair), (std::vector<double>{0.3}));
    }
    {
        act::timing_pair_t pair = Pair();
        act::update_marker_t update;
        // Zero is a real value here, not the same as unset: it moves the refresh to the motion end
        // at 0.9 and still adds a wait command of 0.0 seconds.
        update.extra = 0.0;
        update.play(ui, pair, times);
        EXPECT_EQ(Delays(pair), (std::vector<double>{0.9}));
        // Nothing is cleared between the two blocks, so a single wait command also shows that the
        // first update pushed none.
        ASSERT_EQ(Of(command_kind_t::wait).size(), 1u);
        EXPECT_EQ(Of(command_kind_t::wait)[0]->seconds, 0.0);
    }
}

TEST_F(MarkerOrdersTest, TheScopeComesAfterTheHitAndTheRadarJustBeforeTheFollowUp) {
    // Three different moments make a mix-up visible: a scope hung on the hit end would show 0.3
    // instead of 0.5.
    act::times_t times;
    times.hit_end = 0.3;
    times.after_hit = 0.5;
    times.follow = 0.8;
    act::timing_pair_t pair = Pair();
    auto view = std::make_shared<int>(0);
    act::scope_so scope;
    scope.unit = 0x20000001;
    scope.watched = view;
    scope.play(ui, pair, times);
    act::touch_ladar_so touch;
    touch.cells = {5, -1, 7};
    touch.play(ui, pair, times);
    // The radar's wait is its own, the double below the follow-up.
    EXPECT_EQ(Delays(pair), (std::vector<double>{0.5, std::nextafter(0.8, 0.0)}));
    // One successor each means the scope and the radar hang on separate waits, with neither left
    // empty.
    for (const auto& [delay, wait] : pair.second.waits)
        EXPECT_EQ(wait->successors().size(), 1u) << delay;
}

}  // namespace
