// Skill use from the camp's menus over a running battle: which executor a
// chosen skill reaches and what the menu is answered, the texts the skill
// rows show, and the tests that enable them.
#include "battle/io/skill_uses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/driver/driver_clock.h"
#include "battle/system/auto_save.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/driver/driver_floor_support.h"
#include "battle/units/player_unit.h"
#include "battle/units/valet_unit.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace battle = vessik::battle;
namespace io_ops = vessik::battle::io_ops;

namespace {

using battle_test::g_now;

// The player's character and its basic attack (a player skill: byte 0x54
// bit 7), a plain skill, a player skill that is not the basic attack, a
// summon (effect kind 75) whose companion has the same id, and the skill
// that asks for a player.
constexpr std::int32_t kHero = 10;
constexpr std::int32_t kBasicAttack = 0x10000401;
constexpr std::int32_t kPlainSkill = 0x10000402;
constexpr std::int32_t kOtherPlayerSkill = 0x10000403;
constexpr std::int32_t kSummon = 0x10000404;
constexpr std::int32_t kNeedsPlayer = 0x1000002C;
// Deviltry records: a cost of 7, and a cost of 0.
constexpr std::int32_t kCostly = 0x10000405;
constexpr std::int32_t kFree = 0x10000406;

class SkillUsesTest : public battle_test::DriverFloorTest {
protected:
    void SetUp() override {
        DriverFloorTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\n"
            "record\nid 0x10000404\nkind 1\nsize 1\n");
        WriteRecords(
            "table btMaster\nrecord\nid 10\nlearn_skill[0] 0x10000401\nlearn_from[0] 0\n"
            "learn_to[0] 99\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x1000002C\n"
            "record\nid 0x10000401\nflag_bytes[8] 0x80\n"
            "record\nid 0x10000402\n"
            "record\nid 0x10000403\nflag_bytes[8] 0x80\n"
            "record\nid 0x10000404\neffect_kind 75\n"
            "record\nid 0x10000405\nrecord\nid 0x10000406\n");
        WriteRecords(
            "table btDeviltry\nrecord\nid 0x10000405\nneed 7\nrecord\nid 0x10000406\nneed 0\n");
        Texts(R"({"0": {"132": "DP %d"},
                  "1": {"268436484": ["Summon", "Calls the fox.", "", "The fox is here."],
                        "268436482": ["Plain", "A plain skill."]}})");
    }
    void TearDown() override {
        vessik::data::sections().items.change().items.clear();
        DriverFloorTest::TearDown();
    }

    static info::skillinf_t Skill(std::int32_t id) { return info::skillinf_by_id(id); }
};

// What each use operation answers and which turn it leaves recorded: a use
// is the player's turn of kind 4, the basic attack one of kind 3 with the
// held confirm swallowed; the use on an entry is played but keeps the menu
// open (-1).
TEST_F(SkillUsesTest, EachUseReachesItsExecutorAndAnswersTheMenu) {
    using use_fn = std::int32_t (*)(battle::system_t&, battle::main_t&, const info::skillinf_t&,
                                    const vessik::inputter::state_t&);
    const use_fn use_skill = &io_ops::use_skill;
    const use_fn use_or_attack = &io_ops::use_skill_or_attack;
    const use_fn on_entry_0 = [](battle::system_t& s, battle::main_t& d, const info::skillinf_t& k,
                                 const vessik::inputter::state_t& st) {
        return io_ops::use_skill_on_entry(s, d, k, 0, st);
    };
    const use_fn on_entry_5 = [](battle::system_t& s, battle::main_t& d, const info::skillinf_t& k,
                                 const vessik::inputter::state_t& st) {
        return io_ops::use_skill_on_entry(s, d, k, 5, st);
    };
    const use_fn targeted = [](battle::system_t& s, battle::main_t& d, const info::skillinf_t& k,
                               const vessik::inputter::state_t& st) {
        return io_ops::use_skill_targeted(s, d, k, 3, st);
    };
    struct case_t {
        const char* name;
        use_fn use;
        std::int32_t skill;
        bool with_player;
        std::int32_t result;
        std::int32_t command;  // last_command afterwards; 7 = untouched
        bool swallowed;
    };
    const case_t cases[] = {
        {"a skill", use_skill, kPlainSkill, true, 6, battle::kCommandUse, false},
        {"the basic attack through use_skill is a use", use_skill, kBasicAttack, true, 6,
         battle::kCommandUse, false},
        {"the basic attack goes to the attack", use_or_attack, kBasicAttack, true, 6,
         battle::kCommandAttack, true},
        {"another player skill is a use", use_or_attack, kOtherPlayerSkill, true, 6,
         battle::kCommandUse, false},
        {"a plain skill through use_skill_or_attack", use_or_attack, kPlainSkill, true, 6,
         battle::kCommandUse, false},
        {"a targeted use", targeted, kPlainSkill, true, 6, battle::kCommandUse, false},
        {"a use on an entry keeps the menu", on_entry_0, kPlainSkill, true, -1, battle::kCommandUse,
         false},
        {"an entry outside the belongings", on_entry_5, kPlainSkill, true, -1, 7, false},
        {"no skill", use_skill, 0x10000999, true, -1, 7, false},
        {"no skill to attack with", use_or_attack, 0x10000999, true, -1, 7, false},
        {"no player", use_skill, kPlainSkill, false, -1, 7, false},
        {"no player to attack", use_or_attack, kBasicAttack, false, -1, 7, false},
        {"no player for the entry", on_entry_0, kPlainSkill, false, -1, 7, false},
        {"no player for the target", targeted, kPlainSkill, false, -1, 7, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto& items = vessik::data::sections().items.change().items;
        items.clear();
        items.push_back(vessik::data::item_t{});
        items.back().id = 0x02000101;
        items.back().count_or_owner = 1;
        battle::system_t& system = Start(c.with_player);
        driver_->last_command = 7;
        const auto state = State();
        EXPECT_EQ(c.use(system, *driver_, Skill(c.skill), state), c.result);
        EXPECT_EQ(driver_->last_command, c.command);
        EXPECT_EQ(driver_->swallow_held, c.swallowed);
        Stop();
    }
}

// The summon's variant 3 shows only while its companion is on the floor;
// without it, or for a skill without that variant, variant 1.
TEST_F(SkillUsesTest, TheSummonTextNamesACompanionOnTheFloor) {
    battle::system_t& system = Start();
    const info::skillinf_t summon = Skill(kSummon);
    EXPECT_EQ(std::string(io_ops::skill_text(system, kSummon, &summon).c_str()), "Calls the fox.");
    auto fox = std::make_shared<battle::unit::valet_unit_t>(
        Args(system, kSummon, 6, 6, 0x02), battle::unit::valet_extension_t{{1, false}, 10});
    system.units[fox->id()] = fox;
    EXPECT_EQ(std::string(io_ops::skill_text(system, kSummon, &summon).c_str()),
              "The fox is here.");
    EXPECT_EQ(std::string(io_ops::skill_text(system, kSummon, nullptr).c_str()),
              "The fox is here.");
    const info::skillinf_t plain = Skill(kPlainSkill);
    EXPECT_EQ(std::string(io_ops::skill_text(system, kPlainSkill, &plain).c_str()),
              "A plain skill.");
    Stop();
}

// The cost line: a record with a cost ends with two spaces; no record, a
// cost of 0 or no skill give no line.
TEST_F(SkillUsesTest, TheCostLineEndsWithTwoSpaces) {
    const struct {
        std::int32_t skill;
        const char* line;
    } cases[] = {{kCostly, "DP 7  "}, {kFree, ""}, {kPlainSkill, ""}, {0x10000999, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill);
        EXPECT_EQ(std::string(io_ops::deviltry_text(Skill(c.skill)).c_str()), c.line);
    }
}

// The skill that asks for a player is never refused by that rule in a
// battle; a missing player or skill refuses every skill; the basic attack
// takes the attack test (a dormant player cannot attack).
TEST_F(SkillUsesTest, WhetherASkillMayBeUsedNow) {
    battle::system_t& system = Start();
    EXPECT_TRUE(io_ops::can_use_skill(system, Skill(kNeedsPlayer)));
    EXPECT_TRUE(io_ops::can_use_skill(system, Skill(kPlainSkill)));
    EXPECT_TRUE(io_ops::can_use_skill(system, Skill(kBasicAttack)));
    EXPECT_FALSE(io_ops::can_use_skill(system, Skill(0x10000999)));
    EXPECT_FALSE(io_ops::skill_unlocked(system, Skill(0x10000999)));
    Stop();
    battle::system_t& empty = Start(false);
    EXPECT_FALSE(io_ops::can_use_skill(empty, Skill(kNeedsPlayer)));
    EXPECT_FALSE(io_ops::skill_unlocked(empty, Skill(kPlainSkill)));
    Stop();
}

}  // namespace
