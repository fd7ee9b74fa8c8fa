// The player's upkeep: TP consumption and its voices, starvation and the
// refill after eating, hunger blocking HP gains, the turn toggle of the
// turn pass, and the DP the companions living on it drain at the end.
#include "battle/logic/player_upkeep.h"

#include <gtest/gtest.h>

#include <array>

#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;
using battle_test::OrdersOf;

class PlayerUpkeepTest : public battle_test::LogicTest {
protected:
    // The result and field4 are global, so both get a known value before and after each test. A
    // field4 left over from another test would make the TP look as if it had changed since the
    // last upkeep.
    void SetUp() override {
        LogicTest::SetUp();
        // TP up to 30; the TP mark counts up to 30 as well.
        Config({{3, data_test::Int(30)}, {4, data_test::Int(30)}});
        data::result_section().result = -1;
        data::dung2_instance().field4 = 0;
    }
    void TearDown() override {
        data::result_section().result = -1;
        data::dung2_instance().field4 = 0;
        LogicTest::TearDown();
    }

    // A player whose turn-end mark is set, as after its first upkeep.
    std::shared_ptr<battle::unit::player_unit_t> Player(battle::system_t& system) {
        auto player = AddPlayer(system, kPlayerKind, 2, 2);
        battle::unit_pc_get(*player).turn_end_mark = true;
        return player;
    }
};

// The low voice, 33, comes when the TP arrives at 20 or at 10, and 34 when it arrives at 0. Being
// below a threshold is not enough: 10 -> 9 and 5 -> 4 stay silent.
TEST(TpVoiceTest, LowAndEmptyTpSpeak) {
    const struct {
        std::int32_t before, after, voice;
    } cases[] = {{11, 10, 33}, {21, 20, 33}, {1, 0, 34}, {10, 9, 0}, {20, 19, 0}, {5, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(logic::tp_voice(c.before, c.after), c.voice) << c.before << " -> " << c.after;
}

// Nine upkeeps at 20 bring the counter to 180, still short of 200. The tenth reaches 200, takes
// one TP and starts the counter again at 0.
TEST_F(PlayerUpkeepTest, TwentyAnUpkeepCostsOneTpEveryTenUpkeepsWithItsVoice) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = Player(system);
    battle::unit::set_player_tp(11);
    // It has to equal the TP set above: a higher TP than the last upkeep saw is taken for eating,
    // which resets the counter and skips the consumption.
    data::dung2_instance().field4 = 11;  // the TP the last upkeep saw
    act::act_list_t acts;
    for (int k = 0; k < 9; ++k) logic::player_round_upkeep(*player, acts, nullptr);
    EXPECT_EQ(battle::unit::player_tp(), 11);
    EXPECT_EQ(system.turn.gauge_counter, 180);
    EXPECT_TRUE(OrdersOf<act::change_tp_t>(acts).empty());
    logic::player_round_upkeep(*player, acts, nullptr);
    EXPECT_EQ(battle::unit::player_tp(), 10);
    EXPECT_EQ(system.turn.gauge_counter, 0);
    // The list holds the orders of all ten upkeeps, so a size of 1 means one change in the whole
    // run.
    const auto changes = OrdersOf<act::change_tp_t>(acts);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->tp, 10);
    EXPECT_EQ(changes[0]->target, player->id());
    const auto voices = OrdersOf<act::speak_t>(acts);
    ASSERT_EQ(voices.size(), 1u);
    ASSERT_EQ(voices[0]->speech->size(), 1u);
    EXPECT_EQ((*voices[0]->speech)[0].kind, logic::kTpLowVoice);
}

// The floor's attributes suspend the consumption; the factor applies while
// the floor state's combined flags hold the accelerated hunger (bit 10),
// which a timed floor effect brings; bit 10 of the attributes marks traps.
TEST_F(PlayerUpkeepTest, TheFloorsAttributesAndItsHungerFlagNotItsRevealFlagsRuleTheConsumption) {
    // The consumption factor 0.5 of the configuration, beside the TP values.
    // Entries up to the factor's are written, so the cost (20 an upkeep, 10
    // more with companions) and the threshold (200) are written too.
    Config({{3, data_test::Int(30)},
            {4, data_test::Int(30)},
            {107, data_test::Int(20)},
            {108, data_test::Int(10)},
            {109, data_test::Double(0.5)},
            {110, data_test::Int(200)}});
    // In the second case the suspending attribute and the accelerated hunger are both present, and
    // the suspension wins: 0, not 30. The last two cases use the same value 0x400, once as a floor
    // effect and once as an attribute, and only the effect raises the cost.
    const struct {
        const char* name;
        std::uint32_t attributes;
        std::uint32_t floor_effect;
        std::int32_t gauge;
    } cases[] = {
        {"every reveal flag, no attribute: 20 a turn", 0, 0, 20},
        {"bit 5 suspends the consumption", 0x20, 0x400, 0},
        {"accelerated hunger applies the factor: 20 x 1.5", 0, 0x400, 30},
        {"the attributes' trap mark applies no factor", 0x400, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        system.floor_state.words[1] = 0x7F;  // as the easy difficulty sets them
        if (c.floor_effect != 0) system.floor_state.entries.push_back({5, c.floor_effect});
        // The combined flags are computed from the words and the entries, so the refresh has to
        // follow both changes.
        system.floor_state.refresh_flags();
        SetFloorAttributes(system, c.attributes);
        const auto player = Player(system);
        battle::unit::set_player_tp(11);
        data::dung2_instance().field4 = 11;
        act::act_list_t acts;
        logic::player_round_upkeep(*player, acts, nullptr);
        EXPECT_EQ(system.turn.gauge_counter, c.gauge);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// Both cases start with a counter of 150 that the upkeep must clear. With miasma_top at 1 the
// drain is three times as large.
TEST_F(PlayerUpkeepTest, WithoutTpThePlayerIsDrainedAndDoesNotRegenerate) {
    const struct {
        const char* name;
        bool over_time;
        double drain;
    } cases[] = {{"starving", false, 1.0}, {"starving over time", true, 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = Player(system);
        battle::unit::set_player_tp(0);
        system.miasma.miasma_top = c.over_time ? 1 : 0;
        system.turn.gauge_counter = 150;
        act::act_list_t acts;
        logic::player_round_upkeep(*player, acts, nullptr);
        // btConfig real 106 (0.05) x the maximum HP x -1000 x the drain.
        const auto expected =
            static_cast<std::int32_t>(std::trunc(0.05 * player->max_hp() * -1000.0 * c.drain));
        EXPECT_EQ(player->general(), expected % 10000) << "no regeneration";
        EXPECT_EQ(system.turn.gauge_counter, 0);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(PlayerUpkeepTest, EatingResetsTheConsumptionAndSkipsIt) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = Player(system);
    battle::unit::set_player_tp(0);
    act::act_list_t acts;
    // This upkeep sees 0 TP, so the 8 set next count as a rise.
    logic::player_round_upkeep(*player, acts, nullptr);
    battle::unit::set_player_tp(8);  // eaten
    // Another 20 on top of 190 would cost a TP. The TP staying at 8 shows that the reset comes
    // first and that nothing is consumed in this upkeep.
    system.turn.gauge_counter = 190;
    logic::player_round_upkeep(*player, acts, nullptr);
    EXPECT_EQ(system.turn.gauge_counter, 0) << "reset, and this upkeep consumed nothing";
    EXPECT_EQ(battle::unit::player_tp(), 8);
    logic::player_round_upkeep(*player, acts, nullptr);
    EXPECT_EQ(system.turn.gauge_counter, 20) << "consumption goes on";
}

// Any value other than 0 blocks the gain, and -1 is turned into 1 by the upkeep, so the two hungry
// cases end in the same state.
TEST_F(PlayerUpkeepTest, HungerBlocksHpGains) {
    for (const std::int32_t hunger : {0, 1, -1}) {
        SCOPED_TRACE(hunger);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = Player(system);
        battle::unit::set_player_tp(5);
        data::dung2_instance().field4 = 5;
        system.floor_state.first_value = hunger;
        // The 20050 already holds two whole HP, so the case without hunger has a gain to report
        // even before the regeneration is added.
        player->set_general(30000 - 9950);  // with one upkeep's regeneration: +3
        act::act_list_t acts;
        logic::player_round_upkeep(*player, acts, nullptr);
        const auto changes = OrdersOf<act::change_hp_t>(acts);
        if (hunger == 0) {
            EXPECT_FALSE(changes.empty());
        } else {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(system.floor_state.first_value, 1);
        }
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// The condition exists in the tables but is not put on the player, so the toggle has nothing to
// support it. Passing the turn must then clear the toggle and run the upkeep.
TEST_F(PlayerUpkeepTest, TheTurnPassSkipsTheUpkeepOnlyWhileTheToggleHolds) {
    WriteRecords("table btCondition\nrecord\nid 0x24000501\n");
    WriteRecords("table btPassive\nrecord\nid 0x24000501\nkind 28\nparam[0] 2\n");
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 2, 2);
    // Both start as false so that the two true values below can only come from the pass.
    system.extra_pending = {false, false};
    battle::unit_log_get(*player).turn_toggle = 1;
    // The toggle outlived its passive: the read clears it and the upkeep runs.
    logic::pass_player_turn(system);
    EXPECT_TRUE(battle::unit_pc_get(*player).turn_end_mark);
    EXPECT_EQ(system.extra_pending, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(battle::unit_log_get(*player).turn_toggle, 0);
}

// The DP drain is the last step of the upkeep: its order stands behind the HP orders, and it is
// left out if the player has fallen by then.
TEST_F(PlayerUpkeepTest, TheDpOfTheCompanionsLivingOnItDrainsLast) {
    const struct {
        const char* name;
        bool bound;
        bool defeated;
        std::size_t changes;
    } cases[] = {
        {"a living DP-bound companion", true, false, 1},
        {"nobody bound", false, false, 0},
        {"the player fell in this upkeep", true, true, 0},
    };
    // A difficulty without the rule that keeps the player at 1 HP.
    std::array<std::uint8_t, info::difficultyinf_t::kRecordSize> difficulty{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = Player(system);
        battle::unit::set_player_tp(5);
        data::dung2_instance().field4 = 5;
        // So little DP that the drain of one upkeep brings it to 0, which is also what releases
        // the companion.
        battle::unit::set_player_dp(0.5f);
        const auto companion = Npc(system, kEnemyKind, 0x0002, 5, 5);
        system.listeners.entries.emplace(battle::listener_key_t{1, false}, companion);
        if (c.bound) {
            // Checked at once, because a passive that failed to take hold would make this case
            // look like the one with nobody bound.
            ASSERT_TRUE(companion->add_passive(info::conditioninf_by_id(kDpBound), 9).exists);
        }
        if (c.defeated) {
            system.difficulty = info::difficultyinf_t(difficulty.data());
            player->set_hp(1.0, false, 0.0);
            ASSERT_DOUBLE_EQ(player->hp(), 1.0);
            // A loss of five whole HP against the single one left, so the player falls during the
            // upkeep and the result is recorded before the DP would be drained.
            player->set_general(-50000);
            battle::unit::set_player_tp(0);  // starving: no regeneration
            data::dung2_instance().field4 = 0;
        }
        act::act_list_t acts;
        logic::player_round_upkeep(*player, acts, nullptr);
        const auto changes = OrdersOf<act::change_dp_t>(acts);
        ASSERT_EQ(changes.size(), c.changes);
        if (c.changes != 0) {
            EXPECT_EQ(changes[0]->dp, 0);
            // OrdersOf hands out pointers into acts, so comparing addresses shows that this very
            // order is the last one.
            EXPECT_EQ(acts.back().get(), changes[0]) << "after the HP orders";
            EXPECT_FALSE(companion->has_passive_id(kDpBound)) << "released";
        }
        if (c.defeated) {
            EXPECT_NE(data::result_section().result, -1);
        }
        // Put back inside the loop as well as in TearDown, so that a case added after the defeat
        // does not start with a recorded result.
        data::result_section().result = -1;
        pushed_.clear();
        battle::_BTL_Release();
    }
}

}  // namespace
