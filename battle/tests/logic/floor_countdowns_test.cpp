// The floor's countdowns at the player's turn end: the stopped world and the
// loss run out with their orders and lines, the periodic traps fill the
// floor up to their limits, and the darkness lifts once nobody keeps it.
#include "battle/logic/floor_countdowns.h"

#include <gtest/gtest.h>

#include "battle/acts/act_suborders.h"
#include "battle/logic/logic_services.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/floor_objects.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;
using battle_test::LogTexts;
using battle_test::OrdersOf;

// Runs the turn-end functions directly on a freshly built floor and checks what they leave in the
// floor state, the order list and the dungeon record. The fixture writes the unit, condition and
// passive records first, since the units take their passives from them. A test then sets a
// counter, a turn number or a darkness record and calls the function under test, often several
// times. Orders pile up in one list across those calls, so an empty list also proves that the
// earlier calls added nothing.
constexpr std::int32_t kTrapsA = 0x24000301;  // interval 2, count 2, limit 3
constexpr std::int32_t kTrapsB = 0x24000302;  // interval 5, count 5, limit 4
// Its passive is of kind 131. While a unit carries it, the darkness record stays and no order is
// written.
constexpr std::int32_t kDarkKeeper = 0x24000303;
constexpr std::int32_t kTrapRecord = 700;

class FloorCountdownsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 700\nkind 4\nsize 1\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000301\nrecord\nid 0x24000302\n"
            "record\nid 0x24000303\n");
        // The params of the two kind 14 rows hold the interval, count and limit noted at the
        // constants. Kind 131 needs no params, because carrying it is enough.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000301\nkind 14\nparam[0] 2\nparam[1] 2\nparam[2] 3\n"
            "record\nid 0x24000302\nkind 14\nparam[0] 5\nparam[1] 5\nparam[2] 4\n"
            "record\nid 0x24000303\nkind 131\n");
        Texts(R"({"2": {"241": "Time flows again", "197": "The loss is over"}})");
    }

    // Reads the player turn on which the next traps are due, with 0 for no schedule. It sits in
    // the global dungeon record, not in the floor state.
    static std::int32_t Scheduled() { return data::dungeon_instance().get().value1; }
};

// A record of level n ends on the nth call. With level 3, calls 1 and 2 leave the list empty, and
// call 3 drops the record and adds two orders, the effect and then its line.
TEST_F(FloorCountdownsTest, ACounterEndsOnTheCallThatRunsItOut) {
    const struct {
        const char* name;
        bool world;
        std::int32_t level;
        bool subject;
        int calls;
    } cases[] = {
        {"world 1", true, 1, true, 1},
        {"world 3, no subject", true, 3, false, 3},
        {"loss 1, no subject", false, 1, false, 1},
        {"loss 3", false, 3, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        auto& state = system.floor_state;
        // The loss is stored as a const record, so counting it down has to put a new record in its
        // place, while the stopped world's record may be changed where it is.
        if (c.world)
            state.stw =
                std::make_shared<battle::stw_record_t>(battle::stw_record_t{c.level, nullptr});
        else
            state.loss =
                std::make_shared<const battle::loss_record_t>(battle::loss_record_t{c.level});
        act::act_list_t acts;
        for (int k = 1; k <= c.calls; ++k) {
            EXPECT_TRUE(acts.empty()) << "still running before call " << k;
            if (c.world)
                logic::count_down_stopped_world(*player, acts, c.subject ? player.get() : nullptr);
            else
                logic::count_down_loss(*player, acts, c.subject ? player.get() : nullptr);
        }
        EXPECT_FALSE(state.stw);
        EXPECT_FALSE(state.loss);
        ASSERT_EQ(acts.size(), 2u);
        // Both kinds of order are read through their common base, so one set of checks covers
        // them. A null subject must give unit 0 here and on the log order.
        const auto* order = dynamic_cast<const act::toppable_t*>(acts[0].get());
        EXPECT_TRUE(c.world ? As<act::restore_the_world_t>(acts, 0) != nullptr
                            : As<act::show_loss_t>(acts, 0) != nullptr);
        EXPECT_EQ(order->unit, c.subject ? player->id() : 0u);
        EXPECT_TRUE(order->wait_for_actors);
        EXPECT_EQ(LogTexts(acts),
                  std::vector<std::string>{c.world ? "Time flows again" : "The loss is over"});
        EXPECT_EQ(As<act::log_t>(acts, 1)->unit, c.subject ? player->id() : 0u);
        // Nothing more once the counter is gone.
        logic::count_down_stopped_world(*player, acts, nullptr);
        logic::count_down_loss(*player, acts, nullptr);
        EXPECT_EQ(acts.size(), 2u);
        // All cases share one test body, so the fixture's list and the battle are cleared by hand
        // before the next case builds its floor.
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// The second argument is the number of traps already there. Without a matching passive the result
// is neutral, a sum of 0 and an interval of 1.
TEST_F(FloorCountdownsTest, PeriodicTrapsFillUpToEachLimitInTurn) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    EXPECT_EQ(logic::periodic_traps(*unit, 2).sum, 0) << "no passive";
    EXPECT_EQ(logic::periodic_traps(*unit, 2).interval, 1);
    unit->add_passive(info::conditioninf_by_id(kTrapsA), 99);
    unit->add_passive(info::conditioninf_by_id(kTrapsB), 99);
    // Each passive adds at most its count and sees what the one before it added. From 2 traps,
    // kTrapsA has room for 1 and makes 3, then kTrapsB has room for 1 up to 4, so the sum is 2.
    // Counted separately they would give 1 + 2. With 9 traps the room is 0, not negative.
    const struct {
        std::int64_t traps;
        std::int64_t sum;
    } cases[] = {{2, 2}, {0, 4}, {3, 1}, {4, 0}, {9, 0}};
    for (const auto& c : cases) {
        const logic::periodic_traps_t added = logic::periodic_traps(*unit, c.traps);
        EXPECT_EQ(added.sum, c.sum) << c.traps << " traps";
        // The result is the shorter of the intervals 2 and 5, even from 3 traps, where kTrapsA
        // itself adds nothing.
        EXPECT_EQ(added.interval, 2);
    }
}

TEST_F(FloorCountdownsTest, TheFirstTurnOnlySchedulesAndTheSpawnComesWhenItIsDue) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    act::act_list_t acts;
    // A leftover schedule of 7 must be wiped by the call without the passive, or the later call at
    // turn 10 would find a due date already passed instead of a first turn.
    data::dungeon_instance().change().value1 = 7;
    logic::spawn_periodic_traps(*unit, acts, nullptr);
    EXPECT_EQ(Scheduled(), 0) << "without the passive the schedule goes";

    unit->add_passive(info::conditioninf_by_id(kTrapsA), 99);
    battle::add_lower_object(system, info::find_unitinf(kTrapRecord), {5, 5}, 0, 0, nullptr, false);
    // With no schedule yet, the call stores the current turn plus the interval, 10 + 2 = 12, and
    // spawns nothing.
    system.miasma.player_turns = 10;
    logic::spawn_periodic_traps(*unit, acts, nullptr);
    EXPECT_TRUE(acts.empty()) << "the first turn only schedules";
    EXPECT_EQ(Scheduled(), 12);

    system.miasma.player_turns = 11;
    logic::spawn_periodic_traps(*unit, acts, nullptr);
    EXPECT_TRUE(acts.empty()) << "not due yet";

    system.miasma.player_turns = 12;
    logic::spawn_periodic_traps(*unit, acts, unit.get());
    const auto discards = OrdersOf<act::discard_t>(acts);
    ASSERT_EQ(discards.size(), 1u);
    EXPECT_EQ(discards[0]->objects.size(), 1u) << "the traps' token";
    EXPECT_EQ(discards[0]->unit, unit->id());
    // The next date counts from the turn of the spawn, 12 + 2 = 14.
    EXPECT_EQ(Scheduled(), 14);
}

TEST_F(FloorCountdownsTest, DarknessLiftsOnlyWhenNobodyKeepsIt) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    act::act_list_t acts;
    logic::clear_darkness(system, 0, acts, true);
    EXPECT_TRUE(acts.empty()) << "a lit floor";

    // An empty record is enough to make the floor dark, since the test is whether the pointer is
    // set.
    system.floor_state.darkness = std::make_shared<battle::darkness_record_t>();
    unit->add_passive(info::conditioninf_by_id(kDarkKeeper), 99);
    logic::clear_darkness(system, 0, acts, true);
    EXPECT_TRUE(acts.empty());
    EXPECT_TRUE(system.floor_state.darkness) << "kept by a unit";

    unit->remove_condition(kDarkKeeper);
    // The id and the flag passed in come back on the order as its unit and wait_for_actors.
    logic::clear_darkness(system, static_cast<std::int32_t>(unit->id()), acts, false);
    EXPECT_FALSE(system.floor_state.darkness);
    ASSERT_EQ(acts.size(), 1u);
    const auto* dark = As<act::show_dark_t>(acts, 0);
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->unit, unit->id());
    EXPECT_FALSE(dark->wait_for_actors);
    EXPECT_EQ(dark->level, 0.0f);
    EXPECT_EQ(dark->source, 1);
}

// Inside an action the same lifting becomes a `show_dark_so` (0, 1).
TEST_F(FloorCountdownsTest, InsideAnActionTheDarknessLiftsAsASubOrder) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    // The orders go to the suborder list of this action instead of a separate act list, so that
    // list is checked after each call.
    act::action_t action(&system, {}, 0, 0, act::user_t(*unit, false, false), false);
    logic::clear_darkness_so(system, action);
    EXPECT_TRUE(action.suborders.empty()) << "a lit floor";

    system.floor_state.darkness = std::make_shared<battle::darkness_record_t>();
    unit->add_passive(info::conditioninf_by_id(kDarkKeeper), 99);
    logic::clear_darkness_so(system, action);
    EXPECT_TRUE(action.suborders.empty());
    EXPECT_TRUE(system.floor_state.darkness) << "kept by a unit";

    unit->remove_condition(kDarkKeeper);
    logic::clear_darkness_so(system, action);
    EXPECT_FALSE(system.floor_state.darkness);
    ASSERT_EQ(action.suborders.size(), 1u);
    // The cast gives null for any other type, so a plain show_dark_t could not pass for the
    // suborder.
    const auto* dark = dynamic_cast<const act::show_dark_so*>(action.suborders[0].get());
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->level, 0.0f);
    EXPECT_EQ(dark->source, 1);
}

}  // namespace
