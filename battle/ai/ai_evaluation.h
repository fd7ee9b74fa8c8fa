// How a computer unit weighs a skill without using it: the evaluators of
// the effect rows' action classes judge each candidate target through the
// cached call, and the evaluation record keeps each row's state through one
// decision. The battle actions register the evaluators (effect_evaluators.h);
// without them no row is evaluated and every plan stays unscored. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/units/unit_object.h"
#include "core/seam.h"
#include "data/records/skill_record.h"
#include "data/records/table_queries.h"

namespace vessik::battle {
namespace logic {

// The verdicts of an evaluator for one effect row and one unit.
inline constexpr std::int32_t kVerdictUseful = 0;
inline constexpr std::int32_t kVerdictForbidden = 1;
inline constexpr std::int32_t kVerdictNeutral = 2;
inline constexpr std::int32_t kVerdictNotApplicable = 3;

// The verdicts of one evaluation pass by candidate unit id.
using evaluation_cache_t = std::map<std::uint32_t, std::int32_t>;

// An evaluator: the verdict (kVerdictUseful, kVerdictForbidden or
// kVerdictNeutral) on using `effect` on `candidate` as `user`, given the
// prior outcome of the candidate's group (0 before any, 1 after a useful
// verdict, 2 after another). Reached only through evaluate_cached.
using evaluator_t = std::int32_t (*)(unit::unit_t& user, unit::unit_t& candidate,
                                     const info::skillinf_t& effect, std::int32_t prior);

// The cached call of an evaluator (any callable of evaluator_t's shape):
// kVerdictNotApplicable for no candidate or one whose two flag bytes the
// effect's condition mask (byte 72) refuses, without asking; else the code
// stored for the candidate in `cache`, or the evaluator's code, then
// stored. So each evaluator runs at most once per candidate and pass, even
// when the battle changed in between.
template <typename Evaluator>
std::int32_t evaluate_cached(unit::unit_t& user, unit::unit_t* candidate,
                             const info::skillinf_t& effect, evaluation_cache_t& cache,
                             Evaluator&& evaluator, std::int32_t prior) {
    if (candidate == nullptr) return kVerdictNotApplicable;
    const std::uint32_t flags = candidate->flags();
    if (!info::condition_mask_t::matches(static_cast<std::uint8_t>(effect.condition_mask()),
                                         static_cast<std::uint8_t>(flags),
                                         static_cast<std::uint8_t>(flags >> 8)))
        return kVerdictNotApplicable;
    if (const auto found = cache.find(candidate->id()); found != cache.end()) return found->second;
    const std::int32_t code = evaluator(user, *candidate, effect, prior);
    cache.emplace(candidate->id(), code);
    return code;
}

// One effect row's state through a decision, made on the row's first
// evaluation.
struct ai_row_state_t {
    // The facing the use is judged in: the direction of the plan asked
    // about.
    std::int32_t direction = 0;
    // The verdicts of this pass: each unit is judged at most once per pass.
    evaluation_cache_t verdicts;
};

// The evaluation record of one decision: each row's state by the row's
// record. The scoring fills it; the resolver receives it with the use.
struct ai_evaluation_t {
    std::map<const std::uint8_t*, ai_row_state_t> rows;

    // The row's state, made empty on first use.
    ai_row_state_t& state_of(const info::skillinf_t& row) { return rows[row.bytes()]; }
};

// A skill's plan as the evaluation sees it: a facing and the units the use
// hits in it.
struct ai_plan_t {
    std::int32_t direction = 0;  // 0..7
    std::int32_t score = 0;      // useful verdicts counted
    std::vector<std::shared_ptr<unit::unit_t>> units;
};
using ai_plans_t = std::vector<ai_plan_t>;

}  // namespace logic

// The evaluators of the effect rows' action classes.
class ai_evaluators_i {
public:
    virtual ~ai_evaluators_i() = default;
    // Whether the action class of effect rows of `type` has an evaluator.
    virtual bool has_evaluator(std::int32_t type) const = 0;
    // The verdict (kVerdict*) on using `row` on `target` as `user`, facing
    // `state.direction`. `prior` is 0 for the first unit of a plan, then 1
    // after a first useful verdict, 2 after a first other non-3 verdict.
    // An evaluator never changes the battle.
    virtual std::int32_t evaluate(unit::unit_t& user, unit::unit_t& target,
                                  const info::skillinf_t& row, logic::ai_row_state_t& state,
                                  std::int32_t prior) = 0;
};

void set_ai_evaluators(ai_evaluators_i* evaluators);
ai_evaluators_i& ai_evaluators();
const core::seam_base_t& ai_evaluators_seam();

namespace logic {

// A skill's effect rows (the records with its id and bit 23 set), in the
// order the resolver applies them.
std::vector<info::skillinf_t> effect_rows(const info::skillinf_t& skill);

// Whether `row` is weighed: marked for computer evaluation (byte 0x55
// bit 4 set, byte 0x56 bit 5 clear), of a type in 2..82 whose class has
// an evaluator.
bool row_is_evaluated(const info::skillinf_t& row);

// The verdict of one evaluated row on `target` alone (kVerdict*), through
// the row's state in `evaluation`.
std::int32_t evaluate_row_for_unit(unit::unit_t& user, unit::unit_t& target,
                                   const info::skillinf_t& row, ai_evaluation_t& evaluation);

// One evaluated row over every plan: each useful verdict adds 1 to its
// plan's score, a forbidding verdict puts the plan's direction into
// `forbidden`. True when some verdict was not kVerdictNotApplicable.
bool score_plans_for_row(unit::unit_t& user, ai_plans_t& plans, const info::skillinf_t& row,
                         ai_evaluation_t& evaluation, std::set<std::int32_t>& forbidden);

// Every evaluated row of `rows`, in order; then every plan whose direction
// some row forbade scores 0. True when any row gave a verdict (the plans
// are scored).
bool score_plans(unit::unit_t& user, ai_plans_t& plans, const std::vector<info::skillinf_t>& rows,
                 ai_evaluation_t& evaluation);

}  // namespace logic
}  // namespace vessik::battle
