// A "btEffect" record played at a unit's actor: from and to the cells the
// actor stands on, the way a flash marks a unit that is struck or raised.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/game_id.h"

namespace vessik::Interface {

class callback_t;
class implement_t;

// Record `id` played at the unit's actor, from and to the cells the actor
// stands on when the command is built, without a facing (a record of the
// screen-flash number flashes the screen instead); empty (it does nothing)
// without an actor then.
std::shared_ptr<callback_t> unit_effect_command(implement_t& implement, std::int32_t id,
                                                gameid::UNIT_ID unit);

}  // namespace vessik::Interface
