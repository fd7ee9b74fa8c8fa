// The driver's pick-up of the item the player stopped on: the item goes into
// the belongings, its actor and its place on the floor go, "sb050" plays and
// the step's messages become the taken-item lines.
#pragma once

#include "battle/driver/floor_interaction.h"

namespace vessik::battle {

class main_t;
namespace unit {
class litem_t;
class player_unit_t;
}  // namespace unit

// Nothing happens (no message, no sound) for equipment that names an owner
// or when the belongings refuse the item; the item then stays lying.
floor_interaction_t pick_up_item(main_t& driver, unit::litem_t& item, unit::player_unit_t& player,
                                 step_context_t& context);

}  // namespace vessik::battle
