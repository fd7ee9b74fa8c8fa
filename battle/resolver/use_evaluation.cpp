// The evaluation of a finished use through the computer's plan scoring.
#include "battle/resolver/use_evaluation.h"

#include <utility>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/resolver/use_context.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

// The first record with the unit's id decides. A unit without a record counts as not hit.
bool was_hit(const act::action_t& act, const unit::unit_t& unit) {
    for (const act::subject_t& subject : act.subjects)
        if (subject.id == unit.id()) return subject.is_hit();
    return false;
}

}  // namespace

std::int32_t evaluate_use(const act::action_t& act, const use_context_t& use,
                          const participant_t& user, const target_list_t& targets) {
    if (user.unit == nullptr) return 0;
    // The finished use is recast as a plan the computer could have made, so that the same scoring
    // can judge it.
    ai_plan_t plan;
    plan.direction = user.unit->direction();
    for (const auto& target : targets)
        if (target != nullptr && target->unit != nullptr && was_hit(act, *target->unit))
            plan.units.push_back(target->unit_ref);
    // Returning here means the scoring never receives a plan without units.
    if (plan.units.empty()) return 0;
    // The scoring works on a list and writes each score into its plan, so the one plan is moved in
    // and its score read back from the front. The local plan must not be used after the move.
    ai_plans_t plans{std::move(plan)};
    ai_evaluation_t evaluation;
    score_plans(*user.unit, plans, effect_rows(use.skill), evaluation);
    return plans.front().score;
}

}  // namespace vessik::battle::logic
