// The presentation builders: the place and stamp a skill's presentation
// action takes when built, the living units it lists, the removal of the
// floor's traps, and the defeat of every enemy at once.
#include "battle/acts/presentation_builders.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

constexpr std::int32_t kTrap = 400;
constexpr std::int32_t kStop = 401;
constexpr std::int32_t kListingSkill = 0x10000200;  // byte 0x51 bit 4

class PresentationBuildersTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Records 400 and 401 differ in their kind, 4 against 2, and that is what parts a trap
        // from the floor object that has to stay. The other two records serve the units.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 400\nkind 4\nsize 1\n"
            "record\nid 401\nkind 2\nsize 1\n");
        WriteRecords("table btSkill\nrecord\nid 0x10000200\nflag_bytes[5] 0x10\n");
    }
    // Puts a floor object on row 1 at x and returns its id. The unit record is looked up by id, so
    // SetUp must have written it first.
    static std::uint32_t AddLower(battle::system_t& system, std::int32_t kind, int x) {
        auto object = std::make_shared<unit::lower_t>(
            unit::object_args_t{&system,
                                unit::next_object_id(system.serial_counter),
                                info::find_unitinf(kind),
                                nullptr,
                                {x, 1}});
        system.lowers.add(object);
        return object->id();
    }
    // Puts an enemy on row 2 at x and enters it in the system's units under its own id. The flags
    // decide whether it counts as a boss or an ordinary enemy.
    static std::shared_ptr<unit::enemy_unit_t> AddEnemy(battle::system_t& system, int x,
                                                        std::uint32_t flags) {
        auto enemy =
            std::make_shared<unit::enemy_unit_t>(Args(system, kEnemyKind, x, 2, flags),
                                                 unit::enemy_creation_t{true, 1, {}}, system.ritem);
        system.units[enemy->id()] = enemy;
        return enemy;
    }
    static std::vector<std::uint32_t> LowerIds(const battle::system_t& system) {
        std::vector<std::uint32_t> ids;
        for (const auto& [cell, object] : system.lowers) ids.push_back(object->id());
        return ids;
    }
};

TEST_F(PresentationBuildersTest, AnActionWithoutAnActivePlayerFocusesOnNothing) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, unit::kOrdinaryEnemyFlag, 2, 2);
    // Built before the player is added, because the focus is taken in the constructor. Unit 0 and
    // a rectangle of four INT_MIN values stand for no focus.
    const act::action_t action(&system, {}, 0, 0, act::user_t(*user, false, false), false);
    EXPECT_EQ(action.default_focus_unit, 0u);
    EXPECT_EQ(action.default_focus_rect, (act::rect_t{INT_MIN, INT_MIN, INT_MIN, INT_MIN}));

    const auto player = AddPlayer(system, kPlayerKind, 4, 3);
    const logic::player_place_t place = logic::active_player_place(system);
    EXPECT_EQ(place.id, player->id());
    // The far corner lies one past the cell: a player on (4, 3) covers 4 to 5 across and 3 to 4
    // down.
    EXPECT_EQ(place.area, (act::rect_t{4, 3, 5, 4}));
}

TEST_F(PresentationBuildersTest, ActionsShareTheStampUntilTheCounterMoves) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0, 2, 2);
    const act::user_t view(*user, false, false);
    const act::action_t first(&system, {}, 0, 0, view, false);
    const act::action_t second(&system, {}, 0, 0, view, false);
    battle::advance_log_sequence();
    const act::action_t third(&system, {}, 0, 0, view, false);
    // Stamps are compared with each other and not with a fixed number, since the counter belongs
    // to no system and other tests may have moved it.
    EXPECT_EQ(first.log_serial, second.log_serial);
    EXPECT_EQ(third.log_serial, first.log_serial + 1);
}

TEST_F(PresentationBuildersTest, ASkillThatAsksListsTheLivingUnits) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0, 2, 2);
    // The unit is entered by hand before either action is built; the list of living units is
    // filled during construction.
    system.listeners.entries[{1, false}] = user;
    const act::user_t view(*user, false, false);
    const act::action_t plain(&system, {}, 0, 0, view, false);
    const act::action_t listing(&system, info::skillinf_by_id(kListingSkill), 0, 0, view, false);
    // The unit is there for this action too. Its empty skill does not carry the flag, so the list
    // stays empty.
    EXPECT_TRUE(plain.living_units.empty());
    EXPECT_EQ(listing.living_units, std::vector<std::uint32_t>{user->id()});
}

TEST_F(PresentationBuildersTest, TrapsLeaveInListOrderAndTheCounterSkipsZero) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Traps and stops alternate, so the removal has to take entries from between others without
    // skipping one or disturbing the order of the rest.
    const std::uint32_t stop_a = AddLower(system, kStop, 1);
    const std::uint32_t trap_a = AddLower(system, kTrap, 2);
    const std::uint32_t stop_b = AddLower(system, kStop, 3);
    const std::uint32_t trap_b = AddLower(system, kTrap, 4);
    // The highest value makes the next step wrap to 0, which is passed over for 1. Ending at 1
    // after two traps also shows that the counter moves once for the whole removal; a step for
    // each trap would end at 2.
    system.lowers.set_change_counter_for_testing(0xFFFFFFFFu);

    act::act_list_t acts;
    logic::remove_floor_traps_acts(system, acts);
    EXPECT_EQ(LowerIds(system), (std::vector<std::uint32_t>{stop_a, stop_b}));
    EXPECT_EQ(system.lowers.change_counter(), 1u);
    ASSERT_EQ(acts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Each removal is an order at time 0.0 tied to no unit, in the order the traps had in the
        // list.
        const auto* gone = dynamic_cast<const act::del_unit_actor_t*>(acts[i].get());
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->target, i == 0 ? trap_a : trap_b);
        EXPECT_EQ(gone->time, 0.0);
        EXPECT_EQ(gone->unit, 0u);
    }

    // Nothing left to remove: no order and the counter stays.
    EXPECT_TRUE(logic::remove_floor_traps(system).empty());
    EXPECT_EQ(system.lowers.change_counter(), 1u);
}

TEST_F(PresentationBuildersTest, OrdinaryEnemiesFallBeforeTheBossAndOthersStay) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    // The boss is created before the others, so its place at the end of the expected list cannot
    // come from the order of creation.
    const auto boss = AddEnemy(system, 2, unit::kBossFlag);
    const auto first = AddEnemy(system, 3, unit::kOrdinaryEnemyFlag);
    const auto second = AddEnemy(system, 4, unit::kOrdinaryEnemyFlag);
    // The companion has the same unit kind as the enemies, so its staying shows that the kind
    // alone does not decide who falls.
    const auto companion = AddCompanion(system, kEnemyKind, 5, 1, 1);
    const std::uint32_t trap = AddLower(system, kTrap, 6);

    const act::act_list_t acts = logic::defeat_all_enemies(system);
    std::vector<std::uint32_t> removed_actors, animated;
    for (const auto& order : acts) {
        // Just these two kinds of order are collected. Others may be in the list and are passed
        // over.
        if (const auto* gone = dynamic_cast<const act::del_unit_actor_t*>(order.get()))
            removed_actors.push_back(gone->target);
        if (const auto* anime = dynamic_cast<const act::dead_anime_t*>(order.get())) {
            animated.push_back(anime->target);
            EXPECT_EQ(anime->unit, 0u);
            EXPECT_FALSE(anime->chain_by_unit);
            EXPECT_FALSE(anime->wait_for_actors);
            EXPECT_EQ(anime->delay, 0.0);
        }
    }
    // Calling front() on an empty list is undefined, so the test stops here if there are no
    // orders.
    ASSERT_FALSE(acts.empty());
    EXPECT_NE(dynamic_cast<const act::del_unit_actor_t*>(acts.front().get()), nullptr)
        << "the traps go first";
    // The trap is the only target of an actor removal; the enemies get a death animation instead.
    EXPECT_EQ(removed_actors, std::vector<std::uint32_t>{trap});
    EXPECT_EQ(animated, (std::vector<std::uint32_t>{first->id(), second->id(), boss->id()}));
    // The fallen enemies have left the system's units by the time the call returns, before any of
    // the orders is played.
    std::vector<std::uint32_t> left;
    for (const auto& [id, object] : system.units) left.push_back(id);
    EXPECT_EQ(left, (std::vector<std::uint32_t>{player->id(), companion->id()}));
}

}  // namespace
