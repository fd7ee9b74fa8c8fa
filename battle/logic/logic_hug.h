// Small routines around the act emission: breaking a hug with its acts (as
// orders or as sub-orders of an action), the weighted ids of a parameter
// record less one id, and marking a companion inactive.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::unit {
class unit_t;
class valet_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// Ends the hug that holds `unit` (on its holder) and the hug it makes, each
// reported about the unit or over it and `source`; a computer unit then
// leaves the turn logic's concealment and is shown again in full.
void release_hug(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* source);
// The same as sub-orders of the action, showing a computer unit batched.
void release_hug_so(act::action_t& action, unit::unit_t& unit);

// The weighted ids of the first deliverable list of btParam record
// `param_id` (bit 23 of the id cleared), without every entry of `except`
// (0 keeps them all); the others keep their order.
std::vector<Xorshift::weighted_t<std::int32_t>> weighted_ids_except(std::int32_t param_id,
                                                                    std::int32_t except);

// Marks the companion inactive in the data store.
void deactivate_valet(const unit::valet_unit_t& valet);

}  // namespace vessik::battle::logic
