// The read side of the companions on the floor: lookups by companion id,
// counting, walking the line of companions forwards and backwards from a
// unit, the sort key of any unit in the party's order, and the show
// command of a unit's actor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/system/system.h"

namespace vessik::battle {

// False for id 0 or an id not registered; else whether its unit lives
// (with `living`: and has HP of at least 1.0).
bool is_unit_alive(system_t& system, std::int32_t companion_id, bool living);
std::shared_ptr<unit::unit_t> find_companion(system_t& system, std::int32_t companion_id,
                                             bool living);
// Living companions; the walk erases expired entries.
std::int32_t count_living_companions(system_t& system);
// Every companion with HP of at least 1.0, in key order.
void collect_live_companions(system_t& system, std::vector<std::shared_ptr<unit::unit_t>>& list);
// From the last companion back, the first living one; else the active
// player when its HP is at least 1.0.
std::shared_ptr<unit::unit_t> last_living_companion(system_t& system);
// The nearest companion before the unit (alive, or with `living` living);
// without one, the active player (with `player_living`, only when its HP is
// at least 1.0).
std::shared_ptr<unit::unit_t> companion_before(system_t& system, const unit::unit_t& unit,
                                               bool player_living, bool living);
// The nearest companion after the unit; empty for the last or an unknown one.
std::shared_ptr<unit::unit_t> companion_after(system_t& system, const unit::unit_t& unit,
                                              bool living);
std::shared_ptr<unit::unit_t> first_companion(system_t& system, bool living);
// {0xFFFFFFFF, false} for the party unit; a companion's key; {0x7FFFFFFF,
// false} for anything else. The battle logic compares the number signed,
// so the party unit comes first.
listener_key_t companion_order_key(const system_t& system, const unit::unit_t& unit);
// The active player's entry for a script event: none without a player,
// when it does not accept the type, or when its record lacks the trigger
// flag (bit 0x20 of byte 70).
std::vector<unit::trigger_entry_t> active_player_triggers(system_t& system,
                                                          std::int32_t event_type);
// A new chain in the command container that shows the unit's actor again
// once `source` has expired.
void show_unit_actor(system_t& system, const unit::unit_t& unit,
                     const std::shared_ptr<const void>& source);

}  // namespace vessik::battle
