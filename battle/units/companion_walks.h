// The walks the battle makes over its companions (`listeners`): the party's
// active valets when the battle ends, collecting companions, and whether any
// companion stands.
#pragma once

#include <memory>
#include <vector>

#include "battle/system/system.h"

namespace vessik::battle {

// Kind of the passive that marks a companion as one of the party's active
// valets rather than a fighter on the floor.
inline constexpr info::passive kActiveValetPassive = 131;

// Enters the base record id of every companion with the active-valet passive
// into the party's active-valet set ("avalet"), marking it changed.
void record_active_valets(listener_map_t& listeners);
// The companions without the active-valet passive; with `living`, only those
// with HP of at least 1.0.
std::vector<std::shared_ptr<unit::unit_t>> collect_companions(listener_map_t& listeners,
                                                              bool living);
// Whether a companion stands; with `living`, one with HP of at least 1.0.
bool has_companion(listener_map_t& listeners, bool living);

}  // namespace vessik::battle
