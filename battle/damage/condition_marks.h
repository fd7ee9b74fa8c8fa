// The marks a condition leaves on the controllers of the computer units it
// touches: the counter that 0x24000012 starts on the unit that gives it,
// the value that 0x24000008 clears and the flag that 0x24000009 raises on
// a unit that newly takes them, and a companion's shortened conditions.
#pragma once

#include <cstdint>

#include "battle/logic/logic_condition_change.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The turns a condition gained by `victim` lasts after a companion's
// shortening: one less while its controller has the shortened flag (turns
// of 0 or less, and other units, keep theirs).
std::int32_t shortened_turns(const unit::unit_t& victim, std::int32_t turns);

// A non-player `source` that gave condition `condition_id` to a unit: for
// 0x24000012 its controller's counter starts at btConfig integer 179
// (default 12).
void mark_condition_giver(unit::unit_t& source, std::int32_t condition_id);

// A non-player `victim` that holds `condition_id` now and did not before
// (`before`, sorted): 0x24000008 clears its controller's value; 0x24000009
// raises its controller's flag when `user` (may be null: no side) is on
// the victim's side (side 0 for party units, 1 for side flag bit 1, else 2).
void mark_condition_taker(unit::unit_t& victim, const unit::unit_t* user, std::int32_t condition_id,
                          const condition_ids_t& before);

}  // namespace vessik::battle::logic
