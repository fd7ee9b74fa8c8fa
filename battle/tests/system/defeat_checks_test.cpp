// Defeat checks: living bosses, rewards, kotodama and youkon, families of
// bosses, the gates and their cancellers, and the popups.
#include "battle/system/defeat_checks.h"

#include <gtest/gtest.h>

#include "battle/tests/floor_contents_support.h"
#include "data/records/valet_records.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "script/lua_script.h"

#include <lua.hpp>

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using battle_test::kWideRoom;
using vessik::Interface::command_kind_t;

// Each test starts from the four unit records below. A test that needs other tables writes them
// before it opens its floor with FloorAt, because the checks look their records up through the
// battle's system.
class DefeatChecksTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // 700 and 701 are one family of grouped bosses; 710 a lone boss.
        WriteRecords(
            "table btUnit\n"
            "record\nid 700\nkind 1\nsize 1\nflags71 0x20\n"
            "record\nid 701\nkind 1\nsize 1\nflags71 0x20\n"
            "record\nid 710\nkind 1\nsize 1\n"
            "record\nid 720\nkind 1\nsize 1\nflags74 0x40\n");
    }
};

TEST_F(DefeatChecksTest, OnlyALivingLastBossAnswersAndTheDeadAreDroppedFromTheBack) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Bosses are told by the flag 0x0200, not by their record: the same record 710 serves for
    // plain enemies elsewhere in these tests.
    const auto boss = [&](double hp, int x) { return AddUnit(system, 710, x, 1, 0x0200, hp); };
    const auto live = boss(10.0, 1);
    // Half a point of HP already counts as dead, so a test for exactly zero would not be enough
    // here.
    const auto dead = boss(0.5, 2);
    {
        // The inner block ends this pointer's life, so that after the map is cleared nothing owns
        // the unit and its entry in the boss list expires.
        auto gone = boss(10.0, 3);
        // With the living boss at the back the check has its answer at once, so the dead entry in
        // front of it stays in the list.
        system.bosses = {dead, live};
        EXPECT_TRUE(battle::any_boss_alive(system));
        EXPECT_EQ(system.bosses.size(), 2u) << "unchanged";
        system.bosses = {live, dead, gone};
    }
    // Drops the last owner of the third boss. The other two live on through the local pointers,
    // which leaves one expired and one dead entry behind the living one.
    system.units.clear();
    system.units[live->id()] = live;
    // The expired entry and then the dead one are taken off the back, and the check stops at the
    // living boss: 3 entries less 2 leave 1.
    EXPECT_TRUE(battle::any_boss_alive(system));
    EXPECT_EQ(system.bosses.size(), 1u) << "the dead and the expired went";
    // With no living boss to stop at, the list runs empty and the answer turns to false.
    system.bosses = {dead};
    EXPECT_FALSE(battle::any_boss_alive(system));
    EXPECT_TRUE(system.bosses.empty());
}

TEST_F(DefeatChecksTest, RewardsScaleByTheDifficultyRate) {
    // The middle case pins the rounding: 10 times 0.25 is 2.5 and must give 3, so the fraction is
    // neither cut off nor rounded to the even number.
    const struct {
        float rate;
        std::int32_t amount, expected;
    } cases[] = {{1.5f, 10, 15}, {0.25f, 10, 3}, {1.0f, 0, 0}};
    for (const auto& c : cases) {
        WriteRecords("table btDifficulty\nrecord\nid 0\nreward_rate " + std::to_string(c.rate) +
                     "\n");
        // The loaded tables and the current difficulty outlast a battle. Without dropping both, a
        // later pass could still see the rate of the pass before it.
        info::unload_master_tables();
        info::reset_current_difficulty();
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        EXPECT_EQ(battle::reward_amount(system, c.amount, false), c.expected) << c.rate;
        pushed_.clear();
        // Ends this pass's battle, so that the next FloorAt builds its own.
        battle::_BTL_Release();
    }
}

TEST_F(DefeatChecksTest, AGroupedBossIsTheLastOnlyWhenItsFamilyIsDown) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto lone = AddUnit(system, 710, 1, 1, 0x0200);
    const auto first = AddUnit(system, 700, 2, 1, 0x0200);
    const auto second = AddUnit(system, 701, 3, 1, 0x0200, 10.0);
    // The caller owns this set and hands it to each call, so a family that was counted once is
    // remembered between the calls for its separate members.
    std::set<std::int32_t> counted;
    EXPECT_TRUE(battle::last_of_group(system, counted, *lone));
    // This member's own state does not decide: as long as any other member of the family lives,
    // the answer is no.
    EXPECT_FALSE(battle::last_of_group(system, counted, *first)) << "701 lives";
    EXPECT_FALSE(battle::last_of_group(system, counted, *second)) << "700 lives";
    second->set_hp(0.0, false, 0.0);
    EXPECT_TRUE(battle::last_of_group(system, counted, *first));
    // The family is entered under 700, whichever member was asked about. The lone boss answered
    // true above without leaving its 710 here, so the set holds families of grouped bosses alone.
    EXPECT_EQ(counted, (std::set<std::int32_t>{700}));
    EXPECT_FALSE(battle::last_of_group(system, counted, *first)) << "counted once";
    // Same record as the lone boss, but with the flag of an ordinary enemy, so the flag alone
    // makes the difference.
    const auto plain = AddUnit(system, 710, 4, 1, 0x0100);
    EXPECT_FALSE(battle::last_of_group(system, counted, *plain)) << "not a boss";
}

TEST_F(DefeatChecksTest, AKotodamaNeedsItsTextAnOpenGateAndARecordThatAllowsIt) {
    // The text's key is the kotodama's id in decimal: 0x08100000 is 135266304, and adding group
    // 700 gives 135267004.
    Texts(R"({"1": {"135267004": "Fang"}})");  // 0x081002BC: group 700, variant 1
    Config({{43, data_test::Double(1.0)}});
    // The check asks a Lua function which kotodama are open, so the host has to be open before the
    // function can be defined in its state.
    CreateScriptHost().Open();
    // The scripts' answer: every group is still closed.
    ASSERT_EQ(luaL_dostring(GetScriptHost()->state(),
                            "function BTL_GetOpenedKotodama(group) return 0 end"),
              0);
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Unit 703 has no record of its own in the table and still yields the id of group 700: the
    // check works on the group, not on the single unit.
    EXPECT_EQ(battle::kotodama_check(system, 703, false), 0x081002BC);
    EXPECT_EQ(battle::kotodama_check(system, 703, true), 0x081002BC);
    EXPECT_EQ(battle::kotodama_check(system, 711, false), 0) << "no text";
    // The auto makes a copy of the stream, not a reference, so a step taken by the refused check
    // below would show as a difference.
    const auto before = data::dungeon_instance().get().stream(1);
    Texts(R"({"1": {"135267024": "Tail"}})");  // 0x081002D0: group 720
    EXPECT_EQ(battle::kotodama_check(system, 720, false), 0) << "byte 74 bit 6 refuses";
    EXPECT_EQ(data::dungeon_instance().get().stream(1), before) << "and puts the engine back";
    // Shuts one of two separate gates. The last argument of the check picks the gate: false asks
    // the normal one, true the special one, which stays open until the boss canceller runs.
    ASSERT_TRUE(battle::_BTL_ZakoKotodamaCanceller());
    Texts(R"({"1": {"135267004": "Fang"}})");
    EXPECT_EQ(battle::kotodama_check(system, 703, false), 0) << "the normal gate is shut";
    EXPECT_EQ(battle::kotodama_check(system, 703, true), 0x081002BC);
    // With this second canceller the special gate is shut as well, and the same call that answered
    // just before now gives 0.
    ASSERT_TRUE(battle::_BTL_BossGrabCanceller());
    EXPECT_EQ(battle::kotodama_check(system, 703, true), 0);
    pushed_.clear();
    battle::_BTL_Release();
    // The host was created by this test alone, so the test also takes it down, after the battle
    // that used it is released.
    DestroyScriptHost();
}

TEST_F(DefeatChecksTest, YoukonStopsAtTheLimitAndFollowsTheFloorsRates) {
    // The rates are per cent, so 100 and 0 make both outcomes certain and the test needs no
    // particular seed. The last argument of youkon_check chooses between the two.
    WriteRecords(
        "table btFloor\nrecord\nid 1001\ndrop_rate[0] 100\ndrop_rate[1] 0\nyoukon[0] 2\nyoukon[1] "
        "5\n");
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    EXPECT_EQ(battle::youkon_check(system, false, false), 1);
    EXPECT_EQ(battle::youkon_check(system, false, true), 0) << "rate 0";
    // A special enemy skips the rate: the rate chosen here is 0, and the answer is still 2.
    EXPECT_EQ(battle::youkon_check(system, true, true), 2) << "special: always";
    // The check's result is the variant, counted from 1, while the record's columns count from 0:
    // variant 1 reads youkon[0], which is 2, and variant 2 reads youkon[1], which is 5. Variant 0
    // means none and is worth nothing.
    EXPECT_EQ(battle::youkon_amount(system, 1), 2);
    EXPECT_EQ(battle::youkon_amount(system, 2), 5);
    EXPECT_EQ(battle::youkon_amount(system, 0), 0);
    // Script value 4 holds the youkon owned. At 999 even the special case, which otherwise cannot
    // fail, is refused.
    data::set_ivalue(4, 999);
    EXPECT_EQ(battle::youkon_check(system, true, false), 0) << "999 without configuration 185";
    // Back to 0, so that the next refusal can come from the canceller alone and not from the
    // limit.
    data::set_ivalue(4, 0);
    ASSERT_TRUE(battle::_BTL_ZakoYoukonCanceller());
    EXPECT_EQ(battle::youkon_check(system, false, false), 0);
}

TEST_F(DefeatChecksTest, YourikiNeedsRoomAnOpenGateAndTheFloorsRate) {
    WriteRecords("table btFloor\nrecord\nid 1001\ndrop_rate[0] 100\ndrop_rate[1] 50\n");
    // Writes the unit table anew to add 730, whose bit in flags73 marks it as a companion's
    // record.
    WriteRecords(
        "table btUnit\n"
        "record\nid 700\nkind 1\nsize 1\nflags71 0x20\n"
        "record\nid 710\nkind 1\nsize 1\n"
        "record\nid 730\nkind 1\nsize 1\nflags73 0x04\n");
    // One youriki rank, reached at 10.
    Config({{196, data_test::Double(1.0)}, {197, data_test::Double(10.0)}});
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // All three units share record 710 and differ in their flags, so a difference between their
    // results comes from the flags and not from the record.
    const auto plain = AddUnit(system, 710, 1, 1, 0x0100);
    const auto mutant = AddUnit(system, 710, 2, 1, 0x0C00);
    const auto boss = AddUnit(system, 710, 3, 1, 0x0200);
    // The first three cases pass the same ordinary unit with an unfit record id, which shows that
    // the id is judged apart from the unit. A result of 1 is the normal kind, 2 the special kind.
    const struct {
        const char* name;
        std::int32_t record;
        const battle::unit::unit_t* unit;
        std::int32_t expected;
    } cases[] = {
        {"no record id", 0, plain.get(), 0},
        {"no record", 999, plain.get(), 0},
        {"a companion's record", 730, plain.get(), 0},
        {"a normal enemy", 710, plain.get(), 1},
        {"a mutant", 710, mutant.get(), 2},
        {"a lone boss, the last of its family", 710, boss.get(), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(battle::youriki_check(system, c.record, *c.unit, false), c.expected) << c.name;

    // The second rate (0.5) rolls on the youriki stream, two steps a roll.
    auto streams = data::dungeon_instance().get().streams;
    // The outcome of the roll does not matter here, only its cost. Comparing all the streams
    // afterwards also proves that no other stream moved.
    battle::youriki_check(system, 710, *plain, true);
    streams[2].discard(2);
    EXPECT_EQ(data::dungeon_instance().get().streams, streams);

    ASSERT_TRUE(battle::_BTL_ZakoYourikiCanceller());
    EXPECT_EQ(battle::youriki_check(system, 710, *plain, false), 0) << "the normal gate is shut";
    EXPECT_EQ(battle::youriki_check(system, 710, *mutant, false), 2);
    // The one rank ends at 10, so a value of 10 leaves no room, and even the mutant that got 2
    // just before gets nothing.
    data::set_valet_youriki(710, 10);
    EXPECT_EQ(battle::youriki_check(system, 710, *mutant, false), 0) << "at the limit";
    // Gives the room back, so that the last refusal is due to the special gate and not to the
    // limit.
    data::set_valet_youriki(710, 0);
    ASSERT_TRUE(battle::_BTL_BossGrabCanceller());
    EXPECT_EQ(battle::youriki_check(system, 710, *mutant, false), 0) << "the special gate";
}

TEST_F(DefeatChecksTest, PopupsNeedAVariantACountAndAPlayer) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // A popup is placed at the player's cell. With no player on the floor there is no place for
    // it, and the call must do nothing.
    battle::_BTL_PopupKotodama(123, 1, false);
    EXPECT_TRUE(pushed_.empty()) << "no player";
    AddPlayer(system, 710, 4, 2);
    battle::_BTL_PopupKotodama(123, 0, true);
    battle::_BTL_PopupYoukon(0, true);
    EXPECT_TRUE(pushed_.empty()) << "variant 0, count 0";
    battle::_BTL_PopupKotodama(123, 1, false);
    ASSERT_EQ(pushed_.size(), 1u);
    EXPECT_EQ(pushed_[0].kind, command_kind_t::pop_any);
    // Unit 123 becomes group 120, which is 0x78, added to 0x08100000 for variant 1.
    EXPECT_EQ(pushed_[0].ints, (std::vector<std::int32_t>{0x08100078}));
    // The player's cell from AddPlayer, 4 and 2, passed on as real numbers.
    EXPECT_EQ(pushed_[0].reals, (std::vector<double>{4.0, 2.0}));
    battle::_BTL_PopupYoukon(3, true);
    // One command from the kotodama before and three from this call. The indexes 1 to 3 below are
    // therefore the youkon popup's own commands, in the order they were pushed.
    ASSERT_EQ(pushed_.size(), 4u);
    EXPECT_EQ(pushed_[1].kind, command_kind_t::pop_any_at);
    EXPECT_EQ(pushed_[2].seconds, 0.25);
    EXPECT_EQ(pushed_[3].kind, command_kind_t::log);
    EXPECT_EQ(pushed_[3].after, 2);
}

}  // namespace
