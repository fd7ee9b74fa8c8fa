// The status-change orders: which gauges, footers and pop-ups an HP, TP or
// level change brings, the TP display rules, and the shape change.
#include <gtest/gtest.h>

#include <limits>

#include "battle/acts/tp_display.h"
#include "battle/tests/acts/order_test_support.h"

namespace {

using namespace order_test;

// Checks what a change of HP, TP, level or shape attaches, without running the chains. An order
// goes through Body, and the tests compare the recorded commands with the total number of attached
// nodes, since presentations count as nodes but leave no entry among the commands. The returned
// node tells whether the next order runs alongside or waits. The TP rules are plain functions and
// are called directly.
constexpr std::uint32_t kUnit = 0x20000001;

// The maximum is fixed at 100, which is why the gauge checks expect 100.0 as their second number.
act::hp_change_t Change(double before, double after, double amount) {
    return {.hp_before = before, .hp_after = after, .hp_max = 100.0, .amount = amount};
}

class StatusOrdersTest : public OrderTest {};

TEST_F(StatusOrdersTest, AnHpChangePopsItsNumberOnlyWhenItShowsOne) {
    struct case_t {
        const char* what;
        act::hp_change_t hp;
        bool pop;
        std::size_t commands;  // the footer's HP, and the pop-up when shown
    } const cases[] = {
        {"a loss with pop", Change(50, 20, -30), true, 2},
        {"no change shows 0: no pop-up", Change(50, 50, 0), true, 1},
        {"pop off", Change(50, 20, -30), false, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own root and an empty record, or the nodes of earlier rows would be
        // counted again.
        root = std::make_shared<driver::dummy_t>();
        ui.pushed.clear();
        act::change_hp_t order;
        order.target = kUnit;
        order.hp = c.hp;
        order.pop = c.pop;
        EXPECT_EQ(Body(order), root) << "later orders run alongside";
        EXPECT_EQ(Attached().size(), c.commands);
        ASSERT_EQ(Of(command_kind_t::hp_gauge).size(), 1u);
        // The footer receives the resulting HP and the maximum, not the amount. It is sent even
        // when no number pops up.
        EXPECT_EQ(Of(command_kind_t::hp_gauge)[0]->reals,
                  (std::vector<double>{c.hp.hp_after, 100.0}));
    }
}

TEST_F(StatusOrdersTest, AnHpPopUpShowsEvenAZero) {
    act::pop_hp_t order;
    order.target = kUnit;
    order.hp = Change(50, 50, 0);
    order.zero_as_loss = true;
    Body(order);
    // Unlike the full HP change, this order does not drop a shown value of 0, so its one node is
    // present although before and after are equal.
    EXPECT_EQ(Attached().size(), 1u);
}

TEST_F(StatusOrdersTest, TheHpGaugeGoesToThePlayersPanelBeforeAValetsPanel) {
    act::change_hp_t both;
    both.target = kUnit;
    both.hp = Change(50, 20, -30);
    both.party_gauge = true;
    both.valet_panel = true;
    Body(both);
    EXPECT_EQ(Of(command_kind_t::show_hp).size(), 1u);
    // A valet panel attached as well would make three nodes; with both switches set, the party
    // gauge wins.
    EXPECT_EQ(Attached().size(), 2u) << "the player's gauge and the footer, no valet panel";

    root = std::make_shared<driver::dummy_t>();
    ui.pushed.clear();
    act::change_hp_t valet;
    valet.target = kUnit;
    valet.hp = Change(50, 20, -30);
    valet.valet_panel = true;
    Body(valet);
    // The valet's panel uses no show_hp command, so only the node count below can reveal it.
    EXPECT_TRUE(Of(command_kind_t::show_hp).empty());
    EXPECT_EQ(Attached().size(), 2u) << "the valet's panel and the footer";
}

TEST_F(StatusOrdersTest, ADelayedHpChangeWaitsFirst) {
    act::change_hp_t order;
    order.target = kUnit;
    order.hp = Change(50, 20, -30);
    order.delay = 0.4;
    Body(order);
    // One successor at root means that the whole change sits behind the wait; a gauge hung
    // straight on root would show at once.
    ASSERT_EQ(root->successors().size(), 1u);
    ASSERT_EQ(Of(command_kind_t::wait).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::wait)[0]->seconds, 0.4);
    EXPECT_EQ(Of(command_kind_t::hp_gauge)[0]->after, Of(command_kind_t::wait)[0]->node);
}

TEST(TpDisplay, TheDrawerShowsTpKeptToItsRange) {
    EXPECT_EQ(act::shown_tp(150, 100), 100);
    // TP outside the range is cut to the nearer bound, so -5 shows as 0 and 150 of 100 shows as
    // 100.
    EXPECT_EQ(act::shown_tp(-5, 100), 0);
    EXPECT_EQ(act::shown_tp(40, 100), 40);
}

TEST(TpDisplay, TheLowPoseStartsAtTheConfiguredPercentage) {
    // The bound belongs to the low side: with 0.3 the pose holds at 30 and ends at 31.
    EXPECT_TRUE(act::tp_is_low(30, 0.3f));
    EXPECT_FALSE(act::tp_is_low(31, 0.3f));
    // At a percentage of zero, TP of zero or less still counts as low, while 1 does not.
    EXPECT_TRUE(act::tp_is_low(-5, 0.0f));
    EXPECT_FALSE(act::tp_is_low(1, 0.0f));
}

TEST_F(StatusOrdersTest, ALevelChangeMovesTheCameraOnlyWhenAskedTo) {
    struct case_t {
        const char* what;
        // Three meanings share this field: 0 asks for no camera work, all bits set moves the
        // camera without following, and a unit's id adds the follow.
        std::uint32_t camera_unit;
        std::vector<command_kind_t> kinds;
        std::vector<double> waits;
        // Counts presentations and the follow too, which are absent from kinds; hence 6 and 7
        // nodes beside five commands.
        std::size_t nodes;
    } const cases[] = {
        {"no camera work", 0, {command_kind_t::hp_gauge}, {}, 1},
        {"camera without following",
         0xFFFFFFFFu,
         {command_kind_t::camera_stop, command_kind_t::look_at, command_kind_t::wait,
          command_kind_t::hp_gauge, command_kind_t::wait},
         {0.5, 0.75},
         6},  // the five and btSingly 81
        {"camera following the unit",
         kUnit,
         {command_kind_t::camera_stop, command_kind_t::look_at, command_kind_t::wait,
          command_kind_t::hp_gauge, command_kind_t::wait},
         {0.5, 0.75},
         7},  // and the follow
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        root = std::make_shared<driver::dummy_t>();
        ui.pushed.clear();
        act::change_lv_t order;
        order.target = kUnit;
        order.camera_unit = c.camera_unit;
        order.focus_rect = {2, 3, 3, 4};
        const driver::node_ptr last = Body(order);
        EXPECT_EQ(Kinds(), c.kinds);
        std::vector<double> waits;
        for (const pushed_t* w : Of(command_kind_t::wait)) waits.push_back(w->seconds);
        // The waits come in push order: 0.5 seconds between the look and the gauge, then 0.75
        // after it.
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(Attached().size(), c.nodes);
        // Without camera work nothing has to be waited for, so the next order may start alongside.
        // With it, the next order is held until the last wait ends.
        if (c.camera_unit == 0)
            EXPECT_EQ(last, root);
        else
            EXPECT_EQ(last, Of(command_kind_t::wait).back()->node) << "the hold after btSingly 81";
    }
}

TEST_F(StatusOrdersTest, AShapeChangeWithoutItsShowIsTheChangeAndTheFooterAlone) {
    act::modify_actor_t order;
    order.volume = {kUnit, 1, 1, 2, 2};
    order.skip_show = true;
    order.hp_after = 10.0;
    order.hp_max = 20.0;
    // With the show skipped, the change does not hold up the next order either.
    EXPECT_EQ(Body(order), root);
    EXPECT_EQ(Kinds(), (std::vector<command_kind_t>{command_kind_t::modify_actor,
                                                    command_kind_t::hp_gauge}));
    EXPECT_EQ(Attached().size(), 2u);
}

TEST_F(StatusOrdersTest, AShownShapeChangeWaitsForItsPresentation) {
    act::modify_actor_t order;
    order.volume = {kUnit, 1, 1, 2, 2};
    order.force_show = true;
    order.fast = true;
    order.footer.name = act::text_t("Rat", 3);
    Body(order);
    // btSingly 40 to 43, the sound, the waits, the change, the footer.
    EXPECT_EQ(Attached().size(), 9u);
    ASSERT_EQ(Of(command_kind_t::sound).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::sound)[0]->text, "sc112");
    // For doubles, min() is the smallest positive normal value, not a negative one. The waits
    // therefore stay in the chain as nodes and keep its order while taking practically no time.
    for (const pushed_t* w : Of(command_kind_t::wait))
        EXPECT_EQ(w->seconds, std::numeric_limits<double>::min()) << "fast: the shortest waits";
    ASSERT_EQ(Of(command_kind_t::hp_gauge).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::hp_gauge)[0]->text, "Rat");
}

TEST_F(StatusOrdersTest, AValetTurnChangeAddsNothing) {
    act::change_valet_turn_t order;
    EXPECT_EQ(Body(order), root);
    // No node at all, rather than an empty one, so this order cannot delay anything.
    EXPECT_TRUE(Attached().empty());
}

}  // namespace
