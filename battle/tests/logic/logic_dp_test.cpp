// DP changes: the band rates, the ceiling, newly usable skills, the turn-end
// drain and what each flavour emits.
#include "battle/logic/logic_dp.h"

#include <gtest/gtest.h>

#include "battle/acts/act_suborders.h"
#include "battle/system/battle_services.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// These tests set the stored DP directly with set_player_dp, make one call into the DP logic and
// compare both the stored float and the whole number it reports. The two differ on purpose: the
// stored value keeps fractions and may go below 0, while the reported one is cut to a whole number
// and held at 0 or more. The later tests build on the same change and look at the acts or
// sub-orders it emits, then at the drain, which takes a fixed cost instead of a band rate.
class LogicDpTest : public battle_test::LogicTest {
protected:
    // One free companion opens the deviltry bands up to rank 10, so that the
    // DP alone decides which skills are usable.
    battle::system_t& Battle() {
        vessik::data::dvalet_section()[400] = {1, 1, 0, {}, 0};
        return FloorAt(kWideRoom, 1001, 3);
    }
    // A computer unit entered into the unit map and the unit registry.
    static std::shared_ptr<battle_test::act_unit_double_t> Registered(battle::system_t& system,
                                                                      std::uint32_t flags, int x,
                                                                      int y, double hp = 20.0) {
        auto made = Npc(system, kEnemyKind, flags, x, y, hp);
        // Being in the unit map is not enough for the flash that follows a newly usable skill; it
        // goes to units entered in this registry.
        system.listeners.entries[{made->id(), false}] = made;
        return made;
    }
};

// The whole-number DP picks the band, the gain is multiplied by that band's rate, and the sum is
// clipped at 10. From 10 a loss of 1 costs 2.5, the rate of the largest band, while from 2 a loss
// of 100 costs 500 at the rate of the band of 5.
TEST_F(LogicDpTest, AChangeUsesTheBandAboveTheDpAndStopsAtTheCeiling) {
    battle::system_t& system = Battle();
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const struct {
        float start;
        std::int32_t gain;
        float stored;
        // A call that changes nothing reports 0 here, not the current DP, so callers must look at
        // `changed` before they use the number.
        std::int32_t dp;
        bool changed;
    } cases[] = {
        {3.9f, 1, 3.9f + 5.0f, 8, true},  // the band of 5, the first threshold above 3
        {10.0f, -1, 7.5f, 7, true},       // above every threshold: the largest band
        {10.0f, 3, 10.0f, 0, false},      // at the ceiling
        {4.0f, 0, 4.0f, 0, false},        // no gain
        {6.0f, 9, 10.0f, 10, true},       // clipped to the ceiling
        {2.0f, -100, -498.0f, 0, true},   // stored negative, reported clamped
    };
    for (const auto& c : cases) {
        battle::unit::set_player_dp(c.start);
        const logic::dp_change_t change = logic::change_dp(*player, c.gain);
        EXPECT_FLOAT_EQ(battle::unit::player_dp_stored(), c.stored) << c.start << " " << c.gain;
        EXPECT_EQ(change.dp, c.dp) << c.start << " " << c.gain;
        EXPECT_EQ(change.changed, c.changed) << c.start << " " << c.gain;
    }
}

// A skill is listed when its threshold lies above the old DP and is reached by the new one. From 4
// a gain of 2 adds 10 and is clipped to 10, which passes both 5 and 10; from 6 a gain of 1 passes
// neither.
TEST_F(LogicDpTest, OnlySkillsThatBecameUsableGiveLinesInTableOrder) {
    battle::system_t& system = Battle();
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const struct {
        float start;
        std::int32_t gain;
        std::vector<std::int32_t> skills;
    } cases[] = {
        {3.9f, 1, {kSkill5}},            // 0 was usable before
        {4.0f, 2, {kSkill5, kSkill10}},  // up to the ceiling
        {6.0f, 1, {}},                   // 5 was usable, 10 not reached
        {9.0f, -1, {}},                  // a loss
    };
    for (const auto& c : cases) {
        battle::unit::set_player_dp(c.start);
        EXPECT_EQ(logic::change_dp(*player, c.gain).new_skills, c.skills) << c.start;
    }
}

// Orders come in a fixed sequence: the gauge, one line per new skill, then the flashes. From 3.9 a
// gain of 1 gives 8.9, shown as 8, which passes only the threshold of 5.
TEST_F(LogicDpTest, TheOrderFlavourShowsTheGaugeAndTheLines) {
    battle::system_t& system = Battle();
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto other = Registered(system, 0x0100, 3, 3);

    battle::unit::set_player_dp(3.9f);
    act::act_list_t list;
    logic::emit_dp_change(*player, list, 1, nullptr);
    ASSERT_EQ(list.size(), 3u);
    const auto* gauge = As<act::change_dp_t>(list, 0);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->dp, 8);
    EXPECT_EQ(gauge->unit, player->id());
    EXPECT_TRUE(gauge->units.empty());
    EXPECT_TRUE(gauge->wait_for_actors);
    EXPECT_EQ(TextOf(list, 1), "[ff80ff]Five[] awakens");
    const auto* flash = As<act::flash_unit_t>(list, 2);
    ASSERT_NE(flash, nullptr) << "the registered unit flashes after the lines";
    EXPECT_EQ(flash->target, other->id());

    list.clear();
    battle::unit::set_player_dp(9.0f);
    // With a second unit given, the gauge order names both units in its list, leaves the single
    // unit at 0 and does not wait for actors.
    logic::emit_dp_change(*player, list, -1, other.get());
    ASSERT_EQ(list.size(), 1u) << "no new skill: no line and no flash";
    gauge = As<act::change_dp_t>(list, 0);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->unit, 0u);
    EXPECT_EQ(gauge->units, (std::vector<vessik::gameid::UNIT_ID>{player->id(), other->id()}));
    EXPECT_FALSE(gauge->wait_for_actors);

    list.clear();
    battle::unit::set_player_dp(10.0f);
    logic::emit_dp_change(*player, list, 5, nullptr);
    logic::emit_dp_change(*player, list, 0, nullptr);
    EXPECT_TRUE(list.empty()) << "at the ceiling and with gain 0 nothing is emitted";
}

// Both calls append to the same action, so the indices below count across them: the first call
// leaves one gauge and no line, the second a gauge and two lines.
TEST_F(LogicDpTest, TheSubOrderFlavourShowsTheGaugeAndLinesOnTheAction) {
    battle::system_t& system = Battle();
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
    battle::unit::set_player_dp(-2.0f);
    logic::emit_dp_change_so(action, 2);  // from 0 by the band of 0: almost nothing
    battle::unit::set_player_dp(4.0f);
    // The band of 5 turns the gain of 2 into 10, so 4 becomes 14 and is clipped to 10; both skills
    // become usable and their lines follow in table order.
    logic::emit_dp_change_so(action, 2);
    ASSERT_EQ(action.suborders.size(), 4u);
    const auto* first = dynamic_cast<const act::show_dp_t*>(action.suborders[0].get());
    const auto* gauge = dynamic_cast<const act::show_dp_t*>(action.suborders[1].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(first->dp, 0);
    EXPECT_EQ(gauge->dp, 10);
    const auto* five = dynamic_cast<const act::show_log_t<8>*>(action.suborders[2].get());
    const auto* ten = dynamic_cast<const act::show_log_t<8>*>(action.suborders[3].get());
    ASSERT_NE(five, nullptr);
    ASSERT_NE(ten, nullptr);
    EXPECT_STREQ(five->text.c_str(), "[ff80ff]Five[] awakens");
    EXPECT_STREQ(ten->text.c_str(), "[ff80ff]Ten[] awakens");
}

// The drain takes 1 DP, stops at 0 and lists the dependents only once the DP is used up. It still
// counts as a change when the DP was 0 already, since the units living on it must be reported then
// too.
TEST_F(LogicDpTest, TheDrainNeedsALivingDpBoundUnit) {
    const struct {
        const char* name;
        bool bound;
        float start;
        float stored;
        std::int32_t dp;
        bool changed;
        std::size_t dependents;
    } cases[] = {
        {"below one", true, 0.5f, 0.0f, 0, true, 1},
        {"none bound", false, 0.5f, 0.5f, 0, false, 0},
        {"at zero", true, 0.0f, 0.0f, 0, true, 1},
        {"well above", true, 5.0f, 4.0f, 4, true, 0},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Battle();
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto bound = Registered(system, 0x02, 2, 1);
        // With hp 0.5 this unit counts as fallen, so it must stay out of the dependents although
        // it is DP-bound.
        const auto fallen = Registered(system, 0x02, 3, 1, 0.5);
        // A living unit without the condition, to show that the dependents are picked by the
        // condition and not by the party flags alone.
        Registered(system, 0x02, 4, 1);
        if (c.bound) {
            bound->add_passive(info::conditioninf_by_id(kDpBound), 5);
            fallen->add_passive(info::conditioninf_by_id(kDpBound), 5);
        }
        battle::unit::set_player_dp(c.start);
        const logic::dp_drain_t drain = logic::drain_dp(*player);
        EXPECT_FLOAT_EQ(battle::unit::player_dp_stored(), c.stored) << c.name;
        EXPECT_EQ(drain.dp, c.dp) << c.name;
        EXPECT_EQ(drain.changed, c.changed) << c.name;
        ASSERT_EQ(drain.dependents.size(), c.dependents) << c.name;
        if (c.dependents == 1) {
            EXPECT_EQ(drain.dependents[0], bound) << c.name;
        }
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// The drain cost and the band set are kept after their first use, and only the game data reset
// makes the logic read them again.
TEST_F(LogicDpTest, TheCostAndTheBandsAreReadAgainAfterTheGameDataReset) {
    Config({{70, data_test::Double(2.0)}});
    vessik::data::set_battle_reset(&battle::battle_reset_service());
    const auto start = [&] {
        battle::system_t& system = Battle();
        const auto bound = Registered(system, 0x02, 2, 1);
        bound->add_passive(info::conditioninf_by_id(kDpBound), 5);
        return AddPlayer(system, kPlayerKind, 1, 1);
    };
    auto player = start();
    battle::unit::set_player_dp(5.0f);
    EXPECT_EQ(logic::drain_dp(*player).dp, 3);
    Config({{70, data_test::Double(0.5)}});
    // The kept cost of 2 takes 3 down to 1; the new cost of 0.5 would have left 2.5, reported as
    // 2.
    EXPECT_EQ(logic::drain_dp(*player).dp, 1) << "read once";

    WriteRecords(
        "table btDeviltry\n"
        "record\nid 0x10000100\nneed 1\ncount 1\n"
        "record\nid 0x10000105\nneed 1\ncount 2\n");
    pushed_.clear();
    // The test's own hold on the player is dropped before the reset ends the battle that the
    // player belongs to.
    player.reset();
    vessik::data::reset_game_data();  // ends the battle too
    // The hook is global, so it is taken out again and does not carry over into later tests.
    vessik::data::set_battle_reset(nullptr);
    player = start();
    battle::unit::set_player_dp(4.0f);
    // The rebuilt set ends at 5, so the gain stops there; the old set would have let it run to 10.
    EXPECT_EQ(logic::change_dp(*player, 3).dp, 5) << "the ceiling of the rebuilt set";
    // 5 less the new cost of 0.5 is 4.5, reported as 4; the old cost of 2 would give 3.
    EXPECT_EQ(logic::drain_dp(*player).dp, 4) << "the new cost";
}

}  // namespace
