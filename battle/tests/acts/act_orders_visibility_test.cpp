// The visibility and actor orders: the fader requests they make, the timed
// removal of an actor, and when released objects go.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/acts/act_builder.h"
#include "battle/acts/fade_opacity.h"
#include "battle/tests/acts/order_test_support.h"

namespace {

using namespace order_test;

// Covers orders that hide, show, remove or release things, and turn orders that act on a builder.
// The hide and show tests read the recorded fader requests; the timed ones run the chain to just
// before and just after the moment that matters. Lifetime is the recurring theme: orders observe
// their units through weak pointers, a fade is held by a token, and a wait may end when a watched
// object dies, so the points where the tests drop their shared pointers are part of the checks.
constexpr std::uint32_t kOne = 0x20000001;
constexpr std::uint32_t kTwo = 0x20000002;
constexpr std::uint32_t kThree = 0x20000003;

class VisibilityOrdersTest : public OrderTest {};

TEST_F(VisibilityOrdersTest, AHidesOrderSkipsExpiredEntriesAndLeavesEveryShowBehind) {
    // Held to the end of the test, so that these two entries are still alive when the order is
    // played.
    auto first = std::make_shared<int>(0);
    auto third = std::make_shared<int>(0);
    act::hides_t order;
    order.fade_opt_a = true;
    order.entries = {{first, 0.0, kOne},
                     {std::make_shared<int>(0), 0.0, kTwo},  // expired at once
                     {third, 0.4, kThree}};
    EXPECT_EQ(Body(order), root);
    const auto hides = Of(command_kind_t::hide_actors);
    ASSERT_EQ(hides.size(), 2u);
    EXPECT_EQ(hides[0]->actor, kOne);
    EXPECT_EQ(hides[1]->actor, kThree);
    // The entry's own number is passed on with the request, and dropping the entry before it does
    // not shift the values.
    EXPECT_EQ(hides[1]->seconds, 0.4);
    for (const pushed_t* hide : hides) {
        EXPECT_EQ(hide->after, root) << "all fades start together";
        // The order's option at once, no second option, rank -1.
        EXPECT_EQ(hide->ints, (std::vector<std::int32_t>{1, 0, 0, 0, -1}));
    }
}

TEST(FadeOpacity, OpacityIsKeptBetweenHiddenAndOpaque) {
    EXPECT_EQ(act::fade_opacity(1.5), 1.0);
    // Comparisons with NaN are false, so an ordinary clamp could let it through; it has to come
    // out as hidden.
    EXPECT_EQ(act::fade_opacity(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(act::fade_opacity(-0.2), 0.0);
    EXPECT_EQ(act::fade_opacity(0.3), 0.3);
}

TEST_F(VisibilityOrdersTest, AHideRequestCarriesItsRankOptionsAndClampedOpacity) {
    auto watched = std::make_shared<int>(0);
    act::hide_t hide;
    hide.unit = kOne;
    hide.watched = watched;
    hide.opacity = 1.5;
    hide.fade_arg = 2;
    hide.fade_opt_b = true;
    Body(hide);
    act::show_t show;
    show.unit = kOne;
    show.watched = watched;
    show.fade_arg = 1;
    show.fade_opt_a = true;
    Body(show);
    ASSERT_EQ(Of(command_kind_t::hide_actors).size(), 1u);
    // The request carries its opacity in the seconds field, where 1.5 has been cut to 1.0.
    EXPECT_EQ(Of(command_kind_t::hide_actors)[0]->seconds, 1.0);
    // The first number is option a, the third is option b and the last is the rank from fade_arg.
    // Here b is set with rank 2; the show below has a set with rank 1.
    EXPECT_EQ(Of(command_kind_t::hide_actors)[0]->ints, (std::vector<std::int32_t>{0, 0, 1, 0, 2}));
    ASSERT_EQ(Of(command_kind_t::show_actors).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::show_actors)[0]->ints, (std::vector<std::int32_t>{1, 0, 0, 0, 1}));
    // The request observes the same object as the order, which is still alive here.
    EXPECT_FALSE(Of(command_kind_t::show_actors)[0]->watch.expired());
}

TEST_F(VisibilityOrdersTest, AnActorRemovedAtOnceIsErasedWithoutFadeOrWait) {
    act::del_unit_actor_t order;
    order.target = kOne;
    EXPECT_EQ(Body(order), root);
    // With no time set the erase is the sole command, so nothing fades first.
    EXPECT_EQ(Kinds(), (std::vector<command_kind_t>{command_kind_t::erase_actor}));
    EXPECT_EQ(Attached().size(), 1u);
}

TEST_F(VisibilityOrdersTest, ATimedRemovalErasesAfterItsTimeAndOnlyThenLetsTheFadeGo) {
    act::del_unit_actor_t order;
    order.target = kOne;
    order.time = 1.0;
    EXPECT_EQ(Body(order), root);
    const auto hides = Of(command_kind_t::hide_actors);
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0]->seconds, 0.0);
    EXPECT_EQ(hides[0]->ints.back(), -1) << "a removal beats every pending show";
    // Kept weak so that the test does not prolong the token's life and spoil the checks after the
    // run.
    const std::weak_ptr<const void> token = hides[0]->watch;
    const auto erases = Of(command_kind_t::erase_actor);
    ASSERT_EQ(erases.size(), 1u);
    const driver::node_ptr erase = erases[0]->node;

    Start();
    // The erase is due at 1.0. The first run stops at 0.9 and the second reaches 1.1, so the two
    // sides of the moment are seen.
    Run(0.9);
    EXPECT_FALSE(erase->started());
    EXPECT_FALSE(token.expired()) << "held hidden until the erase";
    Run(0.2);
    EXPECT_TRUE(erase->finished());
    // The token goes only once the erase is finished. Released sooner, it would end the hold on
    // the fade while the actor still existed.
    EXPECT_TRUE(token.expired());
}

TEST_F(VisibilityOrdersTest, ADiscardKeepsItsObjectsUntilTheChainReachesIt) {
    auto object = std::make_shared<int>(7);
    const std::weak_ptr<int> watched = object;
    {
        act::waited_discard_t order;
        order.objects = {object};
        order.delay = 0.5;
        // From here the order holds the only reference, and after Body the command has one of its
        // own. When the block ends, the command alone keeps the object alive.
        object.reset();
        const driver::node_ptr last = Body(order);
        ASSERT_EQ(Of(command_kind_t::wait).size(), 1u);
        EXPECT_EQ(Of(command_kind_t::wait)[0]->node->successors(),
                  std::vector<driver::node_ptr>{last})
            << "the release after the wait is the body's last node";
    }
    EXPECT_FALSE(watched.expired()) << "the command's copy outlives the order";
    Start();
    // At 0.45 the wait of 0.5 is still running; the further 0.1 carries the chain past it to the
    // release.
    Run(0.45);
    EXPECT_FALSE(watched.expired());
    Run(0.1);
    EXPECT_TRUE(watched.expired());
}

TEST_F(VisibilityOrdersTest, AnEmptyDiscardIsNotPlayed) {
    act::discard_t order;
    EXPECT_FALSE(order.is_playable());
    act::act_list_t list{std::make_shared<act::discard_t>()};
    // Goes through play_orders rather than Body, because that is where an order that is not
    // playable is passed over; both containers must stay empty.
    act::play_orders(ui, list);
    EXPECT_TRUE(ui.driver_a().empty());
    EXPECT_TRUE(ui.driver_b().empty());
    EXPECT_TRUE(ui.pushed.empty());
}

TEST_F(VisibilityOrdersTest, TheEnemyTurnLeavesABuilderThatWasNotWarpedAlone) {
    act::act_builder_t builder(ui);
    act::on_enemy_t order;
    order.builder = &builder;
    // A pending node is put in place so that an unwanted replacement would show; warped keeps its
    // default.
    builder.pending_a = std::make_shared<driver::dummy_t>();
    const driver::node_ptr pending = builder.pending_a;
    EXPECT_EQ(Body(order), root);
    EXPECT_EQ(builder.pending_a, pending);
    EXPECT_TRUE(Attached().empty());
}

TEST_F(VisibilityOrdersTest, TheEnemyTurnAfterAWarpWaitsForTheHeldStopper) {
    act::act_builder_t builder(ui);
    builder.warped = true;
    auto hold = std::make_shared<int>(0);
    // This wait ends when the object behind hold dies, not after a time, so the test decides when
    // it is over.
    driver::node_ptr pending = ui.wait_watch(hold);
    builder.pending_a = pending;
    act::on_enemy_t order;
    order.builder = &builder;
    const driver::node_ptr reached = Body(order);
    ASSERT_NE(reached, root);
    ASSERT_NE(builder.pending_a, nullptr);
    // After a warp the builder gets a new pending node, and the old one is started separately.
    EXPECT_NE(builder.pending_a, pending);
    EXPECT_TRUE(pending->started()) << "a chain of its own in the main container";
    // Dropping the test's reference leaves the chain to live by its own owners, as it would in
    // play.
    pending.reset();
    Start();
    Run(0.1);
    // Time alone does not finish the node, as hold is still alive. Only the reset below lets the
    // next run complete it.
    EXPECT_FALSE(reached->finished());
    hold.reset();
    Run(0.1);
    EXPECT_TRUE(reached->finished());
}

TEST(TurnEnd, OnlyAResettingTurnEndForgetsTheLeadsStep) {
    // Puts the global back when the scope ends, however the test is left, since this plain test
    // has no fixture to do it.
    struct reset_t {
        ~reset_t() { vessik::battle::act::g_lead_step = 0; }
    } reset;
    interface_test::scene_passes_t scene;
    Interface::interface_t ui(scene.services());
    act::act_builder_t builder(ui);
    act::g_lead_step = 1;
    act::turnend_t keep;
    keep.play(builder);
    // A turn end without the switch keeps the lead's step, so the rhythm carries over to the next
    // turn.
    EXPECT_EQ(act::g_lead_step, 1);
    act::turnend_t reset_step;
    reset_step.reset_step_rhythm = true;
    reset_step.play(builder);
    EXPECT_EQ(act::g_lead_step, 0);
}

}  // namespace
