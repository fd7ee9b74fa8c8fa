// Whether a unit may act and use a skill: seal masks, the skill's own
// restrictions, MP, the order of the inactivity reasons, and the companion
// requirement.
#include "battle/units/skill_usability.h"

#include <gtest/gtest.h>

#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_hold.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Skills: a plain one; one of row kind 1; one per restriction flag.
constexpr std::int32_t kPlain = 0x10000200;
// Has effect_kind 1 in its record, the kind that seal bit 0x100 refuses.
constexpr std::int32_t kKind1 = 0x10000201;
constexpr std::int32_t kByte54Bit7 = 0x10000202;
constexpr std::int32_t kFullHp = 0x10000203;
constexpr std::int32_t kNeedsPassive = 0x10000204;
constexpr std::int32_t kForbidsPassive = 0x10000205;
// No unit can use it: one without the kind-40 passive misses the need, and one with it breaks the
// ban.
constexpr std::int32_t kNeedsAndForbids = 0x10000206;
constexpr std::int32_t kNotHeld = 0x10000207;
// The cost of 127 is not compared as a number: one point of MP is enough.
constexpr std::int32_t kAllMp = 0x10000208;
constexpr std::int32_t kAlways = 0x10000209;
// Seal passives (condition id = passive id), each with its mask.
constexpr std::int32_t kSealLow = 0x24000200;      // 0x08 | 0x10 | 0x20 | 0x100
constexpr std::int32_t kSealItems = 0x24000201;    // 0x200 | 0x400 | 0x800
constexpr std::int32_t kSealActions = 0x24000202;  // 0x02
constexpr std::int32_t kSealNoKind1 = 0x24000203;  // 0x08 | 0x10 | 0x20
constexpr std::int32_t kKind40 = 0x24000204;
constexpr std::int32_t kDormant = 0x24000205;  // kind 54
constexpr std::int32_t kBig = 301;             // maximum HP 100
constexpr std::int32_t kInert = 302;           // object flag, not exempt

// Writes its own small set of records before each test. Conditions and passives share their ids,
// so giving a unit a condition also brings the passive whose mask or kind is under test.
class SkillUsabilityTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 100\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000100\nrank 0\n"
            "record\nid 0x10000105\nrank 5\n"
            "record\nid 0x1000010A\nrank 10\n"
            "record\nid 0x10000200\n"
            "record\nid 0x10000201\neffect_kind 1\n"
            "record\nid 0x10000202\nflag_bytes[8] 0x80\n"
            "record\nid 0x10000203\nflag_bytes[6] 0x40\n"
            "record\nid 0x10000204\nflag_bytes[9] 0x80\n"
            "record\nid 0x10000205\nflag_bytes[10] 0x01\n"
            "record\nid 0x10000206\nflag_bytes[9] 0x80\nflag_bytes[10] 0x01\n"
            "record\nid 0x10000207\nflag_bytes[11] 0x04\n"
            "record\nid 0x10000208\nmp_cost 127\n"
            "record\nid 0x10000209\neffect_kind 2\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000200\nrecord\nid 0x24000201\n"
            "record\nid 0x24000202\nrecord\nid 0x24000203\nrecord\nid 0x24000204\n"
            "record\nid 0x24000205\nrecord\nid 0x24000004\nrecord\nid 0x24000002\n");
        // Kind 25 is the seal kind and param[0] its mask, the sum of its bits: 0x138 is 0x100 +
        // 0x20 + 0x10 + 0x08, and 0xE00 is 0x800 + 0x400 + 0x200. A changed mask changes the
        // expected cases below.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000200\nkind 25\nparam[0] 0x138\n"
            "record\nid 0x24000201\nkind 25\nparam[0] 0xE00\n"
            "record\nid 0x24000202\nkind 25\nparam[0] 0x02\n"
            "record\nid 0x24000203\nkind 25\nparam[0] 0x38\n"
            "record\nid 0x24000204\nkind 40\n"
            "record\nid 0x24000205\nkind 54\n"
            "record\nid 0x24000004\nkind 1\n"
            "record\nid 0x24000002\nkind 1\n");
    }

    static info::skillinf_t Skill(std::int32_t id) { return info::skillinf_by_id(id); }
    static void Give(battle::unit::unit_t& unit, std::int32_t condition) {
        unit.add_passive(info::conditioninf_by_id(condition), 10);
    }
};

TEST_F(SkillUsabilityTest, SealMasksJoinedFromEveryPassive) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Masks of several passives are joined bit by bit before the test. Low and Items give 0x138 |
    // 0xE00 = 0xF38, which closes skills altogether, even the always kind that no single bit of it
    // refuses. NoKind1 and Items give 0xE38, one bit short, so skills in general stay open; the
    // missing bit is 0x100, which is also why the kind-1 skill passes there and fails under Low
    // alone.
    const struct {
        std::vector<std::int32_t> seals;
        bool any_skill;
        bool plain;
        bool kind1;
        bool always;
    } cases[] = {
        {{}, true, true, true, true},
        // 0x08 to 0x800 spread over two passives: no skill at all.
        {{kSealLow, kSealItems}, false, false, false, false},
        // Without 0x100 some skills pass, among them the plain one; the
        // kind-1 skill too, and nothing seals the always kind (0x80).
        {{kSealNoKind1, kSealItems}, true, true, true, true},
        {{kSealLow}, true, true, false, true},
        // 0x02 takes no part in skill seals.
        {{kSealActions}, true, true, true, true},
    };
    // Units of earlier cases stay on the map, so each takes its own column. The messages print x
    // after the increment, one more than the column of the unit that failed.
    int x = 1;
    for (const auto& c : cases) {
        const auto unit = Npc(system, kEnemyKind, 0, x++, 1);
        for (const std::int32_t seal : c.seals) Give(*unit, seal);
        EXPECT_EQ(unit->can_use_any_skill(), c.any_skill) << x;
        EXPECT_EQ(logic::can_use_skill(*unit, Skill(kPlain)), c.plain) << x;
        EXPECT_EQ(logic::can_use_skill(*unit, Skill(kKind1)), c.kind1) << x;
        EXPECT_EQ(unit->may_use_kind1_skills(), c.kind1) << x;
        EXPECT_EQ(logic::can_use_skill(*unit, Skill(kAlways)), c.always) << x;
    }
}

// Asks about the mask alone, without a unit. The plain skill passes with all 32 bits set, so its
// refusal under 0xF38 in the unit test comes from the separate any-skill check and not from here.
// 0xE38 lacks 0x100 and so lets the kind-1 skill through.
TEST_F(SkillUsabilityTest, MaskTestPerSealBit) {
    const struct {
        std::int32_t skill;
        std::uint32_t mask;
        bool allowed;
    } cases[] = {
        {kByte54Bit7, 0, true},     {kByte54Bit7, 0x08, false}, {kByte54Bit7, 0x10, true},
        {kKind1, 0x100, false},     {kKind1, 0xE38, true},      {kAlways, 0x80, false},
        {kPlain, 0xFFFFFFFF, true},  // the plain skill has none of the sealed traits
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::skill_allowed_by_mask(Skill(c.skill), c.mask), c.allowed)
            << std::hex << c.skill << " " << c.mask;
}

TEST_F(SkillUsabilityTest, OwnRestrictionsOfTheSkill) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto plain = Npc(system, kEnemyKind, 0, 1, 1);
    const auto with40 = Npc(system, kEnemyKind, 0, 2, 1);
    Give(*with40, kKind40);
    EXPECT_FALSE(logic::can_use_skill(*plain, Skill(kNeedsPassive)));
    EXPECT_TRUE(logic::can_use_skill(*with40, Skill(kNeedsPassive)));
    EXPECT_TRUE(logic::can_use_skill(*plain, Skill(kForbidsPassive)));
    EXPECT_FALSE(logic::can_use_skill(*with40, Skill(kForbidsPassive)));
    EXPECT_FALSE(logic::can_use_skill(*plain, Skill(kNeedsAndForbids)));
    EXPECT_FALSE(logic::can_use_skill(*with40, Skill(kNeedsAndForbids)));

    // A held unit can act no more and cannot use a skill marked against
    // holds; the holder neither.
    const auto holder = Npc(system, kEnemyKind, 0, 3, 1);
    const auto held = Npc(system, kEnemyKind, 0, 4, 1);
    EXPECT_TRUE(held->can_act());
    // The first argument is the holder, the second the held unit. can_act was true just before, so
    // the change comes from the hold.
    battle::unit::unit_t::hold(*holder, *held);
    EXPECT_FALSE(held->can_act());
    EXPECT_FALSE(logic::can_use_skill(*held, Skill(kNotHeld)));
    EXPECT_FALSE(logic::can_use_skill(*holder, Skill(kNotHeld)));
    // can_use_skill does not depend on can_act: the held unit may not act, yet a skill without the
    // mark still passes.
    EXPECT_TRUE(logic::can_use_skill(*held, Skill(kPlain)));
    EXPECT_TRUE(logic::can_use_skill(*plain, Skill(kNotHeld)));
}

TEST_F(SkillUsabilityTest, FullHpComparesWholeHitPoints) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // The current value is cut to whole points, not rounded: 99.99 counts as 99 and fails against
    // 100, while 100.4 counts as 100 and passes.
    const struct {
        double hp;
        bool allowed;
    } cases[] = {{99.5, false}, {99.99, false}, {100.0, true}, {100.4, true}};
    for (const auto& c : cases) {
        const auto unit = Npc(system, kBig, 0, 1, 1, c.hp);
        ASSERT_DOUBLE_EQ(unit->max_hp(), 100.0);
        EXPECT_EQ(logic::can_use_skill(*unit, Skill(kFullHp)), c.allowed) << c.hp;
        system.units.erase(unit->id());
    }
}

TEST_F(SkillUsabilityTest, MpCostOf127AsksForOnePointUnlessTheFloorIsFree) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    auto& vars = vessik::data::ivalue_section();
    vars.resize(15, 0);
    vars[14] = 20;
    const auto unit = Npc(system, kEnemyKind, 0, 1, 1);
    battle::unit::set_player_mp(1);
    EXPECT_TRUE(logic::can_use_skill_mp(*unit, Skill(kAllMp)));
    battle::unit::set_player_mp(0);
    EXPECT_FALSE(logic::can_use_skill_mp(*unit, Skill(kAllMp)));
    EXPECT_TRUE(logic::can_use_skill_mp(*unit, Skill(kPlain)));
    // MP is still 0 here and stays so to the end. The word is set first and the derived flags are
    // refreshed after it. The refusal that follows shows that reveal flags alone do not make
    // skills free; the attribute set next does.
    system.floor_state.words[1] = 0x7F;  // every reveal flag: no attribute
    system.floor_state.refresh_flags();
    EXPECT_FALSE(logic::can_use_skill_mp(*unit, Skill(kAllMp)));
    SetFloorAttributes(system, logic::kFreeSkillsFloor);
    EXPECT_TRUE(logic::can_use_skill_mp(*unit, Skill(kAllMp)));
}

TEST_F(SkillUsabilityTest, InactivityReasonsInTheirOrder) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto inert = Npc(system, kInert, 0x0100, 1, 1);
    const auto enemy = Npc(system, kEnemyKind, 0x0100, 2, 1);
    const auto ally = Npc(system, kEnemyKind, 0x0002, 3, 1);
    EXPECT_EQ(inert->inactive_reason(), 1);
    EXPECT_EQ(enemy->inactive_reason(), 0);
    // The presence of a record is enough to stop the world. The inert unit, also on the enemy
    // side, would match both reasons; 1 is answered because the object test comes first.
    system.floor_state.stw = std::make_shared<battle::stw_record_t>();
    EXPECT_EQ(inert->inactive_reason(), 1) << "the object before the stopped world";
    EXPECT_EQ(enemy->inactive_reason(), 6);
    EXPECT_EQ(ally->inactive_reason(), 0) << "only the enemy side stands still";
    EXPECT_FALSE(enemy->can_act());
    EXPECT_FALSE(enemy->can_use_any_skill());
    system.floor_state.stw.reset();

    // The extra entries count on top of the dormant passive: none gives 2, the first 3, the second
    // 4. Both together have a code of their own, 5, so the reasons are combined and the first
    // match does not simply win.
    const struct {
        std::vector<std::int32_t> entries;
        std::int32_t reason;
    } dormant[] = {{{}, 2}, {{0x24000004}, 3}, {{0x24000002}, 4}, {{0x24000004, 0x24000002}, 5}};
    int x = 4;
    for (const auto& c : dormant) {
        const auto unit = Npc(system, kEnemyKind, 0, x++, 1);
        Give(*unit, kDormant);
        for (const std::int32_t entry : c.entries) Give(*unit, entry);
        EXPECT_EQ(unit->inactive_reason(), c.reason) << x;
    }
}

TEST_F(SkillUsabilityTest, CompanionRequirementTakesTheSmallerOfUnlocksAndDp) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    battle::unit::set_player_dp(10.0f);
    const info::skillinf_t five = Skill(kSkill5);
    // No free companion: nothing unlocked, whatever the DP.
    EXPECT_FALSE(logic::is_skill_usable(*player, five, true));
    vessik::data::dvalet_section()[400] = {1, 1, 0, {}, 0};
    // Raised after the new companion entry is written, because the query above already asked while
    // no companion was free.
    battle::unit::raise_valet_roster_counter();
    EXPECT_TRUE(logic::is_skill_usable(*player, five, true));
    // With the companion unlocked, DP becomes the smaller limit: 4.9 is short of the 5 needed,
    // although it would round up to it. The rank-0 skill still passes at the same DP.
    battle::unit::set_player_dp(4.9f);
    EXPECT_FALSE(logic::is_skill_usable(*player, five, true));
    EXPECT_TRUE(logic::is_skill_usable(*player, Skill(kSkill0), true));
}

}  // namespace
