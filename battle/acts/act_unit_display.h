// What an act unit shows of itself inside a skill action's timeline, beside
// its schedule and show: the lead with which results show before the hit's
// end, the height factor of the no-effect pop-up, and the reaction voices.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_unit.h"

namespace vessik::Interface {
class interface_t;
}

namespace vessik::battle::act {

class action_t;
struct times_t;
struct timing_pair_t;

// The share of the hit (after_hit - hit) by which results show early: all of
// it with skill flag bit 29, half with bit 30, a quarter with bit 31, else 0.
double result_lead(const action_t& action, const times_t& times);

// The no-effect pop-up's height factor by the facing after the hit: north
// 5.0, 1 and 7 4.0, 2 and 6 3.0, 3 and 5 2.0, south 1.0, else 3.0.
float popup_factor(std::int32_t facing);

// The categories a unit's voice list plays: sorted without duplicates, 34
// dropped beside 33, 16 and 17 beside 15, 17 beside 16.
std::vector<std::uint32_t> voice_categories(std::vector<std::uint32_t> voices);

// The unit's reaction voices at `t` (categories 12 and 13 at t + hit_end and
// 33 and 34 at motion_end when the action's voice timing asks), the rest at
// end; one drawn from the pool when it is not empty.
void unit_voices(Interface::interface_t& ui, timing_pair_t& pair, const action_t& action,
                 const times_t& times, pre_unit_t& unit, double t);

}  // namespace vessik::battle::act
