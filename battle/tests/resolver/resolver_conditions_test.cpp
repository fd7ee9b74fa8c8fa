// The skill resolver's condition services: conditions broken by a use, the
// per-skill condition lists of kinds 116 and 130 and their tests on a
// target, and the side test of an effect row.
#include "battle/resolver/resolver_conditions.h"

#include <gtest/gtest.h>

#include "battle/resolver/logic_target_record.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Conditions a use may break, and the conditions whose passives break them.
constexpr std::int32_t kBrokenA = 0x24000401;
constexpr std::int32_t kBrokenB = 0x24000402;
constexpr std::int32_t kBreakerA = 0x24000403;  // kind 160, p1 0x10 -> kBrokenA
constexpr std::int32_t kBreakerB = 0x24000404;  // kind 160, p1 0x08 -> kBrokenB
// Kind-116 passives naming kBrokenA for kSkill and kBrokenB for kOther.
constexpr std::int32_t kRequires = 0x24000405;
constexpr std::int32_t kRequiresOther = 0x24000406;

constexpr std::int32_t kSkill = 0x10000400;    // neither bit
constexpr std::int32_t kFlagged = 0x10000401;  // byte 0x51 bit 4
constexpr std::int32_t kMasked = 0x10000402;   // byte 0x55 bit 0
constexpr std::int32_t kOther = 0x10000403;

class ResolverConditionsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000401\nrecord\nid 0x24000402\nrecord\nid 0x24000403\n"
            "record\nid 0x24000404\nrecord\nid 0x24000405\nrecord\nid 0x24000406\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000401\nkind 210\n"
            "record\nid 0x24000402\nkind 211\n"
            "record\nid 0x24000403\nkind 160\nparam[0] 0x10\nparam[1] 0x24000401\n"
            "record\nid 0x24000404\nkind 160\nparam[0] 0x08\nparam[1] 0x24000402\n"
            "record\nid 0x24000405\nkind 116\nparam[0] 0x24000401\nparam[1] 0x10000400\n"
            "record\nid 0x24000406\nkind 116\nparam[0] 0x24000402\nparam[1] 0x10000403\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000400\n"
            "record\nid 0x10000401\nflag_bytes[5] 0x10\n"
            "record\nid 0x10000402\nflag_bytes[9] 0x01\n"
            "record\nid 0x10000403\n"
            "record\nid 0x10000410\ncondition_mask 0x03\n"
            "record\nid 0x10000411\ncondition_mask 0x09\n"
            "record\nid 0x10000412\ncondition_mask 0\n");
    }
    static void Give(battle::unit::unit_t& unit, std::int32_t id) {
        unit.add_passive(info::conditioninf_by_id(id), 5);
    }
};

// p1 0x10 refuses skills with byte 0x55 bit 0 by its mask and also breaks
// on skills with byte 0x51 bit 4; p1 0x08 refuses neither skill here.
TEST_F(ResolverConditionsTest, AUseBreaksTheConditionsItsSkillFails) {
    const struct {
        const char* name;
        std::int32_t skill;
        bool a_broken;
    } cases[] = {
        {"byte 0x51 bit 4", kFlagged, true},
        {"refused by the mask", kMasked, true},
        {"neither bit", kSkill, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto user = Npc(system, kEnemyKind, 0x0100, 2, 2);
        for (const std::int32_t id : {kBrokenA, kBrokenB, kBreakerA, kBreakerB}) Give(*user, id);
        logic::target_record_t record(user);
        act::action_t action(&system, {}, 0, 0, act::user_t(*user, false, false), false);
        logic::break_conditions_on_use(action, info::skillinf_by_id(c.skill), record);
        EXPECT_EQ(user->has_passive_id(kBrokenA), !c.a_broken);
        EXPECT_TRUE(user->has_passive_id(kBrokenB)) << "its mask allows every skill here";
        EXPECT_TRUE(user->has_passive_id(kBreakerA));
        EXPECT_EQ(record.conditions_changed, c.a_broken ? 1 : 0);
        if (!c.a_broken) {
            EXPECT_TRUE(action.suborders.empty());
        }
        system.units.clear();
        battle::_BTL_Release();
    }
}

TEST_F(ResolverConditionsTest, SkillConditionIdsFollowTheMode) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto with = Npc(system, kEnemyKind, 0x0100, 2, 2);
    Give(*with, kRequires);
    Give(*with, kRequiresOther);
    const auto without = Npc(system, kEnemyKind, 0x0100, 4, 2);
    const logic::target_record_t a(with), b(without);
    const auto skill = info::skillinf_by_id(kSkill);
    using ids = std::vector<std::int32_t>;
    EXPECT_EQ(logic::skill_condition_ids(a, skill, 0, 116), ids{kBrokenA}) << "p2 names the skill";
    EXPECT_EQ(logic::skill_condition_ids(a, skill, 1, 116), ids{kBrokenA});
    EXPECT_EQ(logic::skill_condition_ids(a, skill, 2, 116), ids{}) << "another mode";
    EXPECT_EQ(logic::skill_condition_ids(b, skill, 0, 116), ids{});
    EXPECT_EQ(logic::skill_condition_ids(a, skill, 0, 130), ids{}) << "no kind-130 passive";
}

TEST_F(ResolverConditionsTest, TargetsAreTestedAgainstTheConditionLists) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto target = Npc(system, kEnemyKind, 0x0100, 2, 2);
    Give(*target, kBrokenA);
    const logic::target_record_t t(target);
    using ids = std::vector<std::int32_t>;
    const struct {
        ids list;
        bool lacks;
        bool has_none;
    } cases[] = {
        {{}, false, false},  // an empty list excludes nobody
        {{kBrokenA}, false, false},
        {{kBrokenB}, true, true},
        {{kBrokenA, kBrokenB}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list.size() << " ids");
        EXPECT_EQ(logic::lacks_some_condition(c.list, t), c.lacks);
        EXPECT_EQ(logic::has_none_of_conditions(c.list, t), c.has_none);
    }
}

// The row's mask is read against the target's own side bytes: 0x03 asks
// for the player's unit, 0x09 for an ordinary enemy, 0 for anyone.
TEST_F(ResolverConditionsTest, AnEffectRowMatchesTheTargetsSide) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const logic::target_record_t player(AddPlayer(system, kPlayerKind, 1, 1));
    const logic::target_record_t enemy(Npc(system, kEnemyKind, 0x0100, 3, 1));
    const struct {
        std::int32_t row;
        bool player;
        bool enemy;
    } cases[] = {{0x10000410, true, false}, {0x10000411, false, true}, {0x10000412, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto row = info::skillinf_by_id(c.row);
        EXPECT_EQ(logic::target_side_matches(player, row), c.player);
        EXPECT_EQ(logic::target_side_matches(enemy, row), c.enemy);
    }
}

}  // namespace
