// The table of evaluators by effect kind and the AI evaluators over it.
#include "battle/ai/effect_evaluators.h"

#include <algorithm>
#include <iterator>

#include "battle/actions/bomb_action.h"
#include "battle/actions/combine_actions.h"
#include "battle/actions/enemy_calls.h"
#include "battle/actions/floor_knowledge.h"
#include "battle/actions/item_actions.h"
#include "battle/actions/knockback_action.h"
#include "battle/actions/move_actions.h"
#include "battle/actions/steal_action.h"
#include "battle/actions/summon_actions.h"
#include "battle/actions/take_action.h"
#include "battle/actions/warp_actions.h"
#include "battle/ai/floor_effect_evaluators.h"
#include "battle/ai/usage_rate_evaluation.h"
#include "battle/damage/attack_action.h"
#include "battle/damage/condition_actions.h"
#include "battle/damage/repair_action.h"
#include "battle/damage/seal_actions.h"

namespace vessik::battle {
namespace logic {
namespace {

// Pairs an effect kind with a plain function pointer, so the table is a compile-time constant.
// Rows must stay in ascending order of kind: the lookup is a binary search, and a row out of place
// could be missed without an error.
struct evaluator_row_t {
    std::int32_t kind;
    evaluator_t evaluator;
};

// By kind, ascending. The other kinds' action classes add their rows as
// they are built.
// clang-format off
constexpr evaluator_row_t kEvaluators[] = {
    {2, attack_evaluate},
    {3, repair_evaluate},
    {4, condition_evaluate},
    {5, refresh_evaluate},
    {7, warp_evaluate},
    {9, curse_evaluate},
    {16, detector_evaluate},
    {21, knockback_evaluate},
    {22, combine_evaluate},
    {23, oust_evaluate},
    {29, forget_item_evaluate},
    {31, alert_evaluate},
    {32, drop_items_evaluate},
    {37, steal_evaluate},
    {41, e_summon_evaluate},
    {45, take_bomb_evaluate},
    {49, swap_evaluate},
    {52, dealert_evaluate},
    {56, loss_evaluate},
    {59, add_trap_evaluate},
    {61, copy_conditions_evaluate},
    {62, take_evaluate},
    {63, add_trap_fr_evaluate},
    {65, usage_rate_evaluate},
    {73, y_summon_evaluate},
    {77, z_summon_evaluate},
    {81, anacoustic_evaluate},
    {82, deanacoustic_evaluate},
};
// clang-format on

class table_evaluators_t final : public ai_evaluators_i {
public:
    bool has_evaluator(std::int32_t type) const override { return evaluator_of(type) != nullptr; }
    // Looks the evaluator up again by the row's effect kind instead of relying on an earlier
    // has_evaluator call. A kind without a row answers kVerdictNotApplicable, and the prior
    // verdict is passed through to the evaluator untouched.
    std::int32_t evaluate(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                          ai_row_state_t& /*state*/, std::int32_t prior) override {
        const evaluator_t evaluator = evaluator_of(row.effect_kind());
        return evaluator != nullptr ? evaluator(user, target, row, prior) : kVerdictNotApplicable;
    }
};

}  // namespace

evaluator_t evaluator_of(std::int32_t kind) {
    // Finds the first row whose kind is not below the one asked for. Kind 6 lands on the row of 7,
    // and a kind above 82 lands on the end.
    const auto found =
        std::lower_bound(std::begin(kEvaluators), std::end(kEvaluators), kind,
                         [](const evaluator_row_t& row, std::int32_t k) { return row.kind < k; });
    // The end must be ruled out before the row is read, and the kinds compared because the search
    // also stops on a larger one: 6 lands on 7 and yields null.
    return found != std::end(kEvaluators) && found->kind == kind ? found->evaluator : nullptr;
}

}  // namespace logic

ai_evaluators_i& effect_evaluators() {
    // Built on the first call and shared by all callers. The object holds no state of its own, so
    // handing out one reference is enough.
    static logic::table_evaluators_t evaluators;
    return evaluators;
}

}  // namespace vessik::battle
