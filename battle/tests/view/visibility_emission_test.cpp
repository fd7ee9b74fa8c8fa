// Computer units hiding from the player and showing again: the reach of
// four cells, the deferred first turn, the turn after the last nearness,
// the orders and the pending actions they fix, and a companion's value.
#include "battle/view/visibility_emission.h"

#include <gtest/gtest.h>

#include <utility>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/driver/battle_main.h"
#include "battle/tests/view_test_support.h"
#include "battle/units/valet_unit.h"
#include "core/driver.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
using battle::unit::visibility_change_t;
using battle_test::OrdersOf;

// SetUp gives each test a sight radius of 2, even one that places no player. Two kinds of call are
// tested apart: visibility_change decides whether a unit turns hidden or shown, while the emit
// functions put such a change into orders, so an emission test can run without a player or a
// distance.
class VisibilityTest : public battle_test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        SetSight(2);
    }
    // Without tracked, visibility_change answers none even on the player's own cell and with the
    // forced argument, as the end of the first test checks.
    std::shared_ptr<battle::unit::enemy_unit_t> Tracked(battle::system_t& system, int x, int y) {
        auto enemy = Enemy(system, x, y);
        enemy->tracked = true;
        return enemy;
    }
    // Each call gives a new bare action, so a test can tell which pending actions an emission
    // reached by the marks left on their users.
    static std::shared_ptr<act::action_t> Action() {
        return std::make_shared<act::action_t>(nullptr, info::skillinf_t{}, 0, 0, act::user_t{},
                                               false);
    }
};

TEST_F(VisibilityTest, AnEnemyHidesWithinFourCellsOfThePlayer) {
    battle::system_t& system = ViewFloor();
    Player(system, 2, 2);
    // The player stands at x 2 in the same row, so the distance is x - 2: 6 gives 4, the last that
    // hides, and 7 gives 5, the first that does not.
    const std::pair<int, visibility_change_t> cases[] = {
        {2, visibility_change_t::hidden},  // the same cell
        {6, visibility_change_t::hidden},  // four cells away
        {7, visibility_change_t::none},    // five
    };
    for (const auto& [x, expected] : cases) {
        const auto enemy = Tracked(system, x, 2);
        EXPECT_EQ(enemy->visibility_change(false), expected) << "x " << x;
    }
    // Untracked units never change.
    EXPECT_EQ(Enemy(system, 2, 2)->visibility_change(true), visibility_change_t::none);
}

TEST_F(VisibilityTest, TheFirstTurnWaitsForABusyDriverUnlessRechecked) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    // The battle main has to exist first: driver is a weak pointer, and the line that locks it
    // uses the result with no null check. Nothing in the test releases the kept window, so the
    // driver is still busy at the last call.
    battle::make_battle_main(system);
    auto busy = std::make_shared<int>(0);
    system.driver.lock()->keep_window(busy);

    const auto enemy = Tracked(system, 3, 2);
    // One cell from the player the unit is within reach, but its first change under a busy driver
    // is put off: the answer is none and its id goes into view.deferred.
    EXPECT_EQ(enemy->visibility_change(false), visibility_change_t::none);
    EXPECT_EQ(system.view.deferred.count(enemy->id()), 1u);
    EXPECT_EQ(enemy->visibility_change(true), visibility_change_t::shown) << "forced";

    // The recheck mark gets one call past the busy driver. That call uses the mark up, empties
    // view.deferred and gives the answer that a distance of 1 calls for.
    enemy->recheck = true;
    EXPECT_EQ(enemy->visibility_change(false), visibility_change_t::hidden);
    EXPECT_FALSE(enemy->recheck);
    EXPECT_TRUE(system.view.deferred.empty());
}

TEST_F(VisibilityTest, AUnitShowsAgainAWholeTurnAfterItWasLastNear) {
    battle::system_t& system = ViewFloor();
    Player(system, 2, 2);
    const auto enemy = Tracked(system, 3, 2);
    // The counter is set before the first call because that is the turn on which the unit is last
    // near. Counting from 5, 6 is still too early and 7 is the first value that shows it.
    system.turn.second_counter = 5;
    EXPECT_EQ(enemy->visibility_change(false), visibility_change_t::hidden);
    // Ten cells from the player is well past the reach of four, so from here only the turn counter
    // holds the change back.
    Place(*enemy, 12, 2);
    system.turn.second_counter = 6;
    EXPECT_EQ(enemy->visibility_change(false), visibility_change_t::none);
    system.turn.second_counter = 7;
    EXPECT_EQ(enemy->visibility_change(false), visibility_change_t::shown);
}

TEST_F(VisibilityTest, HidingTwiceWithOneValueEmitsOnceButFixesEveryPendingAction) {
    battle::system_t& system = ViewFloor();
    const auto enemy = Tracked(system, 3, 2);
    act::act_list_t acts{Action()};
    logic::emit_hide(acts, *enemy, nullptr);
    ASSERT_TRUE(enemy->hide_token);
    EXPECT_TRUE(enemy->controller_flag());
    auto hides = OrdersOf<act::hide_t>(acts);
    ASSERT_EQ(hides.size(), 1u);
    // The order holds the token weakly, so it does not keep the token alive once the unit and
    // other owners drop it.
    EXPECT_EQ(hides[0]->watched.lock(), enemy->hide_token);
    EXPECT_EQ(hides[0]->opacity, 0.0);
    EXPECT_EQ(hides[0]->fade_arg, 2);
    EXPECT_EQ(static_cast<const act::toppable_t&>(*hides[0]).unit, enemy->id());
    EXPECT_TRUE(hides[0]->wait_for_actors);

    // This action joins the list after the first hide, so only the second call can have fixed it.
    // That call must go through the pending actions even though it adds no order.
    const auto later = Action();
    acts.push_back(later);
    logic::emit_hide(acts, *enemy, nullptr);
    EXPECT_EQ(OrdersOf<act::hide_t>(acts).size(), 1u);
    for (const auto* action : OrdersOf<act::action_t>(acts)) {
        EXPECT_TRUE(action->user.flag_a) << "fixed";
        EXPECT_TRUE(action->user.concealed) << "as hidden";
    }
}

TEST_F(VisibilityTest, AShowWithoutATokenAppendsNothingButClearsAndFixes) {
    battle::system_t& system = ViewFloor();
    const auto enemy = Tracked(system, 3, 2);
    // The mark is set by hand with no token, so there is no hide order to undo, but the mark and
    // the pending action must still be put right.
    battle::unit_ai_get(*enemy).hidden = true;
    act::act_list_t acts{Action()};
    logic::emit_show(acts, *enemy, true, nullptr);
    EXPECT_EQ(acts.size(), 1u);
    EXPECT_FALSE(enemy->controller_flag());
    const auto* action = OrdersOf<act::action_t>(acts).at(0);
    EXPECT_TRUE(action->user.flag_a);
    EXPECT_FALSE(action->user.concealed);

    // With a token, the full form: show, waited discard, then the discard.
    enemy->hide_token = std::make_shared<std::int32_t>(0);
    // The weak copy can still name the token after emit_show has cleared the unit's pointer,
    // without being an owner itself.
    const std::weak_ptr<std::int32_t> token = enemy->hide_token;
    logic::emit_show(acts, *enemy, true, nullptr);
    // The first action plus three new orders make 4, so the show sits at index 1.
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_NE(dynamic_cast<const act::show_t*>(acts[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::waited_discard_t*>(acts[2].get()), nullptr);
    const auto* discard = dynamic_cast<const act::discard_t*>(acts[3].get());
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->objects.at(0), token.lock());
    EXPECT_FALSE(enemy->hide_token);
    EXPECT_EQ(enemy->visibility_value, 1.0);
}

TEST_F(VisibilityTest, ABatchedShowFadesInAtTimingThreeAndReleasesTheTokens) {
    battle::system_t& system = ViewFloor();
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "short");
        const auto enemy = Tracked(system, 3, 2);
        battle::unit_ai_get(*enemy).hidden = true;
        enemy->hide_token = std::make_shared<std::int32_t>(0);
        const std::shared_ptr<void> hide_token = enemy->hide_token;
        const auto action = Action();
        logic::emit_show_batched(*action, *enemy, full);

        // The full form holds the fade-in, a discard for the fade-in's token and the release of
        // the hide token; the short form holds the release alone. The timing is a template
        // argument, so a suborder with another timing fails its cast below.
        ASSERT_EQ(action->suborders.size(), full ? 3u : 1u);
        if (full) {
            const auto* shows = dynamic_cast<const act::shows_so<3>*>(action->suborders[0].get());
            ASSERT_NE(shows, nullptr);
            ASSERT_EQ(shows->entries.size(), 1u);
            EXPECT_EQ(shows->entries[0].first, enemy->id());
            EXPECT_TRUE(shows->fade_opt_a);
            EXPECT_FALSE(shows->fade_opt_b);
            EXPECT_EQ(shows->fade_arg, 1);
            const auto* keep =
                dynamic_cast<const act::discard_object_t<6>*>(action->suborders[1].get());
            ASSERT_NE(keep, nullptr);
            EXPECT_EQ(shows->entries[0].second.lock(), keep->object)
                << "the fade-in watches the token the later release holds";
        }
        // Taking the last suborder serves both forms: index 2 in the full one, index 0 in the
        // short one.
        const auto* release =
            dynamic_cast<const act::discard_object_t<3>*>(action->suborders.back().get());
        ASSERT_NE(release, nullptr);
        EXPECT_EQ(release->object, hide_token);
        EXPECT_FALSE(enemy->hide_token);
        EXPECT_EQ(enemy->visibility_value, 1.0);
        EXPECT_FALSE(enemy->controller_flag());
    }
}

TEST_F(VisibilityTest, ACompanionHidesToItsLargestFadeValue) {
    battle::system_t& system = ViewFloor();
    Player(system, 2, 2);
    vessik::data::sections().dvalet.change()[kEnemyKind] = vessik::data::valet_record_t{};
    // Without fade passives the value is 0.0, as for an enemy. With amounts 0.3 and 0.5 it is the
    // larger, 0.5, and not their sum.
    const std::pair<std::vector<std::int32_t>, double> cases[] = {
        {{}, 0.0},
        {{kFadeLow, kFadeHigh}, 0.5},
    };
    for (const auto& [passives, expected] : cases) {
        auto valet = std::make_shared<battle::unit::valet_unit_t>(
            Args(system, kEnemyKind, 3, 3, 0x0002),
            battle::unit::valet_extension_t{{1, false}, 10});
        for (const std::int32_t id : passives)
            ASSERT_TRUE(valet->add_passive(info::conditioninf_by_id(id), 99).exists);
        valet->tracked = true;
        EXPECT_EQ(valet->npc_value(), expected) << passives.size() << " passives";
        act::act_list_t acts;
        logic::emit_hide(acts, *valet, nullptr);
        ASSERT_EQ(OrdersOf<act::hide_t>(acts).size(), 1u);
        EXPECT_EQ(OrdersOf<act::hide_t>(acts)[0]->opacity, expected);
    }
}

TEST_F(VisibilityTest, ACompanionHidesFromTheUnitItMetLast) {
    battle::system_t& system = ViewFloor();
    Player(system, 2, 2);
    vessik::data::sections().dvalet.change()[kEnemyKind] = vessik::data::valet_record_t{};
    auto valet = std::make_shared<battle::unit::valet_unit_t>(
        Args(system, kEnemyKind, 2, 3, 0x0002), battle::unit::valet_extension_t{{1, false}, 10});
    // Making the valet directly does not enter it among the floor's units, a step the Enemy helper
    // does itself.
    system.units[valet->id()] = valet;
    valet->tracked = true;
    EXPECT_EQ(valet->visibility_change(false), visibility_change_t::none) << "only the party near";
    // The enemy is 3 cells across and 1 down from the valet, within reach. It is not tracked, so
    // an opponent need not be tracked to count.
    const auto enemy = Enemy(system, 5, 4);
    EXPECT_EQ(valet->visibility_change(false), visibility_change_t::hidden);
    EXPECT_EQ(valet->remembered_opponent.lock(), enemy);
}

}  // namespace
