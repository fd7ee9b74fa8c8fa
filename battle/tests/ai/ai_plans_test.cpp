// A computer unit's plans for one candidate skill: kept misses, the leader
// a valet spares, full-HP allies, a self-hitting skill, fixed shapes, the
// kind-121 exclusion and the whole weighing of a candidate.
#include "battle/ai/ai_plans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/ai_plans_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using vessik::stratum::point_t;

// Skills; byte 0x54 bits 4-5 hold the relation (1 allies, 2 foes, 3 any).
constexpr std::int32_t kJab = 0x10000600;          // the cell in front, foes
constexpr std::int32_t kKeepMend = 0x10000601;     // the neighbours, allies, keeps misses
// The relation comes from flag_bytes[8], which is byte 0x54: 0x30 shifted right by 4 gives 3, any
// unit. Byte 0x51 is flag_bytes[5], where 0x40 is bit 6 and 0x80 is bit 7.
constexpr std::int32_t kSpareLeader = 0x10000602;  // the neighbours, any, byte 0x51 bit 6
constexpr std::int32_t kMend = 0x10000603;         // the neighbours, allies, an HP row
constexpr std::int32_t kMendHit = 0x10000604;      // kMend on area range 0x220000F1
constexpr std::int32_t kSelfBlast = 0x10000605;    // the user and neighbours, any, 0x51 bit 7
constexpr std::int32_t kQuake = 0x10000606;        // the whole floor, foes
// Differs from kKeepMend only in lacking 0x40 in flag_bytes[11], and its row has the same values,
// so a different outcome between the two comes from that bit.
constexpr std::int32_t kPlainMend = 0x10000607;    // kKeepMend without keeping misses
constexpr std::int32_t kTypedJab = 0x10000608;     // kJab of type 2
constexpr std::int32_t kShun = 0x24000600;         // kind 121 for kJab: unit 110 by f2

class AiPlanBuildTest : public battle_test::AiPlansTest {
protected:
    void SetUp() override {
        AiPlansTest::SetUp();
        // A skill's effect row carries the skill's id with 0x00800000 added: 0x10000603 has its
        // row at 0x10800603. In these rows param[1] separates an HP row (23) from another
        // restoring row (5). Skills without a row here have nothing for the evaluators to weigh.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000600\narea_range_id 0x22000501\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000601\narea_range_id 0x22000502\nflag_bytes[8] 0x10\n"
            "flag_bytes[11] 0x40\n"
            "record\nid 0x10000602\narea_range_id 0x22000502\nflag_bytes[8] 0x30\n"
            "flag_bytes[5] 0x40\n"
            "record\nid 0x10000603\narea_range_id 0x22000502\nflag_bytes[8] 0x10\n"
            "record\nid 0x10000604\narea_range_id 0x220000F1\nflag_bytes[8] 0x10\n"
            "record\nid 0x10000605\narea_range_id 0x22000503\nflag_bytes[8] 0x30\n"
            "flag_bytes[5] 0x80\n"
            "record\nid 0x10000606\narea_range_id 0x220000F0\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000607\narea_range_id 0x22000502\nflag_bytes[8] 0x10\n"
            "record\nid 0x10000608\narea_range_id 0x22000501\neffect_kind 2\n"
            "flag_bytes[8] 0x20\n"
            // kKeepMend's row: a marked restoring row of another value.
            "record\nid 0x10800601\neffect_kind 3\nparam[1] 5\nflag_bytes[9] 0x10\n"
            // The HP rows of kMend and kMendHit.
            "record\nid 0x10800603\neffect_kind 3\nparam[1] 23\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800604\neffect_kind 3\nparam[1] 23\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800607\neffect_kind 3\nparam[1] 5\nflag_bytes[9] 0x10\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000600\n");
        // The passive shares its id with the condition record above, which is what the test adds
        // to the unit. param[0] names kJab as the skill concerned and amount[1] holds the id of
        // the unit to leave out, 110.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000600\nkind 121\nparam[0] 0x10000600\nparam[1] 0x80000000\n"
            "amount[1] 110.0\n");
    }

    // Keeps the list's order, so comparing the result checks the order of the units as well as
    // their number.
    static std::vector<std::uint32_t> Ids(const logic::unit_list_t& units) {
        std::vector<std::uint32_t> ids;
        for (const auto& u : units) ids.push_back(u->id());
        return ids;
    }
    // Compares addresses and not ids, because tests place several units with the same id, such as
    // the two of id 120 in the valet test.
    static bool Holds(const logic::ai_plans_t& plans, const unit::unit_t& u) {
        return std::any_of(plans.begin(), plans.end(), [&](const logic::ai_plan_t& p) {
            return std::any_of(p.units.begin(), p.units.end(),
                               [&](const auto& v) { return v.get() == &u; });
        });
    }
    // Builds a new candidate on each call, so nothing noted on one carries over to the next. A
    // test that has to look at the candidate afterwards builds its own.
    static logic::ai_plans_t Plans(logic::ai_decision_t& decision, std::int32_t skill) {
        logic::ai_candidate_t candidate(decision, info::skillinf_by_id(skill));
        return logic::build_plans(candidate, nullptr);
    }
};

TEST_F(AiPlanBuildTest, KeptMissesAreUsedEvenWhenNothingUsefulIsHit) {
    // An enemy's support skill with a marked row that finds its ally
    // neutral: scored plans of score 0 go unless misses are kept, and so do
    // plans that hit nobody.
    struct case_t {
        const char* name;
        std::int32_t skill;
        bool ally;
        logic::ai_plan_outcome_t expected;
    };
    const case_t cases[] = {
        {"no ally, misses dropped", kPlainMend, false, logic::ai_plan_outcome_t::skip},
        {"no ally, misses kept", kKeepMend, false, logic::ai_plan_outcome_t::plan},
        {"neutral ally, unscored dropped", kPlainMend, true, logic::ai_plan_outcome_t::skip},
        {"neutral ally, kept", kKeepMend, true, logic::ai_plan_outcome_t::plan},
    };
    battle::system_t& system = Room();
    // The ally at (7,5) is next to the unit at (6,5) but out of reach of the one at (2,2), so the
    // choice of user decides whether the skill finds anybody.
    const auto alone = Npc(system, 110, kEnemySide, 2, 2);
    const auto beside = Npc(system, 110, kEnemySide, 6, 5);
    const auto ally = Npc(system, 120, kEnemySide, 7, 5);
    // Verdicts are keyed by the row's id, not the skill's: 0x10000607 with 0x00800000 set gives
    // 0x10800607.
    for (const std::int32_t skill : {kPlainMend, kKeepMend})
        evaluators_.verdicts[{skill | 0x00800000, ally->id()}] = logic::kVerdictNeutral;
    for (const case_t& c : cases) {
        logic::ai_decision_t decision = Decision(c.ally ? beside : alone);
        const logic::ai_choice_t choice =
            logic::evaluate_candidate(decision, info::skillinf_by_id(c.skill));
        EXPECT_EQ(choice.outcome, c.expected) << c.name;
    }
}

TEST_F(AiPlanBuildTest, AValetSparingThePlayerNeverCountsTheLeader) {
    battle::system_t& system = Room();
    // The leader at (5,4) and the foe at (3,4) stand on either side of the valet at (4,4). Both
    // are within reach, so only the sparing rule can keep the leader out of the plans.
    const auto leader = AddPlayer(system, 10, 5, 4);
    const auto valet = Npc(system, 110, kCompanionSide, 4, 4);
    const auto foe = Npc(system, 120, kEnemySide, 3, 4);
    logic::ai_decision_t decision = Decision(valet, leader);
    const logic::ai_plans_t plans = Plans(decision, kSpareLeader);
    // An empty list would hold nobody, and the check on the leader would then pass without proving
    // anything.
    ASSERT_FALSE(plans.empty());
    EXPECT_FALSE(Holds(plans, *leader));
    EXPECT_TRUE(Holds(plans, *foe));

    // The rule is a valet's: an enemy using the skill counts the player.
    const auto enemy = Npc(system, 120, kEnemySide, 5, 5);
    // A named variable is needed because Plans takes the decision by non-const reference and
    // cannot bind a temporary.
    logic::ai_decision_t enemy_decision = Decision(enemy, leader);
    EXPECT_TRUE(Holds(Plans(enemy_decision, kSpareLeader), *leader));
}

TEST_F(AiPlanBuildTest, RemovingAUnitTakesItsCellsFromEveryEntry) {
    battle::system_t& system = Room();
    const auto gone = Npc(system, 110, kEnemySide, 2, 2);
    const auto stays = Npc(system, 120, kEnemySide, 3, 2);
    logic::targets_t targets;
    // The rectangle's end is exclusive: {2, 2, 4, 3} covers x 2 to 3 and y 2, which are the two
    // cells listed.
    targets.entries.push_back({{2, 2, 4, 3}, {{2, 2}, {3, 2}}, {gone, stays}});
    targets.entries.push_back({{2, 2, 3, 3}, {{2, 2}}, {gone}});
    logic::remove_unit_from_targets(targets, gone->id(), {2, 2, 3, 3});
    EXPECT_EQ(targets.entries[0].cells, (logic::cell_list_t{{3, 2}}));
    EXPECT_EQ(Ids(targets.entries[0].units), (std::vector<std::uint32_t>{stays->id()}));
    // The second entry held nothing but the removed unit and its cell. It stays in the list with
    // both parts empty, so the code that walks the entries has to cope with empty ones.
    EXPECT_TRUE(targets.entries[1].cells.empty());
    EXPECT_TRUE(targets.entries[1].units.empty());
}

TEST_F(AiPlanBuildTest, SupportSkillsSkipFullHpAlliesUnlessTheyHitUnitsDirectly) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    const auto hale = Npc(system, 120, kEnemySide, 5, 4, 1000.0);
    const auto hurt = Npc(system, 120, kEnemySide, 3, 4, 1.0);
    // The last argument of Npc sets how hurt the ally is. These checks make sure that 1000 really
    // fills one ally and 1 leaves the other short, since the rest of the test relies on it.
    ASSERT_GE(hale->hp(), hale->max_hp());
    ASSERT_LT(hurt->hp(), hurt->max_hp());
    logic::ai_decision_t decision = Decision(user);
    struct case_t {
        const char* name;
        std::int32_t skill;
        bool restricted;
        bool skips;
    };
    // The first row meets every condition for skipping. Each later row breaks one of them with a
    // different skill or mode, and that is enough to bring full-HP units back in.
    const case_t cases[] = {
        {"support skill with an AI HP row", kMend, false, true},
        {"area range 0x220000F1", kMendHit, false, false},
        {"restricted mode", kMend, true, false},
        {"no HP row", kKeepMend, false, false},
        {"hostile skill", kJab, false, false},
    };
    for (const case_t& c : cases) {
        // The decision is shared by all rows, so the mode has to be set before the candidate is
        // built from it.
        decision.restricted = c.restricted;
        const logic::ai_candidate_t candidate(decision, info::skillinf_by_id(c.skill));
        EXPECT_EQ(logic::skips_full_hp_targets(candidate), c.skips) << c.name;
    }
    decision.restricted = false;
    const logic::ai_plans_t plans = Plans(decision, kMend);
    EXPECT_FALSE(Holds(plans, *hale));
    EXPECT_TRUE(Holds(plans, *hurt));
}

TEST_F(AiPlanBuildTest, ASelfHittingSkillDropsTheUserOnceAnotherUnitIsHit) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    logic::ai_decision_t decision = Decision(user);
    // With nobody else in the room the user is the one unit hit, and it must stay in the plans or
    // the skill would have none.
    logic::ai_plans_t plans = Plans(decision, kSelfBlast);
    ASSERT_FALSE(plans.empty());
    for (const auto& plan : plans)
        EXPECT_EQ(Ids(plan.units), (std::vector<std::uint32_t>{user->id()})) << "alone: itself";

    // The cell (5,5) touches the user's (4,4) diagonally, so the neighbour area covers it. The
    // same decision is used again, which shows that units are looked up when plans are built.
    const auto other = Npc(system, 120, kPlayerSide, 5, 5);
    plans = Plans(decision, kSelfBlast);
    ASSERT_FALSE(plans.empty());
    for (const auto& plan : plans)
        EXPECT_EQ(Ids(plan.units), (std::vector<std::uint32_t>{other->id()}));
}

TEST_F(AiPlanBuildTest, AFixedShapeEndsTheDirectionLoopAtItsFirstPlan) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);  // facing 4
    const auto a = Npc(system, 120, kPlayerSide, 1, 1);
    const auto b = Npc(system, 120, kPlayerSide, 8, 6);
    logic::ai_decision_t decision = Decision(user);
    // Direction 3 is put first and the user's facing, 4, only fifth. A plan that took the loop's
    // first direction would report 3, so the check below can tell the two apart.
    decision.directions = {3, 0, 1, 2, 4, 5, 6, 7};
    logic::ai_candidate_t candidate(decision, info::skillinf_by_id(kQuake));
    const logic::ai_plans_t plans = logic::build_plans(candidate, nullptr);
    // Eight directions are offered and each would hit the same units on the whole floor, so one
    // plan shows that the loop stopped. It is an ASSERT because plans[0] is read next.
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].direction, 4) << "the plan takes the user's facing";
    EXPECT_EQ(Ids(plans[0].units), (std::vector<std::uint32_t>{a->id(), b->id()}));
    EXPECT_TRUE(candidate.fixed_shape);
}

TEST_F(AiPlanBuildTest, TheExclusionPassiveRemovesExactlyTheMatchedUnitsCells) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 120, kEnemySide, 4, 4);
    // The passive has to be on the user before the candidate is built, since check_121 is read
    // from the candidate right after its construction.
    user->add_passive(info::conditioninf_by_id(kShun), 3);
    const auto shunned = Npc(system, 110, kPlayerSide, 2, 2);
    const auto neighbour = Npc(system, 111, kPlayerSide, 3, 2);
    logic::ai_decision_t decision = Decision(user);
    const logic::ai_candidate_t candidate(decision, info::skillinf_by_id(kJab));
    ASSERT_TRUE(candidate.check_121);
    EXPECT_TRUE(logic::matches_exclusion_passive(candidate, *shunned)) << "unit 110 by f2";
    EXPECT_FALSE(logic::matches_exclusion_passive(candidate, *neighbour));
    // The passive names kJab in param[0], so the same user and the same unit do not match when the
    // candidate is another skill.
    const logic::ai_candidate_t other_skill(decision, info::skillinf_by_id(kQuake));
    EXPECT_FALSE(logic::matches_exclusion_passive(other_skill, *shunned)) << "another skill";

    logic::targets_t targets;
    targets.entries.push_back({{2, 2, 5, 3}, {{2, 2}, {3, 2}, {4, 2}}, {shunned, neighbour}});
    // This entry lists the shunned unit's cell but no units, so it shows that cells are removed by
    // position, even where the unit itself is not listed.
    targets.entries.push_back({{2, 2, 3, 3}, {{2, 2}}, {}});
    logic::exclude_by_passive_121(candidate, targets);
    EXPECT_EQ(Ids(targets.entries[0].units), (std::vector<std::uint32_t>{neighbour->id()}));
    // The cell (4,2) belongs to neither unit and stays, so just the cell under the shunned unit
    // goes: (2,2), (3,2), (4,2) becomes (3,2), (4,2).
    EXPECT_EQ(targets.entries[0].cells, (logic::cell_list_t{{3, 2}, {4, 2}}));
    EXPECT_TRUE(targets.entries[1].cells.empty()) << "its cells leave every entry";
}

TEST_F(AiPlanBuildTest, RestrictedModeUsesTheForcedDirectionWithoutPlans) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    logic::ai_decision_t decision = Decision(user);
    decision.restricted = true;
    // Differs from the facing of 4 that Npc gives, so a result of 6 can only come from the forced
    // direction.
    decision.forced_direction = 6;
    const logic::ai_choice_t typed =
        logic::evaluate_candidate(decision, info::skillinf_by_id(kTypedJab));
    // The user is alone in the room, so the outcome does not depend on finding a target. kTypedJab
    // shares its area and relation with kJab and differs in its effect kind of 2, which decides
    // between direct and skip.
    EXPECT_EQ(typed.outcome, logic::ai_plan_outcome_t::direct);
    EXPECT_EQ(typed.direction, 6);
    EXPECT_EQ(logic::evaluate_candidate(decision, info::skillinf_by_id(kJab)).outcome,
              logic::ai_plan_outcome_t::skip)
        << "restricted mode takes only type 2";
}

}  // namespace
