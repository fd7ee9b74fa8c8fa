// The round upkeep of valets and enemies: the nap and the wake, what a
// napping enemy still gets, the natural regeneration and losses of a
// valet, and the whole HP that come out of the drain accumulator.
#include "battle/logic/npc_upkeep.h"

#include <gtest/gtest.h>

#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/floor_objects.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;
using battle_test::OrdersOf;

constexpr std::int32_t kSleepy = 0x24000401;   // kind 84, chance 1.0
constexpr std::int32_t kHealing = 0x24000402;  // kind 92, factor 0.5
constexpr std::int32_t kValetKind = 300;
// The value has to match the id 700 record that SetUp writes, because the nap test looks the floor
// object up by it; kValetKind is tied to the id 300 record in the same way.
constexpr std::int32_t kStopRecord = 700;

class NpcUpkeepTest : public battle_test::LogicTest {
protected:
    // The records go in after the base SetUp and before a test builds a unit. The result is set to
    // -1, the value that stands for no recorded result, because enemy_round_upkeep does little
    // more than announce itself once another value is there.
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 700\nkind 3\nsize 1\n");
        // Each condition id is written twice, here and in btPassive below. The btPassive row
        // carries the kind and the amounts that the logic works with, so a new test condition
        // needs a row in both tables.
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000019\nrecord\nid 0x24000401\n"
            "record\nid 0x24000402\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000019\nkind 60\n"
            "record\nid 0x24000401\nkind 84\namount[1] 1.0\n"
            "record\nid 0x24000402\nkind 92\namount[0] 0.5\n");
        data::result_section().result = -1;
    }

    // Builds an enemy and enters it in system.units under its own id. The map and the caller then
    // share ownership, and a test needs no further registration.
    static std::shared_ptr<battle::unit::enemy_unit_t> Enemy(battle::system_t& system, int x,
                                                             int y) {
        auto enemy = std::make_shared<battle::unit::enemy_unit_t>(
            Args(system, kEnemyKind, x, y, 0x0100), battle::unit::enemy_creation_t{}, system.ritem);
        system.units[enemy->id()] = enemy;
        return enemy;
    }
    // Works like Enemy, but with the valet's own record and extension and with 0x0002 where an
    // enemy is given 0x0100.
    static std::shared_ptr<battle::unit::valet_unit_t> Valet(battle::system_t& system, int x,
                                                             int y) {
        auto valet = std::make_shared<battle::unit::valet_unit_t>(
            Args(system, kValetKind, x, y, 0x0002), battle::unit::valet_extension_t{{3, false}, 7});
        system.units[valet->id()] = valet;
        return valet;
    }
};

// The first and third cases use the same cell and differ only in the object, so the object alone
// turns the nap down. Every case builds its own floor, since a nap leaves a condition on the unit.
TEST_F(NpcUpkeepTest, AnAwakeEnemyNapsOnlyInARoomClearOfExitsAndObjects) {
    const struct {
        const char* name;
        int x, y;
        bool object;
        bool naps;
    } cases[] = {
        {"in the middle of the room", 3, 3, false, true},
        {"beside the room's exit", 8, 3, false, false},
        {"on a floor object", 3, 3, true, false},
        {"in the corridor", 10, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto enemy = Enemy(system, c.x, c.y);
        // With a chance of 1.0 the draw cannot fail, which leaves the place as the only thing that
        // decides.
        enemy->add_passive(info::conditioninf_by_id(kSleepy), 99);
        // The object lies on the enemy's own cell, not beside it.
        if (c.object)
            battle::add_lower_object(system, info::find_unitinf(kStopRecord), {c.x, c.y}, 0, 0,
                                     nullptr, false);
        act::act_list_t acts;
        EXPECT_EQ(logic::enemy_nap(*enemy, acts, nullptr), c.naps);
        // The return value and the condition must agree: a refused nap leaves no condition behind.
        EXPECT_EQ(enemy->has_passive_id(logic::kNapCondition), c.naps);
        // pushed_ outlives the loop body, so it is emptied by hand, and the battle is released so
        // that the next case starts on a fresh one.
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(NpcUpkeepTest, ANappingEnemyNextToNobodyOnlyAnnouncesItsUpkeep) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto enemy = Enemy(system, 3, 3);
    enemy->add_passive(info::conditioninf_by_id(kSleepy), 99);
    // The nap is put on directly instead of through enemy_nap, so the test does not depend on the
    // rules about where an enemy may fall asleep.
    enemy->add_passive(info::conditioninf_by_id(logic::kNapCondition), logic::kNapDuration);
    AddPlayer(system, kPlayerKind, 6, 5);  // two cells away
    act::act_list_t acts;
    logic::enemy_round_upkeep(*enemy, acts, nullptr, 1);
    ASSERT_EQ(acts.size(), 1u);
    const auto* start = As<act::on_enemy_t>(acts, 0);
    ASSERT_NE(start, nullptr);
    // Without a partner the announcement names the enemy in unit; with one, as in the next test,
    // unit is 0 and both ids stand in units.
    EXPECT_EQ(start->unit, enemy->id());
    EXPECT_TRUE(enemy->has_passive_id(logic::kNapCondition));
    // The mark is set for a sleeping enemy too, so napping does not hold back the end of its
    // upkeep.
    EXPECT_TRUE(battle::unit_ai_get(*enemy).turn_end_mark);
}

TEST_F(NpcUpkeepTest, AnAdjacentPlayerWakesTheEnemyWhichThenRunsItsUpkeep) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto enemy = Enemy(system, 3, 3);
    enemy->add_passive(info::conditioninf_by_id(kSleepy), 99);
    enemy->add_passive(info::conditioninf_by_id(logic::kNapCondition), logic::kNapDuration);
    // The cell (4, 4) touches (3, 3) only at a corner, so a diagonal neighbour is enough to wake
    // the enemy.
    const auto player = AddPlayer(system, kPlayerKind, 4, 4);
    // Stands for an outcome drawn in an earlier round; the upkeep has to empty the map, or the old
    // draw would be used again.
    battle::unit_ai_get(*enemy).round_outcomes[0x10000302] = true;
    act::act_list_t acts;
    logic::enemy_round_upkeep(*enemy, acts, player.get(), 1);
    // The condition is still gone when the upkeep ends, although the enemy keeps kSleepy with its
    // chance of 1.0.
    EXPECT_FALSE(enemy->has_passive_id(logic::kNapCondition));
    EXPECT_TRUE(battle::unit_ai_get(*enemy).round_outcomes.empty()) << "a new round draws anew";
    // Only a lower bound, because the upkeep of an enemy that is awake may add orders after the
    // announcement.
    ASSERT_GE(acts.size(), 1u);
    const auto* start = As<act::on_enemy_t>(acts, 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->unit, 0u) << "with a partner: no subject";
    EXPECT_EQ(start->units, (std::vector<vessik::gameid::UNIT_ID>{enemy->id(), player->id()}));
}

TEST_F(NpcUpkeepTest, NothingButTheAnnouncementOnceTheResultIsRecorded) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto enemy = Enemy(system, 3, 3);
    data::result_section().result = 2;
    act::act_list_t acts;
    logic::enemy_round_upkeep(*enemy, acts, nullptr, 1);
    EXPECT_EQ(acts.size(), 1u);
    // The mark stays unset, which shows that the upkeep stopped before its end and did not merely
    // produce no orders.
    EXPECT_FALSE(battle::unit_ai_get(*enemy).turn_end_mark);
    data::result_section().result = -1;
}

// Ten thousand units of the accumulator are one HP. From -52500 five whole HP come out and -2500
// stays; on a capped floor the loss is then reported as 1, yet all five have left the accumulator.
// The cap touches losses only, so 30000 still gives 3.
TEST_F(NpcUpkeepTest, WholeHpComeOutOfTheAccumulatorCappedOnFloorsThatSaySo) {
    const struct {
        const char* name;
        std::int32_t accumulator;
        bool capped;
        bool with_amounts;
        std::int32_t total;
        std::vector<std::int32_t> amounts;
        std::int32_t cause;
        std::int32_t left;
    } cases[] = {
        {"a loss of 5", -50000, false, false, -5, {}, 4, 0},
        {"a loss of 5 on a capped floor", -50000, true, false, -1, {}, 4, 0},
        {"a listed loss of 5 on a capped floor", -52500, true, true, -1, {-1}, 4, -2500},
        {"a loss of 1 stays 1", -10000, true, true, -1, {-1}, 4, 0},
        {"a gain names no cause", 30000, true, true, 3, {}, -1, 0},
        {"less than one whole", 9999, false, true, 0, {}, -1, 9999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        // Every reveal flag is set, as the easy difficulty sets them: they
        // are no attributes and cap nothing.
        system.floor_state.words[1] = 0x7F;
        system.floor_state.refresh_flags();
        SetFloorAttributes(system, c.capped ? logic::kCappedLossFloor : 0);
        const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 2);
        unit->set_general(c.accumulator);
        logic::hp_change_t record;
        // The call returns true just when at least one whole HP came out; 9999 gives false and
        // stays untouched for the next upkeep.
        EXPECT_EQ(logic::take_natural_change(*unit, record, c.with_amounts), c.total != 0);
        EXPECT_EQ(record.total, c.total);
        EXPECT_EQ(record.amounts, c.amounts);
        EXPECT_EQ(record.first_damage_cause, c.cause);
        EXPECT_EQ(unit->general(), c.left);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(NpcUpkeepTest, RegenerationGrowsWithTheMaximumAndTheKind92Factors) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 2);
    unit->unit_level = 1;
    // x = 0.5 x (200 - 1.0 x 1) = 99.5; x 100 HP = 9950.
    const struct {
        std::int32_t before;
        bool healing;
        std::int32_t after;
    } cases[] = {
        {0, false, 9950},
        {50, false, 10000},
        {-400, false, 9950},  // the opposite sign is dropped first
        {0, true, 14925},     // factor 1.5
    };
    for (const auto& c : cases) {
        unit->set_general(c.before);
        if (c.healing) unit->add_passive(info::conditioninf_by_id(kHealing), 9);
        // Only adds to the accumulator: 50 + 9950 stays there as 10000 although that is a whole
        // HP, which take_natural_change would take out.
        logic::accrue_regeneration(*unit, 100.0);
        EXPECT_EQ(unit->general(), c.after) << c.before << (c.healing ? " healing" : "");
    }
}

// The first upkeep finds the turn-end mark unset, sets it and regenerates nothing; the second
// finds it set and regenerates.
TEST_F(NpcUpkeepTest, AValetRegeneratesFromItsSecondUpkeepAfterAReset) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto valet = Valet(system, 3, 3);
    valet->set_hp_value(15.0);
    ASSERT_GE(valet->hp(), 1.0);
    // The player's TP is not kept in the system object passed around here, so it is set instead of
    // relying on what an earlier test left.
    battle::unit::set_player_tp(5);
    act::act_list_t acts;
    logic::valet_round_upkeep(*valet, acts, nullptr, 1, true);
    EXPECT_EQ(valet->general(), 0) << "the turn-end mark was not set yet";
    EXPECT_TRUE(battle::unit_ai_get(*valet).turn_end_mark);
    logic::valet_round_upkeep(*valet, acts, nullptr, 1, true);
    EXPECT_GT(valet->general(), 0);
}

}  // namespace
