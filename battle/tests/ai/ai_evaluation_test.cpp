// The scoring of plans by the evaluators of a skill's effect rows: which
// rows are weighed, what each verdict does to a plan, the prior handed on
// within a plan, and which single units a scored skill accepts.
#include "battle/ai/ai_evaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/ai/ai_plans.h"
#include "battle/system/system.h"
#include "battle/tests/ai_plans_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;

constexpr std::int32_t kSkill = 0x10000700;
constexpr std::int32_t kRow = 0x10800700;

class AiEvaluationTest : public battle_test::AiPlansTest {
protected:
    void SetUp() override {
        AiPlansTest::SetUp();
        // kSkill's rows (a marked type 2 and a marked type 4), then rows
        // standing alone for the weighing cases.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000700\narea_range_id 0x22000501\nflag_bytes[8] 0x20\n"
            "record\nid 0x10800700\neffect_kind 2\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800700\neffect_kind 4\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800701\neffect_kind 82\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800702\neffect_kind 2\n"
            "record\nid 0x10800703\neffect_kind 2\nflag_bytes[9] 0x10\nflag_bytes[10] 0x20\n"
            "record\nid 0x10800704\neffect_kind 1\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800705\neffect_kind 83\nflag_bytes[9] 0x10\n"
            "record\nid 0x10800706\neffect_kind 40\nflag_bytes[9] 0x10\n");
    }

    // The first row of kSkill: a marked row of type 2.
    static info::skillinf_t Row(std::int32_t id = kRow) { return info::skillinf_by_id(id); }
};

TEST_F(AiEvaluationTest, UsefulVerdictsScoreAndAForbiddingOneZeroesItsDirection) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    const auto a = Npc(system, 120, kPlayerSide, 1, 1);
    const auto b = Npc(system, 120, kPlayerSide, 2, 1);
    const auto c = Npc(system, 120, kPlayerSide, 3, 1);
    evaluators_.verdicts[{kRow, a->id()}] = logic::kVerdictUseful;
    evaluators_.verdicts[{kRow, b->id()}] = logic::kVerdictForbidden;
    evaluators_.verdicts[{kRow, c->id()}] = logic::kVerdictUseful;
    logic::ai_plans_t plans = {
        {0, 0, {a, b}}, {2, 0, {a, c}}, {4, 0, {c}}, {6, 0, {b}}, {6, 0, {a}}};
    logic::ai_evaluation_t evaluation;
    EXPECT_TRUE(logic::score_plans(*user, plans, {Row()}, evaluation));
    EXPECT_EQ(plans[0].score, 0) << "b forbids direction 0";
    EXPECT_EQ(plans[1].score, 2);
    EXPECT_EQ(plans[2].score, 1);
    EXPECT_EQ(plans[4].score, 0) << "every plan of a forbidden direction";
    // Each unit is asked once per pass, facing its first plan's direction;
    // the second unit of a plan hears how the first was judged.
    ASSERT_EQ(evaluators_.asked.size(), 3u);
    EXPECT_EQ(evaluators_.asked[0].unit, a->id());
    EXPECT_EQ(evaluators_.asked[0].prior, 0);
    EXPECT_EQ(evaluators_.asked[1].unit, b->id());
    EXPECT_EQ(evaluators_.asked[1].prior, 1) << "after a useful first unit";
    EXPECT_EQ(evaluators_.asked[2].unit, c->id());
    EXPECT_EQ(evaluators_.asked[2].direction, 2);
    EXPECT_EQ(evaluators_.asked[2].prior, 1) << "a's cached verdict opened plan 2";
    EXPECT_EQ(evaluation.rows.size(), 1u) << "the row's state is kept in the record";
}

TEST_F(AiEvaluationTest, OnlyMarkedRowsWithAnEvaluatorAreWeighed) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    const auto a = Npc(system, 120, kPlayerSide, 1, 1);
    struct case_t {
        const char* name;
        std::int32_t row;
        bool scored;
    };
    const case_t cases[] = {
        {"marked type 2", kRow, true},
        {"type 82", 0x10800701, true},
        {"not marked (0x55 bit 4 clear)", 0x10800702, false},
        {"excluded (0x56 bit 5)", 0x10800703, false},
        {"type 1", 0x10800704, false},
        {"type 83", 0x10800705, false},
        {"type without evaluator", 0x10800706, false},
    };
    for (const case_t& c : cases) {
        evaluators_.fallback[c.row] = logic::kVerdictNeutral;
        logic::ai_plans_t plans = {{0, 0, {a}}};
        logic::ai_evaluation_t evaluation;
        EXPECT_EQ(logic::score_plans(*user, plans, {Row(c.row)}, evaluation), c.scored) << c.name;
        EXPECT_EQ(plans[0].score, 0) << c.name << ": neutral scores nothing";
    }
    // A weighed row that applies to nobody leaves the plans unscored.
    evaluators_.fallback.clear();
    logic::ai_plans_t plans = {{0, 0, {a}}};
    logic::ai_evaluation_t evaluation;
    EXPECT_FALSE(logic::score_plans(*user, plans, {Row()}, evaluation));
}

TEST_F(AiEvaluationTest, AScoredSkillAcceptsAUnitSomeRowFindsUsefulAndNoneForbids) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    logic::ai_decision_t decision = Decision(user);
    struct case_t {
        const char* name;
        std::int32_t first, second;  // the two rows' verdicts
        bool accepted;
    };
    const case_t cases[] = {
        {"no row applies", logic::kVerdictNotApplicable, logic::kVerdictNotApplicable, true},
        {"useful", logic::kVerdictUseful, logic::kVerdictNotApplicable, true},
        {"useful and neutral", logic::kVerdictUseful, logic::kVerdictNeutral, true},
        {"useful but forbidden", logic::kVerdictUseful, logic::kVerdictForbidden, false},
        {"only neutral", logic::kVerdictNeutral, logic::kVerdictNotApplicable, false},
    };
    // The two rows share an id: the script answers by the order of asking.
    class ordered_t final : public battle::ai_evaluators_i {
    public:
        bool has_evaluator(std::int32_t) const override { return true; }
        std::int32_t evaluate(battle::unit::unit_t&, battle::unit::unit_t&,
                              const info::skillinf_t& row, logic::ai_row_state_t&,
                              std::int32_t) override {
            return row.effect_kind() == 2 ? first : second;
        }
        std::int32_t first = 0, second = 0;
    } ordered;
    battle::set_ai_evaluators(&ordered);
    for (const case_t& c : cases) {
        const auto target = Npc(system, 120, kPlayerSide, 1, 1);
        ordered.first = c.first;
        ordered.second = c.second;
        logic::ai_candidate_t candidate(decision, info::skillinf_by_id(kSkill));
        candidate.scored = true;
        EXPECT_EQ(logic::ai_accepts_target(candidate, *target), c.accepted) << c.name;
        candidate.scored = false;
        EXPECT_TRUE(logic::ai_accepts_target(candidate, *target)) << "unscored: " << c.name;
    }
    battle::set_ai_evaluators(&evaluators_);
}

}  // namespace
