// Which of a candidate skill's plans a computer unit prefers, which plan it
// uses and at which unit of it the use is aimed. A fixed cascade of target
// kinds (by whether the user is a companion and whether the skill is
// hostile) keeps the plans holding an acceptable unit of the wanted kind;
// ties go to the plans hitting most units. The uniform picks advance the
// user's pick engine (the controller's second engine) in place. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_plans.h"

namespace vessik::battle::logic {

// The chosen plan: its direction (-1: none, the candidate is skipped).
struct ai_preference_t {
    std::int32_t direction = -1;
    primary_targets_t primary_targets;
};

// The cascade, the tie-break, the fixed-shape turn and the primary-target
// check over the scored plans.
ai_preference_t prefer_plans(const ai_candidate_t& candidate, const ai_plans_t& plans);

// Selectors: each empties `primary`, returns the plans it keeps (the input
// stays) and records each kept plan's primary target.
ai_plans_t plans_with_unit(const ai_candidate_t& candidate, const ai_plans_t& plans,
                           const std::shared_ptr<unit::unit_t>& unit, primary_targets_t& primary);
ai_plans_t plans_with_player(const ai_candidate_t& candidate, const ai_plans_t& plans,
                             primary_targets_t& primary);
ai_plans_t plans_with_hug_partner(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                  primary_targets_t& primary);
ai_plans_t plans_with_bosses(const ai_candidate_t& candidate, const ai_plans_t& plans,
                             primary_targets_t& primary);
ai_plans_t plans_with_companions(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                 primary_targets_t& primary);
ai_plans_t plans_with_enemy_side_units(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                       primary_targets_t& primary);
ai_plans_t plans_with_other_units(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                  primary_targets_t& primary);

// The primary target among `list` for a plan in `direction`; empty for an
// empty list.
std::shared_ptr<unit::unit_t> pick_primary_target(const ai_candidate_t& candidate,
                                                  const unit_list_t& list, std::int32_t direction);
// The best unit in `direction` when `directed` and the user is a companion
// or the area flies; else a uniform pick on the pick engine. `list` is not
// empty.
std::shared_ptr<unit::unit_t> pick_target_in_direction(const ai_candidate_t& candidate,
                                                       const unit_list_t& list,
                                                       std::int32_t direction, bool directed);
// The position in `list` (not empty) of its best unit: acceptable first,
// then exactly in `direction` from the user, then nearest; ties keep the
// earlier.
std::size_t best_target_in_direction(const ai_candidate_t& candidate, const unit_list_t& list,
                                     std::int32_t direction);
// Whether the area's range entry at the user's width flies (option bit
// 0x100); remembered in the candidate.
bool area_is_projectile(const ai_candidate_t& candidate);

}  // namespace vessik::battle::logic
