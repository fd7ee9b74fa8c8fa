// The AI controller of a computer-driven unit as the floor set-up uses it:
// made on first use, keeping the roller of the unit's held item.
//
// The turn logic owns the controller's real state; until it lands, the
// roller is the unit's own seed pair, not yet stirred by the held item.
#pragma once

#include "battle/seeding.h"
#include "battle/unit_controllers.h"

namespace vessik::battle {

namespace unit {
class unit_t;
}

// The unit's AI controller, created on first use.
logic::ai_t& unit_ai_get(unit::unit_t& unit);
// A held-item roller for the unit: a 64-bit state from its seed pair.
engine64_t roll_held_item(const unit::unit_t& unit);

}  // namespace vessik::battle
