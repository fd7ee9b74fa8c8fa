// Defeat rewards: the experience formula, its shares, companions away from
// the floor, the level cap, and an enemy's stock.
#include "battle/logic/logic_rewards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using battle_test::kWideRoom;

// Writes each report as a line of text.
class recording_callbacks_t final : public logic::reward_callbacks_i {
public:
    // The receiver is written by its record id, not its unit id, so a player built from record 10
    // shows up as "exp 10 <amount>" whatever id the floor gave it.
    void exp_gained(const battle::unit::unit_t& receiver, const battle::unit::unit_t&,
                    std::int32_t amount) override {
        reports.push_back("exp " + std::to_string(receiver.base_record().id()) + " " +
                          std::to_string(amount));
    }
    void youkon_gained(std::int32_t companion, const battle::unit::unit_t&,
                       std::int32_t amount) override {
        reports.push_back("youkon " + std::to_string(companion) + " " + std::to_string(amount));
    }
    void stock_gained(const battle::unit::unit_t&, std::int32_t amount) override {
        reports.push_back("stock " + std::to_string(amount));
    }
    void level_changed(const battle::unit::unit_t& unit, const battle::unit::unit_t&,
                       const logic::level_result_t& result, std::int32_t, bool first) override {
        // " first" is added only when the flag is set, so the expected strings pin the flag
        // together with the change.
        reports.push_back("level " + std::to_string(unit.base_record().id()) + " " +
                          std::to_string(result.change) + (first ? " first" : ""));
    }
    void item_dropped(const battle::unit::unit_t&, const battle::added_item_t& item) override {
        reports.push_back("drop " + std::to_string(item.object->item.id));
    }
    // Lines stay in call order and pile up until a test clears them. A comparison with the whole
    // vector therefore also proves that no further callback came.
    std::vector<std::string> reports;
};

class LogicRewardsTest : public battle_test::LogicTest {
protected:
    // The base set-up runs first, then the tables, and SetConfig last, because it ends by dropping
    // the logic configuration held so far.
    void SetUp() override {
        LogicTest::SetUp();
        // Level thresholds: the band of floors up to 5 starts at 5. The
        // experience rate is 1.
        WriteRecords(
            "table btDifficulty\nrecord\nid 0\nlevel_threshold[0] 5\nlevel_offset[0] 2\n"
            "boss_level_threshold[0] 4\nmultiplier[3] 1\n");
        // The current difficulty is reset after its row is written, so that the tests work with
        // this row and not with one chosen earlier.
        info::reset_current_difficulty();
        // Rows count from 0. defeat_exp is the part a defeat adds for the level difference n: 200
        // at n = 2, 300 from n = 3 on, since row 3 is the last. exp holds the totals for
        // levelling, so 150 lies between row 2 (100) and row 3 (1000).
        WriteRecords(
            "table btLevel\nrecord\ndefeat_exp 0\nexp 0\nrecord\ndefeat_exp 100\nexp 0\n"
            "record\ndefeat_exp 200\nexp 100\nrecord\ndefeat_exp 300\nexp 1000\n");
        // Floor 1001 is the plain one. The serials of 1002 and 1003 make them ranked dungeons,
        // whose experience is scaled by configuration values 164 and 165.
        WriteRecords(
            "table btFloor\nrecord\nid 1001\nserial 0x25000001\nrecord\nid 1002\n"
            "serial 0x25100008\nrecord\nid 1003\nserial 0x2510000a\n");
        // Records 300 to 303 differ only in what the formula reads: a base of 10, a negative base,
        // two halvings and a base that is not a number. Record 10 is the player, and 400 is the
        // companion that the share test keeps off the floor.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nexp 10\n"
            "record\nid 301\nkind 1\nsize 1\nexp -10\n"
            "record\nid 302\nkind 1\nsize 1\nexp 10\nexp_halvings 2\n"
            "record\nid 303\nkind 1\nsize 1\nexp nan\n"
            "record\nid 400\nkind 1\nsize 1\n");
        SetConfig({});
    }
    // The configuration with the shipped defaults, changed by `values`.
    void SetConfig(std::map<std::uint32_t, std::string> values) {
        std::map<std::uint32_t, std::string> all = {
            {6, data_test::Int(99)},       {7, data_test::Int(99)},
            {9, data_test::Int(99999999)}, {21, data_test::Double(0.5)},
            {22, data_test::Double(0.5)},  {23, data_test::Double(0.5)},
            {24, data_test::Double(0.5)},  {25, data_test::Double(1.0)},
            {164, data_test::Double(1.0)}, {165, data_test::Double(1.0)},
            {195, data_test::Int(1)},
        };
        // Entries of the argument replace defaults with the same id and add new ones, so a test
        // names only the values it changes.
        for (auto& [id, value] : values) all[id] = std::move(value);
        Config(all);
        // The logic's configuration is released after each change, since values read before it
        // would otherwise outlast it.
        logic::release_logic_config();
    }
};

TEST_F(LogicRewardsTest, DefeatExperienceFollowsTheLevelDifferenceFormula) {
    // With threshold 5 and base B = 10, n is the level less 5. From n = 2 the result is ceil(0.4 *
    // n + B + row), where n past the table uses the last row: level 10 gives n = 5 and 2 + 10 +
    // 300 = 312. At n = 1 or less it is |B| + 1 = 11. The negative base ends at 1 although n = 3
    // would add 300.
    const struct {
        const char* name;
        std::int32_t floor;
        std::int32_t kind;
        std::int32_t level;
        std::uint32_t flags;
        double expected;
    } cases[] = {
        {"n = 1: |B| + 1", 1001, 300, 6, 0x0100, 11.0},
        {"n below 1", 1001, 300, 2, 0x0100, 11.0},
        {"negative base is at least 1", 1001, 301, 8, 0x0100, 1.0},
        {"n = 2: row 2", 1001, 300, 7, 0x0100, 211.0},          // ceil(0.8 + 10 + 200)
        {"n = 5: the last row", 1001, 300, 10, 0x0100, 312.0},  // ceil(2 + 10 + 300)
        {"two halvings", 1001, 302, 7, 0x0100, 52.0},           // 211 / 4, floored
        {"NaN counts 0", 1001, 303, 6, 0x0100, 1.0},
        {"the boss band", 1001, 300, 7, 0x0200, 312.0},  // n = 7 - 4: ceil(1.2 + 10 + 300)
        {"ranked dungeon 1", 1002, 300, 6, 0x0100, 22.0},
        {"ranked dungeon 3", 1003, 300, 6, 0x0100, 33.0},
    };
    // Two different rates tell the ranked dungeons apart: the same 11 becomes 22 on floor 1002 and
    // 33 on floor 1003. Floor 1001 shows neither rate.
    SetConfig({{164, data_test::Double(2.0)}, {165, data_test::Double(3.0)}});
    for (const auto& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, c.floor, 3);
        const auto enemy = Npc(system, c.kind, c.flags, 2, 2);
        // The level is set by hand after creation, because it alone decides n here: level 6 gives
        // 1 and level 7 gives 2.
        enemy->unit_level = c.level;
        EXPECT_DOUBLE_EQ(logic::defeat_exp(system, *enemy), c.expected) << c.name;
        // Each case needs a floor of its own, so the fixture's list is emptied and the floor
        // released before the next one is made.
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(LogicRewardsTest, AMissingLevelRowCountsZeroAndANoExperienceFloorGivesNothing) {
    // A table without rows takes the place of the four written in SetUp. Unloading the master
    // tables makes the next lookup read it.
    WriteRecords("table btLevel\n");
    info::unload_master_tables();
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto enemy = Npc(system, 300, 0x0100, 2, 2);
    enemy->unit_level = 8;
    EXPECT_DOUBLE_EQ(logic::defeat_exp(system, *enemy), 12.0);  // ceil(1.2 + 10 + 0)
    pushed_.clear();
    battle::_BTL_Release();

    // Flag 0x40 of the difficulty withholds experience altogether: the result is 0, not the
    // minimum of 1 that a negative base still earns.
    WriteRecords("table btDifficulty\nrecord\nid 0\nflags 0x40\n");
    info::unload_master_tables();
    info::reset_current_difficulty();
    battle::system_t& withheld = FloorAt(kWideRoom, 1001, 3);
    const auto other = Npc(withheld, 300, 0x0100, 2, 2);
    other->unit_level = 8;
    EXPECT_DOUBLE_EQ(logic::defeat_exp(withheld, *other), 0.0);
}

TEST_F(LogicRewardsTest, SharesGiveAtLeastOneAndAnAbsentCompanionStaysWithinItsCap) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 2, 2);
    // Only the save knows these companions; neither is placed on the floor. The third value is the
    // experience, 40 here, and the last one decides whether the companion takes part: 0 does, 1
    // does not.
    data::dvalet_section()[400] = {1, 1, 40, {}, 0};
    data::dvalet_section()[401] = {1, 1, 5, {}, 1};  // skipped
    data::sections().bexp.change()[400] = 10;
    recording_callbacks_t callbacks;

    // Half of 0.2 is 0.1, which is raised to 1 for the player and for the companion, 40 to 41. The
    // companion's gain brings no report, so the player's line stands alone.
    logic::grant_defeat_exp(system, *enemy, player.get(), 0.2, callbacks);
    EXPECT_EQ(callbacks.reports, (std::vector<std::string>{"exp 10 1"}));
    EXPECT_EQ(data::dvalet_section()[400].experience, 41) << "a positive share is at least 1";

    callbacks.reports.clear();
    logic::grant_defeat_exp(system, *enemy, player.get(), 100.0, callbacks);
    // Share 50, cap 50, bonus 10: the companion rises to 10 + 50, not 41 + 50.
    EXPECT_EQ(data::dvalet_section()[400].experience, 60);
    EXPECT_EQ(data::dvalet_section()[401].experience, 5);
    // The list must hold something before its first entry is read. Only that entry is compared, so
    // lines that may follow the player's share are left open.
    ASSERT_FALSE(callbacks.reports.empty());
    EXPECT_EQ(callbacks.reports[0], "exp 10 50");
}

TEST_F(LogicRewardsTest, APlayerAtTheCapGetsTheLineButNoLevelChange) {
    const struct {
        std::int32_t cap;
        std::vector<std::string> reports;
    } cases[] = {
        {1, {"exp 10 150"}},
        {99, {"exp 10 150", "level 10 2 first"}},
    };
    for (const auto& c : cases) {
        // Value 6 is the player's level cap. It has to be in place before the grant, which reads
        // it to decide about the level change.
        SetConfig({{6, data_test::Int(c.cap)}});
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Npc(system, 300, 0x0200, 2, 2);  // a boss: the whole amount
        recording_callbacks_t callbacks;
        // The boss flag 0x0200 spares the amount its halving, so 150 is reported in full. That
        // passes the 100 of level row 2, and only the cap of 1 holds the level back.
        logic::grant_defeat_exp(system, *enemy, player.get(), 150.0, callbacks);
        EXPECT_EQ(callbacks.reports, c.reports) << c.cap;
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(LogicRewardsTest, TheStockIsTakenUpToTheCeilingOfVariableThree) {
    // Value 9 is the ceiling: from 90 only 10 of the 30 fit, at 100 none do, and a negative -5
    // counts as 0, so the whole 30 is taken and the variable ends at 30 rather than 25.
    SetConfig({{9, data_test::Int(100)}});
    const struct {
        std::int32_t current;
        std::vector<std::string> reports;
        std::int32_t after;
    } cases[] = {
        {90, {"stock 10"}, 100},
        {100, {}, 100},  // consumed silently
        {-5, {"stock 30"}, 30},
    };
    for (const auto& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        data::set_ivalue(3, c.current);
        battle::unit::enemy_unit_t enemy(Args(system, 300, 2, 2, 0x0100), {}, system.ritem);
        // Every case starts with 30 in stock, so the differences come from the variable alone.
        enemy.add_stock(30);
        recording_callbacks_t callbacks;
        logic::take_enemy_stock(enemy, callbacks);
        EXPECT_EQ(callbacks.reports, c.reports) << c.current;
        EXPECT_EQ(data::ivalue_at(3), c.after) << c.current;
        // The enemy is emptied even when nothing fitted under the ceiling; what does not fit is
        // lost, not kept for later.
        EXPECT_EQ(enemy.stock(7), 0) << "the stock is gone";
        // The reports are not cleared in between, so an equal list after the second call means
        // that it added no line.
        logic::take_enemy_stock(enemy, callbacks);
        EXPECT_EQ(callbacks.reports, c.reports) << "nothing is left to take";
        pushed_.clear();
        battle::_BTL_Release();
    }
}

}  // namespace
