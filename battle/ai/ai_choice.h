// The selection loop of a computer unit's skill choice: the candidate with
// the highest priority is rolled at its rate, weighed in every direction
// (ai_plans.h, ai_preference.h) and used through the skill resolver; a
// chained skill follows a use. A decision that uses nothing draws only
// from copies of the controller's engines, so it repeats in the same
// situation. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "battle/actions/reserved_position.h"
#include "battle/acts/act_order.h"
#include "battle/ai/ai_candidates.h"
#include "battle/logic/turn_context.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class ai_t;
class warpable_t;

// The use's non-zero result, or 0 when no skill was used. The arguments
// are ai_try_skill's (npc_entries.h).
std::int32_t run_skill_choice(act::act_list_t& acts, action_slot_t& slot,
                              const std::shared_ptr<unit::unit_t>& user,
                              const std::shared_ptr<unit::unit_t>& leader, std::int32_t mode,
                              bool restricted, reserved_position_guard_t& guard,
                              std::int32_t forced_dir, std::int32_t skill_class, warpable_t* warp);

// Whether the rate roll of `entry` succeeds for `user`: the rate with the
// kind-103 bonus, the boss's opening raise, the doubling while held and the
// kind-93 percentage, rolled on `roll_engine` (a boss's chances strictly
// between 0 and 1 through its roll history).
bool rate_roll(unit::unit_t& user, ai_t& controller, const skill_list_entry_t& entry,
               engine64_t& roll_engine);

// The skill `record`'s type-50 row chains to: its first id's record, or
// its second's when the first has none; with both, one chance of 0.5 on
// the controller's third engine picks the second. None when the row names
// the record itself or there is no such row.
std::optional<info::skillinf_t> next_chained_skill(const info::skillinf_t& record,
                                                   ai_t& controller);

}  // namespace vessik::battle::logic
