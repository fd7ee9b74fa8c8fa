// The turn-end advance of a unit's conditions: wear-off rates, permanent and
// held conditions, the reported list, and the player's floor traps, timed
// floor effects and turn-end counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

// Each test sets up a unit with known turn counts, calls advance_conditions() once or more, and
// compares what is left on the unit and in the returned record with worked figures. Records are
// written first, then come the floor, the unit and its conditions, because each step looks up the
// one before. Give and Left are the way in and out of a unit's condition entries. The player tests
// reuse this setup and add traps and timed floor effects, which the player's advance runs down as
// well.
constexpr std::int32_t kPlain = 0x24000110;
constexpr std::int32_t kPermanent = 0x24000111;
constexpr std::int32_t kReported = 0x24000112;
// While a unit has this condition, its entries lose half a turn per advance, this one's own
// included; kUnhalved still loses a whole turn.
constexpr std::int32_t kHalving = 0x24000009;
constexpr std::int32_t kUnhalved = 0x24000004;

class ConditionAdvanceTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The reported condition has two passive records, so that two of its
        // entries run out together.
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000004\n"
            "record\nid 0x24000009\n"
            "record\nid 0x24000110\n"
            "record\nid 0x24000111\nflags50 32\n"
            "record\nid 0x24000112\nflags52 4\n");
        // The two rows of 0x24000112 differ in kind, so a single add_passive() yields two entries
        // under one id. Several cases below depend on that pair.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000004\nkind 200\n"
            "record\nid 0x24000009\nkind 201\n"
            "record\nid 0x24000110\nkind 202\n"
            "record\nid 0x24000111\nkind 203\n"
            "record\nid 0x24000112\nkind 204\n"
            "record\nid 0x24000112\nkind 205\n");
    }

    // Gives the unit condition `id` with every entry at `remaining` turns.
    static void Give(unit::unit_t& unit, std::int32_t id, double remaining) {
        // Adding comes first because the loop can only overwrite entries that exist. It does not
        // stop at the first match, since one id may own several entries.
        unit.add_passive(info::conditioninf_by_id(id), 1);
        for (auto& [kind, entry] : *unit.conditions_mutable())
            if (entry.id == id) entry.remaining = remaining;
    }
    // Each id with the remaining turns of its entries, in id order.
    static std::map<std::int32_t, std::vector<double>> Left(const unit::unit_t& unit) {
        std::map<std::int32_t, std::vector<double>> left;
        // The kind is dropped here, so the order of turns under one id is just the container's
        // order; a caller that compares several must sort them.
        for (const auto& [kind, entry] : *unit.conditions())
            left[entry.id].push_back(entry.remaining);
        return left;
    }
};

TEST_F(ConditionAdvanceTest, ConditionsWearOffByTheirRate) {
    // An empty left means that every given condition must be gone, and an empty reported that
    // nothing may be reported. The turns under an id in left are written in ascending order.
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::vector<std::pair<std::int32_t, double>> given;
        std::map<std::int32_t, std::vector<double>> left;
        bool changed;
        std::vector<std::int32_t> reported;
    };
    // An entry is reduced first and then tested, and slightly below zero is not yet the end: 0.95
    // - 1 = -0.05 stays, 0.0 - 1 = -1.0 goes. With kHalving present, 5.0 becomes 4.5 and 2.0
    // becomes 1.5. Unit flag 0x01 puts a lost kReported on the list, once for its two entries,
    // while flag 0x02 stops that condition from counting down at all.
    const Case cases[] = {
        {"0.0 at rate 1 ends at -1.0", 0, {{kPlain, 0.0}}, {}, true, {}},
        {"0.95 at rate 1 stays at -0.05", 0, {{kPlain, 0.95}}, {{kPlain, {-0.05}}}, false, {}},
        {"halved but 0x24000004",
         0,
         {{kHalving, 5.0}, {kPlain, 2.0}, {kUnhalved, 2.0}},
         {{kUnhalved, {1.0}}, {kHalving, {4.5}}, {kPlain, {1.5}}},
         false,
         {}},
        {"a permanent condition never changes",
         0,
         {{kPermanent, 0.0}},
         {{kPermanent, {0.0}}},
         false,
         {}},
        {"a party member reports a flagged condition once",
         0x01,
         {{kReported, 0.0}, {kPlain, 3.0}},
         {{kPlain, {2.0}}},
         true,
         {kReported}},
        {"another unit reports nothing", 0, {{kReported, 0.0}}, {}, true, {}},
        {"bit 1 keeps flagged conditions",
         0x02,
         {{kReported, 0.0}},
         {{kReported, {0.0, 0.0}}},
         false,
         {}},
    };
    // One floor serves all the cases, and each puts its unit on cell (2, 2).
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    for (const Case& c : cases) {
        const auto npc = Npc(system, kEnemyKind, c.flags, 2, 2);
        for (const auto& [id, remaining] : c.given) Give(*npc, id, remaining);
        const auto result = npc->advance_conditions();
        EXPECT_EQ(result->changed, c.changed) << c.name;
        EXPECT_EQ(result->reported, c.reported) << c.name;
        std::map<std::int32_t, std::vector<double>> left = Left(*npc);
        for (auto& [id, turns] : left) std::sort(turns.begin(), turns.end());
        ASSERT_EQ(left.size(), c.left.size()) << c.name;
        for (const auto& [id, turns] : c.left) {
            // The size is checked before any element is read: left[id] creates an empty list for
            // an id that is absent, which then fails here. Together with the equal number of ids
            // this also rules out extra conditions.
            ASSERT_EQ(left[id].size(), turns.size()) << c.name;
            for (std::size_t k = 0; k < turns.size(); ++k)
                EXPECT_NEAR(left[id][k], turns[k], 1e-9) << c.name;
        }
        if (c.changed) {
            // ids_before lists each condition held before the advance once, in ascending order.
            // For kReported and kPlain given in that order it is {0x24000110, 0x24000112},
            // although kReported had two entries.
            std::vector<std::int32_t> before;
            for (const auto& [id, remaining] : c.given) before.push_back(id);
            std::sort(before.begin(), before.end());
            EXPECT_EQ(result->ids_before, before) << c.name;
        } else {
            EXPECT_TRUE(result->ids_before.empty()) << c.name;
        }
        // Takes the unit off the floor so that the next case finds the cell free.
        system.units.erase(npc->id());
    }
}

TEST_F(ConditionAdvanceTest, TheTurnToggleAlternatesOnlyWithASpeedState) {
    WriteRecords("table btCondition\nrecord\nid 0x24000120\n");
    WriteRecords("table btPassive\nrecord\nid 0x24000120\nkind 28\nparam[0] 1\n");
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    npc->advance_conditions();
    EXPECT_EQ(npc->controllers().ai->turn_toggle, 0) << "no speed state";
    // 9.0 turns outlast the three advances that follow, so the toggle runs 1, 0, 1 with the state
    // in force throughout.
    Give(*npc, 0x24000120, 9.0);
    npc->advance_conditions();
    EXPECT_EQ(npc->controllers().ai->turn_toggle, 1);
    npc->advance_conditions();
    EXPECT_EQ(npc->controllers().ai->turn_toggle, 0);
    npc->advance_conditions();
    EXPECT_EQ(npc->controllers().ai->turn_toggle, 1);
}

class PlayerAdvanceTest : public ConditionAdvanceTest {
protected:
    // A trap at (x, 1) with `rem` turns left, on the floor.
    static std::shared_ptr<unit::ltrap_t> Trap(battle::system_t& system, int x, std::int32_t rem) {
        unit::object_args_t args;
        args.system = &system;
        args.id = unit::next_object_id(system.serial_counter);
        args.cell = {x, 1};
        // The last argument is the trap's remaining turns. The trap is returned as well as added,
        // so a test can still read it after it has left the floor.
        auto trap = std::make_shared<unit::ltrap_t>(args, 0, false, rem);
        system.lowers.add(trap);
        return trap;
    }
};

TEST_F(PlayerAdvanceTest, TrapsRunDownUnlessTheWorldStandsStillAndFloorEffectsAlways) {
    for (const bool stopped : {false, true}) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto last_turn = Trap(system, 2, 1);
        const auto three = Trap(system, 3, 3);
        const auto endless = Trap(system, 4, unit::kUnlimitedTurns);
        // An effect at 0 ends with this advance, while one at 3 steps down to 2. The flags of all
        // three together are 0x01 | 0x10 | 0x04 = 0x15.
        system.floor_state.entries = {{0, 0x01}, {3, 0x10}, {0, 0x04}};
        system.floor_state.words[1] = 0x100;
        // The mere presence of this record makes the world stand still; its contents stay at their
        // defaults.
        if (stopped) system.floor_state.stw = std::make_shared<battle::stw_record_t>();
        // Read after the traps were added, so that only a change made by the advance itself can
        // move it.
        const std::uint32_t revision = system.lowers.change_counter();

        const auto result = player->advance_conditions();
        const auto* ex = dynamic_cast<const unit::advance_conditions_result_ex*>(result.get());
        ASSERT_NE(ex, nullptr) << "the player answers the extended record";

        EXPECT_TRUE(ex->floor_effects_expired) << stopped;
        EXPECT_EQ(ex->old_floor_flags, 0x15u) << "the OR before the first removal";
        EXPECT_EQ(system.floor_state.entries,
                  (std::vector<std::pair<std::int32_t, std::uint32_t>>{{2, 0x10}}));
        // The word is rebuilt from the surviving effect and words[1]: 0x10 | 0x100 = 0x110.
        EXPECT_EQ(system.floor_state.words[0], 0x110u);
        EXPECT_EQ(system.player_turn_ends, 1);
        EXPECT_EQ(system.stopped_world_turns, stopped ? 1 : 0);
        EXPECT_EQ(vessik::data::ivalue_at(32), 1);
        EXPECT_EQ(endless->rem, unit::kUnlimitedTurns) << "a trap that never runs out";
        if (stopped) {
            // A stopped world freezes the traps only; the floor effects and turn counts checked
            // above advance in both passes.
            EXPECT_FALSE(ex->traps_expired);
            EXPECT_TRUE(ex->expired_traps.empty() && ex->ticking_traps.empty());
            EXPECT_EQ(last_turn->rem, 1);
            EXPECT_EQ(three->rem, 3);
            EXPECT_EQ(system.lowers.size(), 3u);
            EXPECT_EQ(system.lowers.change_counter(), revision);
        } else {
            EXPECT_TRUE(ex->traps_expired);
            // A trap with 1 turn left goes at once, whereas a floor effect with 1 left stays for
            // another advance at 0. The endless trap appears in neither list.
            EXPECT_EQ(ex->expired_traps, std::vector<std::shared_ptr<unit::ltrap_t>>{last_turn});
            EXPECT_EQ(ex->ticking_traps, std::vector<std::shared_ptr<unit::ltrap_t>>{three});
            EXPECT_EQ(three->rem, 2);
            EXPECT_EQ(system.lowers.size(), 2u) << "the last-turn trap left the floor";
            EXPECT_NE(system.lowers.change_counter(), revision);
        }
        pushed_.clear();
        battle::_BTL_Release();
        // This value outlives the floor, and the second pass expects to count from 0 to 1 again.
        vessik::data::set_ivalue(32, 0);
    }
}

TEST_F(PlayerAdvanceTest, NoFloorEffectRunningOutLeavesTheFlagsAlone) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    // 1 steps down to 0 and the effect stays. As none was removed, the old flags are reported as
    // 0, not as the 0x01 still in force.
    system.floor_state.entries = {{1, 0x01}};
    const auto result = player->advance_conditions();
    const auto& ex = dynamic_cast<const unit::advance_conditions_result_ex&>(*result);
    EXPECT_FALSE(ex.floor_effects_expired);
    EXPECT_EQ(ex.old_floor_flags, 0u);
    EXPECT_EQ(system.floor_state.entries,
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{0, 0x01}}));
}

}  // namespace
