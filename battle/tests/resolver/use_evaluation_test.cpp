// The end of a use's after-hooks: the completion callback hears the act
// order's sub-orders, and a use whose act order asks to be weighed stores
// its evaluation where the caller asked: the useful verdicts of the
// skill's evaluated rows on the targets that were hit, facing the user's
// direction.
#include "battle/resolver/use_evaluation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/ai_plans_test_support.h"
#include "battle/tests/resolution_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;

constexpr std::int32_t kSkill = 0x10000710;  // one of the eight neighbours
constexpr std::int32_t kRow = 0x10800710;    // its marked row of type 4
constexpr std::int32_t kNoEvaluation = -7;

class UseEvaluationTest : public battle_test::AiPlansTest {
protected:
    void SetUp() override {
        AiPlansTest::SetUp();
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000710\narea_range_id 0x22000502\nflag_bytes[8] 0x30\n"
            "record\nid 0x10800710\neffect_kind 4\nflag_bytes[9] 0x10\n");
        info::unload_master_tables();
    }

    // The resolution of `use` through its per-target phase, with one
    // recording action (an after-hook as well) in place of the effect
    // list's.
    static void RunTargets(logic::resolution_t& resolution, battle_test::journal_t& journal,
                           const battle_test::effect_row_t& row) {
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        resolution.begin_sharing();
        resolution.actions.push_back(std::make_unique<battle_test::recording_after_action_t>(
            "a", journal, row.record(), *resolution.user_participant));
        resolution.run_targets();
    }
};

TEST_F(UseEvaluationTest, AnAskingUseStoresTheVerdictsOfItsHitTargets) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    user->place(user->area(), 2);
    const auto target = Npc(system, 120, kPlayerSide, 3, 3);
    const struct {
        const char* name;
        std::int32_t verdict;
        bool missed;
        bool asks;
        bool place;
        std::int32_t stored;
    } cases[] = {
        {"a useful target", logic::kVerdictUseful, false, true, true, 1},
        {"a neutral target", logic::kVerdictNeutral, false, true, true, 0},
        {"a forbidding target", logic::kVerdictForbidden, false, true, true, 0},
        {"a useful target that was missed", logic::kVerdictUseful, true, true, true, 0},
        {"the act order does not ask", logic::kVerdictUseful, false, false, true, kNoEvaluation},
        {"the caller gave no place", logic::kVerdictUseful, false, true, false, kNoEvaluation},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        evaluators_.verdicts = {{{kRow, target->id()}, test.verdict}};
        evaluators_.asked.clear();
        battle_test::resolve_use_t use(kSkill, user);
        std::int32_t stored = kNoEvaluation;
        if (test.place) use.request.use_evaluation = &stored;
        logic::resolution_t resolution(use.request);
        battle_test::journal_t journal;
        const battle_test::effect_row_t row(30);
        RunTargets(resolution, journal, row);
        ASSERT_NE(resolution.subject_of(*target), nullptr);
        if (test.missed) resolution.subject_of(*target)->hit_result = 1;
        resolution.act->asks_evaluation = test.asks;
        resolution.run_after_hooks();
        EXPECT_EQ(stored, test.stored);
        if (test.stored == kNoEvaluation || test.missed) {
            EXPECT_TRUE(evaluators_.asked.empty()) << "nothing is weighed";
        } else {
            ASSERT_EQ(evaluators_.asked.size(), 1u);
            EXPECT_EQ(evaluators_.asked[0].direction, 2) << "judged facing the user's direction";
        }
        resolution.actions.clear();
    }
}

// The completion callback runs once, after the after-hooks, with the act
// order's own sub-orders.
TEST_F(UseEvaluationTest, TheCompletionCallbackReceivesTheSubOrdersAfterTheHooks) {
    battle::system_t& system = Room();
    const auto user = Npc(system, 110, kEnemySide, 4, 4);
    Npc(system, 120, kPlayerSide, 3, 3);
    battle_test::resolve_use_t use(kSkill, user);
    battle_test::journal_t journal;
    const battle::act::suborder_list_t* received = nullptr;
    use.context.on_done = [&](const battle::act::suborder_list_t& suborders) {
        journal.push_back("done");
        received = &suborders;
    };
    logic::resolution_t resolution(use.request);
    const battle_test::effect_row_t row(30);
    RunTargets(resolution, journal, row);
    journal.clear();
    resolution.run_after_hooks();
    EXPECT_EQ(journal, (battle_test::journal_t{"a after 1 reach 2", "done"}));
    EXPECT_EQ(received, &resolution.act->suborders);
    resolution.actions.clear();
}

}  // namespace
