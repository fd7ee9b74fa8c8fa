// Which plan a computer unit prefers and at whom it aims: the player before
// a nearer valet, bosses on boss floors, hostile valet skills without an
// enemy, the largest plans, and the pick of the primary target.
#include "battle/ai/ai_preference.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/ai_plans_test_support.h"
#include "battle/units/unit_ai.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Skills; byte 0x54 bits 4-5 hold the relation (1 allies, 2 foes, 3 any).
constexpr std::int32_t kStrike = 0x10000800;   // foes: hostile
constexpr std::int32_t kRally = 0x10000801;    // any: support and hostile
constexpr std::int32_t kSoothe = 0x10000802;   // allies: support, target range 0x220000F3
constexpr std::int32_t kSoothe0 = 0x10000803;  // kSoothe with target range 0
// This floor and kPlainFloor get the same level, and their floor_word differs only in its upper
// half (3 against 0), so a test that swaps them changes nothing but the boss property.
constexpr std::int32_t kBossFloor = 1001;
constexpr std::int32_t kPlainFloor = 1002;

class AiPreferenceTest : public battle_test::AiPlansTest {
protected:
    void SetUp() override {
        AiPlansTest::SetUp();
        // Bits 4-5 of the flag byte give the relation: 0x10 >> 4 is 1, 0x20 gives 2 and 0x30 gives
        // 3. kSoothe and kSoothe0 differ only in target_range_id, so a different answer for the
        // same plans must come from the target range.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000800\narea_range_id 0x22000501\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000801\narea_range_id 0x22000501\nflag_bytes[8] 0x30\n"
            "record\nid 0x10000802\narea_range_id 0x22000501\ntarget_range_id 0x220000F3\n"
            "flag_bytes[8] 0x10\n"
            "record\nid 0x10000803\narea_range_id 0x22000501\nflag_bytes[8] 0x10\n");
        WriteRecords(
            "table btFloor\n"
            "record\nid 1001\nlevel 1\nfloor_word 0x00030001\n"
            "record\nid 1002\nlevel 1\nfloor_word 0x00000001\n");
    }

    // The map is one open room of 9 by 7 cells (x 1-9, y 1-7), so no wall comes between units
    // placed inside it.
    battle::system_t& RoomOn(std::int32_t floor) {
        return FloorAt({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                        "#111111111#", "#111111111#", "#111111111#", "###########"},
                       floor, 1);
    }

    // The decision comes in by reference, so a test can ask about several skills or plan lists
    // with one decision and be sure that nothing else changed.
    static logic::ai_preference_t Prefer(logic::ai_decision_t& decision, std::int32_t skill,
                                         const logic::ai_plans_t& plans) {
        const logic::ai_candidate_t candidate(decision, info::skillinf_by_id(skill));
        return logic::prefer_plans(candidate, plans);
    }
    // Call this only when a plan was chosen: direction is -1 when all plans were dropped, and that
    // would index outside the targets. A target that is gone locks to null, so the comparison
    // fails instead of crashing.
    static std::shared_ptr<unit::unit_t> Primary(logic::ai_preference_t& preference) {
        return preference.primary_targets[preference.direction].lock();
    }
};

TEST_F(AiPreferenceTest, AnEnemyAimsAtThePlayerBeforeANearerValet) {
    battle::system_t& system = Room();
    const auto enemy = Npc(system, 110, kEnemySide, 4, 4);
    const auto valet = Npc(system, 120, kCompanionSide, 5, 4);
    const auto player = AddPlayer(system, 10, 4, 7);
    logic::ai_decision_t decision = Decision(enemy, player);
    // Each plan hits one unit and the valet's plan comes first, so neither the hit count nor the
    // order of plans can lead to direction 4. Only the preference for the player does, although it
    // stands three cells away and the valet one.
    logic::ai_preference_t chosen = Prefer(decision, kStrike, {{2, 0, {valet}}, {4, 0, {player}}});
    EXPECT_EQ(chosen.direction, 4);
    EXPECT_EQ(Primary(chosen), player);
}

TEST_F(AiPreferenceTest, AValetPrefersBossesOnlyOnBossFloors) {
    struct case_t {
        const char* name;
        std::int32_t floor;
        std::int32_t direction;
        bool boss;
    };
    const case_t cases[] = {
        {"boss floor: the boss", kBossFloor, 6, true},
        {"other floor: the first enemy", kPlainFloor, 2, false},
    };
    // The foe's plan is listed first, so on the plain floor direction 2 is simply the first plan.
    // On the boss floor the choice has to pass over it to reach direction 6.
    for (const case_t& c : cases) {
        {
            battle::system_t& system = RoomOn(c.floor);
            const auto valet = Npc(system, 110, kCompanionSide, 4, 4);
            const auto foe = Npc(system, 120, kEnemySide, 5, 4);
            const auto boss = Npc(system, 120, kBossSide, 3, 4);
            logic::ai_decision_t decision = Decision(valet);
            logic::ai_preference_t chosen =
                Prefer(decision, kStrike, {{2, 0, {foe}}, {6, 0, {boss}}});
            EXPECT_EQ(chosen.direction, c.direction) << c.name;
            EXPECT_EQ(Primary(chosen), c.boss ? boss : foe) << c.name;
        }
        // The inner block ends first, so the units and the decision are dropped while their system
        // still exists. The next case then builds its floor from nothing.
        battle::_BTL_Release();
    }
}

TEST_F(AiPreferenceTest, AValetsHostileSkillWithoutAnEnemyNeedsTheSupportBit) {
    battle::system_t& system = Room();
    const auto player = AddPlayer(system, 10, 5, 4);
    const auto valet = Npc(system, 110, kCompanionSide, 4, 4);
    logic::ai_decision_t decision = Decision(valet, player);
    // The only unit hit is on the valet's own side. Relation 2 finds no foe in it and the plan
    // falls away, while relation 3 also covers support and keeps the same plan.
    const logic::ai_plans_t plans = {{2, 0, {player}}};
    EXPECT_EQ(Prefer(decision, kStrike, plans).direction, -1) << "plans existed, all dropped";
    logic::ai_preference_t chosen = Prefer(decision, kRally, plans);
    EXPECT_EQ(chosen.direction, 2);
    EXPECT_EQ(Primary(chosen), player);
}

TEST_F(AiPreferenceTest, TiesGoToTheFirstOfThePlansHittingMostUnits) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    const auto a = Npc(system, 120, kEnemySide, 1, 1);
    const auto b = Npc(system, 120, kEnemySide, 2, 1);
    const auto c = Npc(system, 120, kEnemySide, 3, 1);
    logic::ai_decision_t decision = Decision(user);
    struct case_t {
        const char* name;
        std::int32_t skill;
        logic::ai_plans_t plans;
        std::int32_t direction;
    };
    // With a target range, the largest hit count wins and the earliest plan keeps a tie: counts 3,
    // 1, 3 give direction 1, and 1, 3, 3 give direction 3. With range 0 the counts are not
    // compared, so a plan hitting one unit beats a later one hitting three, and even an empty
    // first plan is chosen.
    const case_t cases[] = {
        {"3, 1, 3", kSoothe, {{1, 0, {a, b, c}}, {3, 0, {a}}, {5, 0, {c, b, a}}}, 1},
        {"1, 3, 3", kSoothe, {{1, 0, {a}}, {3, 0, {a, b, c}}, {5, 0, {c, b, a}}}, 3},
        {"range 0: 1 before 3", kSoothe0, {{1, 0, {a}}, {3, 0, {a, b, c}}}, 1},
        {"range 0: empty plans only", kSoothe0, {{6, 0, {}}, {7, 0, {}}}, 6},
    };
    for (const case_t& t : cases)
        EXPECT_EQ(Prefer(decision, t.skill, t.plans).direction, t.direction) << t.name;
}

TEST_F(AiPreferenceTest, ACompanionPicksTheUnitInThePlansDirectionThenTheNearest) {
    battle::system_t& system = Room();
    const auto valet = Npc(system, 110, kCompanionSide, 4, 4);
    const auto off_near = Npc(system, 120, kEnemySide, 5, 5);   // south-east, 1 away
    const auto east_far = Npc(system, 120, kEnemySide, 7, 4);   // east, 3 away
    const auto east_near = Npc(system, 120, kEnemySide, 6, 4);  // east, 2 away
    logic::ai_decision_t decision = Decision(valet);
    const logic::ai_candidate_t candidate(decision, info::skillinf_by_id(kStrike));
    struct case_t {
        const char* name;
        logic::unit_list_t list;
        std::size_t best;
    };
    // Direction 2 is east. In the first row off_near is closer but lies south-east, so index 1
    // wins. In the second, both eastern units qualify and 2 cells beat 3, giving index 2. The last
    // row lists one unit twice, and the lower index stays.
    const case_t cases[] = {
        {"in the direction first", {off_near, east_far}, 1},
        {"then the nearest", {east_far, off_near, east_near}, 2},
        {"ties keep the earlier", {east_near, east_near}, 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::best_target_in_direction(candidate, c.list, 2), c.best) << c.name;
    // This is the list of the second row again: for a companion, the full pick agrees with the
    // index found above, with no random choice between the units.
    EXPECT_EQ(logic::pick_primary_target(candidate, {east_far, off_near, east_near}, 2), east_near);
}

TEST_F(AiPreferenceTest, AnEnemyWithAPlainAreaPicksUniformlyOnItsPickEngine) {
    battle::system_t& system = Room();
    const auto enemy = Npc(system, 120, kEnemySide, 4, 4);
    const auto a = Npc(system, 110, kPlayerSide, 4, 3);
    const auto b = Npc(system, 110, kPlayerSide, 5, 3);
    const auto c = Npc(system, 110, kPlayerSide, 3, 3);
    logic::ai_decision_t decision = Decision(enemy);
    const logic::ai_candidate_t candidate(decision, info::skillinf_by_id(kStrike));
    // This must be a reference: the seed has to reach the unit's own engine, and the last check
    // has to read that engine after the pick.
    battle::engine64_t& engine = battle::unit_ai_get(*enemy).second_engine;
    engine = battle_test::Engine64(0x0123456789ABCDEFull);
    // The copy is taken before the pick and stepped by hand, so it predicts both the number drawn
    // and the state left behind. The remainder of the draw by 3 is the index into the list, which
    // makes the order of a, b and c matter.
    battle::engine64_t expected = engine;
    const std::uint32_t draw = expected.next();
    const logic::unit_list_t list = {a, b, c};
    EXPECT_EQ(logic::pick_primary_target(candidate, list, 0), list[draw % 3]);
    EXPECT_EQ(engine, expected) << "one step of the pick engine per pick";
}

TEST_F(AiPreferenceTest, OnlyUnitsOfOtherKindGroupsBecomeThePrimaryTarget) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);       // group 11
    // The kin is on the opposing side just as the stranger is, and it is listed first, so only its
    // group can rule it out.
    const auto kin = Npc(system, 111, kPlayerSide, 4, 3);       // group 11
    const auto stranger = Npc(system, 120, kPlayerSide, 5, 3);  // group 12
    logic::ai_decision_t decision = Decision(user);
    const logic::ai_candidate_t candidate(decision, info::skillinf_by_id(kStrike));
    // A copy, not a reference, or the comparison below would hold the engine against itself. An
    // extra draw for a single remaining unit would shift every later pick made from this engine.
    const battle::engine64_t before = battle::unit_ai_get(*user).second_engine;
    EXPECT_EQ(logic::pick_primary_target(candidate, {kin, stranger}, 0), stranger);
    EXPECT_EQ(battle::unit_ai_get(*user).second_engine, before) << "one left: no draw";
}

}  // namespace
