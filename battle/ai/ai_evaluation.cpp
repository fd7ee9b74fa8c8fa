// The evaluators' seam, its idle side, and the scoring of plans through it.
#include "battle/ai/ai_evaluation.h"

#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"

namespace vessik::battle {
namespace {

// Without the battle actions no action class has an evaluator.
class no_evaluators_t final : public ai_evaluators_i {
public:
    // Answering false makes row_is_evaluated reject each row, so score_plans leaves the scores
    // untouched and returns false.
    bool has_evaluator(std::int32_t) const override { return false; }
    std::int32_t evaluate(unit::unit_t&, unit::unit_t&, const info::skillinf_t&,
                          logic::ai_row_state_t&, std::int32_t) override {
        // evaluate_row_for_unit doesn't ask has_evaluator first, so this can still be called; the
        // verdict tells the caller that nothing was judged.
        return logic::kVerdictNotApplicable;
    }
};

no_evaluators_t g_no_evaluators;
core::seam_t<ai_evaluators_i> g_evaluators{"battle AI evaluators", &g_no_evaluators};

// A skill's effect rows carry its id with bit 23 set.
constexpr std::int32_t kEffectRowBit = 0x00800000;
// The flag bytes at 0x55 and 0x56, by index from 0x4C.
constexpr std::uint32_t kHitTestByte = 0x55 - 0x4C;
constexpr std::uint32_t kNoEvaluationByte = 0x56 - 0x4C;
constexpr std::int32_t kFirstEvaluatedType = 2;
constexpr std::int32_t kLastEvaluatedType = 82;

// The registered evaluator's verdict through the cached call over the
// pass's record of verdicts.
std::int32_t cached_verdict(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                            logic::ai_row_state_t& state, std::int32_t prior) {
    // A verdict already stored for the target's id is returned whatever prior is passed, so prior
    // matters only at a unit's first judgement in a pass.
    return logic::evaluate_cached(
        user, &target, row, state.verdicts,
        [&state](unit::unit_t& u, unit::unit_t& k, const info::skillinf_t& effect, std::int32_t p) {
            return ai_evaluators().evaluate(u, k, effect, state, p);
        },
        prior);
}

}  // namespace

void set_ai_evaluators(ai_evaluators_i* evaluators) {
    g_evaluators.set(evaluators);
}

ai_evaluators_i& ai_evaluators() {
    return *g_evaluators.get();
}

const core::seam_base_t& ai_evaluators_seam() {
    return g_evaluators;
}

namespace logic {

std::vector<info::skillinf_t> effect_rows(const info::skillinf_t& skill) {
    std::vector<info::skillinf_t> rows;
    if (!skill) return rows;
    // The row id is the skill's id with the bit added: 0x123 finds the rows under 0x00800123.
    for (const info::skillinf_t row : info::skill_table().equal_range(skill.id() | kEffectRowBit))
        rows.push_back(row);
    return rows;
}

bool row_is_evaluated(const info::skillinf_t& row) {
    // The empty record is turned away before its flag bytes are read.
    if (!row) return false;
    if ((row.flag_byte(kHitTestByte) & 0x10) == 0) return false;
    if ((row.flag_byte(kNoEvaluationByte) & 0x20) != 0) return false;
    const std::int32_t type = row.effect_kind();
    return type >= kFirstEvaluatedType && type <= kLastEvaluatedType &&
           ai_evaluators().has_evaluator(type);
}

std::int32_t evaluate_row_for_unit(unit::unit_t& user, unit::unit_t& target,
                                   const info::skillinf_t& row, ai_evaluation_t& evaluation) {
    // The stored verdicts aren't cleared here, so a unit judged in the last scoring pass gets that
    // verdict back. A new one is judged in the direction the state last held.
    return cached_verdict(user, target, row, evaluation.state_of(row), 0);
}

bool score_plans_for_row(unit::unit_t& user, ai_plans_t& plans, const info::skillinf_t& row,
                         ai_evaluation_t& evaluation, std::set<std::int32_t>& forbidden) {
    ai_row_state_t& state = evaluation.state_of(row);
    // Clearing starts a new pass; without it, verdicts from an earlier pass over this row would be
    // returned again. Within the pass they are shared by all plans, so a unit in two plans is
    // judged once, in the first plan's direction.
    state.verdicts.clear();
    bool counted = false;
    for (ai_plan_t& plan : plans) {
        // The evaluator reads the facing from the state, so it must be set before the plan's units
        // are judged.
        state.direction = plan.direction;
        // The first judged unit's outcome is handed to the later ones.
        std::int32_t prior = 0;
        for (const std::shared_ptr<unit::unit_t>& target : plan.units) {
            if (!target) continue;
            const std::int32_t verdict = cached_verdict(user, *target, row, state, prior);
            if (verdict == kVerdictNotApplicable) continue;
            counted = true;
            if (verdict == kVerdictUseful) ++plan.score;
            if (verdict == kVerdictForbidden) forbidden.insert(plan.direction);
            // Only the first applicable verdict sets this. For not applicable, useful, neutral,
            // the units are given 0, 0 and 1.
            if (prior == 0) prior = verdict == kVerdictUseful ? 1 : 2;
        }
    }
    return counted;
}

bool score_plans(unit::unit_t& user, ai_plans_t& plans, const std::vector<info::skillinf_t>& rows,
                 ai_evaluation_t& evaluation) {
    std::set<std::int32_t> forbidden;
    bool scored = false;
    for (const info::skillinf_t& row : rows) {
        if (!row_is_evaluated(row)) continue;
        // The call comes first in the condition so that each evaluated row is scored, even after
        // one has already given a verdict.
        if (score_plans_for_row(user, plans, row, evaluation, forbidden)) scored = true;
    }
    // Zeroing waits until the rows are done, as a later row could otherwise add points again: a
    // direction forbidden by the first row and given 2 by the second still ends at 0.
    for (ai_plan_t& plan : plans)
        if (forbidden.count(plan.direction) != 0) plan.score = 0;
    return scored;
}

}  // namespace logic
}  // namespace vessik::battle
