// The turn-end step of a unit's conditions as orders: standing conditions,
// the condition marks after a change, conditions a party member lost
// leaving the linked units, and floor objects that ran out.
#include "battle/logic/condition_results.h"

#include <gtest/gtest.h>

#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;
using battle_test::OrdersOf;

// Each test calls one of the functions that turn condition changes into orders, then checks both
// the unit's entries and the list of orders. emit_condition_results() gives missing standing
// conditions, advances the unit unless told to skip that, and emits mark orders only when
// something changed. The turn figures come from the records, so these are written before the floor
// and its units are made. Orders are compared by position, because their sequence is part of the
// result.
constexpr std::int32_t kStanding = 0x24000130;  // kept in force by kKeeper
constexpr std::int32_t kKeeper = 0x24000131;    // its passive names kStanding
constexpr std::int32_t kReported = 0x24000132;  // report-flagged

class ConditionResultsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000130\n"
            "record\nid 0x24000131\n"
            "record\nid 0x24000132\nflags52 4\n");
        // Kind 135 is what makes a condition a keeper: its param[0] holds the id of the condition
        // to be kept in force.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000130\nkind 210\n"
            "record\nid 0x24000131\nkind 135\nparam[0] 0x24000130\n"
            "record\nid 0x24000132\nkind 211\n");
        Texts(R"({"2": {"21": "<trap> is gone"}, "1": {"500": "Spikes"}})");
    }
    static void Give(unit::unit_t& unit, std::int32_t id, double remaining) {
        unit.add_passive(info::conditioninf_by_id(id), 1);
        // Overwrites the turns that add_passive() set, so that a test decides exactly when the
        // condition ends: 0.0 runs out at the next advance.
        for (auto& [kind, entry] : *unit.conditions_mutable())
            if (entry.id == id) entry.remaining = remaining;
    }
    // An empty result means that the unit does not have the condition; otherwise there is one
    // value per entry.
    static std::vector<double> Remaining(const unit::unit_t& unit, std::int32_t id) {
        std::vector<double> left;
        for (const auto& [kind, entry] : *unit.conditions())
            if (entry.id == id) left.push_back(entry.remaining);
        return left;
    }
};

TEST_F(ConditionResultsTest, SkippingTheAdvanceOnlyKeepsStandingConditionsInForce) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    Give(*npc, kKeeper, 5.0);
    act::act_list_t acts;
    // With the advance skipped, the keeper must still stand at 5.0 afterwards, and giving the
    // standing condition produces no order of its own.
    logic::emit_condition_results(acts, *npc, nullptr, /*skip_advance=*/true);
    EXPECT_EQ(Remaining(*npc, kStanding).size(), 1u) << "the standing condition was given";
    EXPECT_EQ(Remaining(*npc, kKeeper), std::vector<double>{5.0}) << "no advance";
    EXPECT_TRUE(acts.empty());

    // 0.5 is a value that a fresh grant would not leave, so finding it unchanged after the second
    // call shows that a condition still held is not renewed.
    for (auto& [kind, entry] : *npc->conditions_mutable())
        if (entry.id == kStanding) entry.remaining = 0.5;
    logic::emit_condition_results(acts, *npc, nullptr, true);
    EXPECT_EQ(Remaining(*npc, kStanding), std::vector<double>{0.5}) << "held: not given again";
    EXPECT_TRUE(acts.empty());
}

TEST_F(ConditionResultsTest, AStandingConditionLastsOneTurnLessThanItsRecordSays) {
    // Each keeper names one standing condition; the standing records' first
    // duration row by rank level, side turns and unchanged flag differ.
    WriteRecords(
        "table btCondition\n"
        "record\nid 0x24000140\nduration_min[0] 3\nduration_max[0] 3\nduration_min[1] 5\n"
        "duration_max[1] 5\nduration_min[2] 0x7FFF\nduration_max[2] 0x7FFF\n"
        "same_side_turns 2\nother_side_turns 1\n"
        "record\nid 0x24000141\nduration_min[0] 3\nduration_max[0] 3\nother_side_turns 1\n"
        "flags50 0x20\n"
        "record\nid 0x24000142\nduration_min[0] 1\nduration_max[0] 1\n"
        "record\nid 0x24000150\nrecord\nid 0x24000151\nrecord\nid 0x24000152\n");
    // Each keeper gets its own standing condition, so a case tests one duration record without
    // touching the others. Minimum and maximum are equal in every column, which leaves nothing to
    // chance in the turn counts.
    WriteRecords(
        "table btPassive\n"
        "record\nid 0x24000140\nkind 210\nrecord\nid 0x24000141\nkind 210\n"
        "record\nid 0x24000142\nkind 210\n"
        "record\nid 0x24000150\nkind 135\nparam[0] 0x24000140\n"
        "record\nid 0x24000151\nkind 135\nparam[0] 0x24000141\n"
        "record\nid 0x24000152\nkind 135\nparam[0] 0x24000142\n");
    // Drops the tables loaded so far, after the new records are written and before the first case
    // looks one up.
    info::unload_master_tables();
    const struct {
        const char* name;
        std::int32_t keeper;
        std::uint32_t flags;  // the rank flags select the duration column
        std::int32_t standing;
        // The turns are the column's value, less one, plus the side's turns. Without rank flags
        // that is 3 - 1 + 1 = 3, and with 0x0100 it is 5 - 1 + 2 = 6. With 0x0200 the value 0x7FFF
        // stands for no end and becomes the largest 32-bit integer, with no sum applied. A record
        // of 1 turn would come to 0 and is raised to 1.
        double turns;
    } cases[] = {
        {"3 turns, one less, and the other side's turn", 0x24000150, 0, 0x24000140, 3.0},
        {"a ranked unit: 5, one less, and the same side's 2", 0x24000150, 0x0100, 0x24000140, 6.0},
        {"a boss's column lasts for ever", 0x24000150, 0x0200, 0x24000140, 2147483647.0},
        {"turns used unchanged", 0x24000151, 0, 0x24000141, 3.0},
        {"never fewer than 1", 0x24000152, 0, 0x24000142, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto npc = Npc(system, kEnemyKind, c.flags, 2, 2);
        Give(*npc, c.keeper, 5.0);
        act::act_list_t acts;
        logic::emit_condition_results(acts, *npc, nullptr, /*skip_advance=*/true);
        EXPECT_EQ(Remaining(*npc, c.standing), std::vector<double>{c.turns});
        pushed_.clear();
        // Each case builds its own floor, so the old one is released first; the system reference
        // must not be used past this point.
        battle::_BTL_Release();
    }
}

TEST_F(ConditionResultsTest, AChangeRefreshesTheMarksOfTheUnitOrOfThePair) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    const auto partner = Npc(system, kEnemyKind, 0, 3, 2);
    // The casts give both elements the same type, without which the braced list could not be
    // deduced. A null partner asks for the marks of the unit alone.
    for (const unit::unit_t* with : {static_cast<const unit::unit_t*>(nullptr),
                                     static_cast<const unit::unit_t*>(partner.get())}) {
        // Given anew in each pass, because the pass before has used it up.
        Give(*npc, kStanding, 0.0);
        act::act_list_t acts;
        logic::emit_condition_results(acts, *npc, with, false);
        const auto marks = OrdersOf<act::actor_condition_t>(acts);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->target, npc->id());
        // The target is the advancing unit either way. Alone, it is also named in unit and the
        // list stays empty; with a partner, unit is 0 and the list names both, the advancing unit
        // first.
        if (with == nullptr) {
            EXPECT_EQ(marks[0]->unit, npc->id());
            EXPECT_TRUE(marks[0]->units.empty());
        } else {
            EXPECT_EQ(marks[0]->unit, 0u);
            EXPECT_EQ(marks[0]->units, (std::vector<std::uint32_t>{npc->id(), partner->id()}));
        }
        EXPECT_TRUE(Remaining(*npc, kStanding).empty());
    }
    // The condition ended in the last pass, so this advance changes nothing and must not emit even
    // a mark order.
    act::act_list_t quiet;
    logic::emit_condition_results(quiet, *npc, nullptr, false);
    EXPECT_TRUE(quiet.empty()) << "nothing wore off";
}

TEST_F(ConditionResultsTest, WhatAPartyMemberLostLeavesTheLinkedUnits) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Flag 0x01 makes this unit report a flagged condition it loses, and that report is what
    // reaches the linked units. Those have flag 0x02, under which such a condition does not run
    // down by itself.
    const auto member = Npc(system, kEnemyKind, 0x01, 1, 1);
    const auto linked = Npc(system, kEnemyKind, 0x02, 2, 1);
    const auto linked_without = Npc(system, kEnemyKind, 0x02, 3, 1);
    const auto unlinked = Npc(system, kEnemyKind, 0x00, 4, 1);
    Give(*member, kReported, 0.0);
    // 6.0 turns are far from running out, so the condition can only disappear here because the
    // member lost it.
    Give(*linked, kReported, 6.0);
    Give(*unlinked, kReported, 6.0);
    act::act_list_t acts;
    logic::emit_condition_results(acts, *member, nullptr, false);

    EXPECT_TRUE(Remaining(*linked, kReported).empty()) << "bit 1: the condition goes";
    EXPECT_EQ(Remaining(*unlinked, kReported), std::vector<double>{6.0}) << "no bit 1";
    std::vector<std::uint32_t> targets;
    for (const auto* marks : OrdersOf<act::actor_condition_t>(acts))
        targets.push_back(marks->target);
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{member->id(), linked->id()}))
        << "the member, then each linked unit that held it; " << linked_without->id()
        << " held nothing";
}

TEST_F(ConditionResultsTest, EachRemovedObjectLeavesWithItsLineInListOrder) {
    WriteRecords("table btUnit\nrecord\nid 300\nkind 1\nsize 1\nrecord\nid 500\nkind 3\nsize 1\n");
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    std::vector<std::shared_ptr<unit::ltrap_t>> traps;
    for (int x : {3, 5}) {
        unit::object_args_t args;
        args.system = &system;
        args.id = unit::next_object_id(system.serial_counter);
        args.record = info::find_unitinf(500);
        args.cell = {x, 2};
        traps.push_back(std::make_shared<unit::ltrap_t>(args, 0, false, 0));
    }
    // The list is now trap, null, trap. A null entry has to be passed over without an order or a
    // line of text.
    traps.insert(traps.begin() + 1, nullptr);
    act::act_list_t acts;
    logic::emit_objects_removed(acts, *npc, traps, nullptr);
    ASSERT_EQ(acts.size(), 4u) << "two orders per object; the empty entry is skipped";
    for (std::size_t k : {0u, 1u}) {
        // Each object yields its removal at an even index and its line right after it. The same 2
        // * k also finds the trap, since the null entry sits at index 1: k = 1 gives order 2 and
        // trap 2.
        const auto* gone = As<act::del_unit_actor_t>(acts, 2 * k);
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->target, traps[2 * k]->id());
        EXPECT_EQ(gone->unit, npc->id());
        EXPECT_TRUE(gone->wait_for_actors);
        // The line is the text with <trap> replaced by the name stored under the record's id, 500,
        // wrapped in its colour code.
        EXPECT_EQ(TextOf(acts, 2 * k + 1), "[40ff40]Spikes[] is gone");
    }
}

TEST_F(ConditionResultsTest, EveryUnitGetsItsMarksRefreshedInIdOrder) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    // The units differ in their flags and none is given a condition, yet each must get an order:
    // this refresh does not depend on a change.
    const auto enemy = Npc(system, kEnemyKind, 0x0100, 2, 1);
    const auto companion = Npc(system, kEnemyKind, 0x02, 3, 1);
    act::act_list_t acts;
    logic::refresh_all_condition_marks(system, acts);
    const auto marks = OrdersOf<act::actor_condition_t>(acts);
    ASSERT_EQ(marks.size(), 3u);
    // The same count as the mark orders alone, so no other kind of order was emitted.
    EXPECT_EQ(acts.size(), 3u);
    std::vector<std::uint32_t> targets;
    for (const auto* order : marks) {
        targets.push_back(order->target);
        EXPECT_EQ(order->unit, 0u) << "no subject";
        EXPECT_TRUE(order->units.empty());
        EXPECT_FALSE(order->chain_by_unit);
        EXPECT_TRUE(order->wait_for_actors);
    }
    // The units were created in this sequence, and the orders must follow their ids.
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{player->id(), enemy->id(), companion->id()}));
}

}  // namespace
