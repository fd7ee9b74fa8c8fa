// Answers about all companions at once, each from one walk of the battle's
// companion registry (`listeners`, walked in order-key order; an expired
// entry is skipped, and erased by an outermost walk): whether a unit could
// hit any of them with its basic attack, how near two units stand to the
// nearest other one, and which of them are alive for a presentation action.
#pragma once

#include <cstdint>

namespace vessik::battle {
class system_t;
namespace act {
class action_t;
}
namespace unit {
class unit_t;
}

namespace logic {

// True at the first registered unit other than `unit` that its basic
// attack can hit; false when there is none.
bool can_hit_any_with_basic_attack(system_t& system, const unit::unit_t& unit);

// Two units and, for each, the smallest squared distance from its
// top-left cell to that of any other registered unit (the other of the two
// counts when registered; a unit never counts for itself). The caller
// starts both minima at kNoDistance, which stays when nothing else is
// registered.
inline constexpr std::int32_t kNoDistance = 0x7FFFFFFF;
struct distance_pair_t {
    const unit::unit_t* a = nullptr;
    std::int32_t a_min = kNoDistance;
    const unit::unit_t* b = nullptr;
    std::int32_t b_min = kNoDistance;
};
void nearest_other_distances(system_t& system, distance_pair_t& pair);

// Appends the ids of the registered units alive (HP 1.0 or more) to the
// action's living-unit list, in registry order.
void collect_living_unit_ids(system_t& system, act::action_t& action);

}  // namespace logic
}  // namespace vessik::battle
