// Making units that a skill brought onto the floor known: the player's
// view takes them in, their controllers learn they have just entered, and
// the action shows their figures coming in and lists their kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// How the new units' figures come in (add_actor_t's entry).
inline constexpr std::int32_t kEntryHeldHidden = 4;

// False for an empty list. Otherwise, while the active player keeps a view
// scope, each unit passes the player's view scan, and one the scan leaves
// out of sight comes in held hidden (entry 4); every other comes in by
// `entry`. A computer unit's controller is marked summoned, and unless
// `keep_entrance` also as having used its round (skill used, moved, third
// round, done). Each unit gets an add_actor_t sub-order (its HP, maximum,
// condition marks and condition effects), its unit-table id joins the
// action's preload list and the unit the battle's list of units added in
// this step.
bool announce_new_units(act::action_t& action,
                        const std::vector<std::shared_ptr<unit::unit_t>>& units, bool keep_entrance,
                        std::int32_t entry);

}  // namespace vessik::battle::logic
