// Floor objects that are not units nor items: traps and zones, stop markers
// and other plain objects. How one is made and registered, how a floor's
// initial traps and stops are drawn, and the script functions that add a
// single unit or object, or a share of stops.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/units/unit_object.h"
#include "core/driver.h"

struct lua_State;

namespace vessik::battle {

class system_t;

// The actor of a new object. `queue` puts it, once the floor has started,
// into the command container instead of behind the presentation.
driver::node_ptr create_queued_actor(system_t& system, const unit::object_t& object, bool queue);

// Makes a trap (kinds 3, 4, 5, 12) or a plain floor object (other kinds;
// item kinds 6 to 11 are refused: null) at `cell`, indexes it and gives it
// its actor. `no` 0 takes the record's default; `hidden` 0 keeps a trap's
// hidden-by-default flag, negative hides a trap that is hidden by default,
// positive shows it. A visibility source binds the actor's fade and position
// to it.
std::shared_ptr<unit::lower_t> add_lower_object(system_t& system, const info::unitinf_t& record,
                                                unit::cell_t cell, std::int32_t no,
                                                std::int32_t hidden,
                                                const std::shared_ptr<const void>& source,
                                                bool queue);

// Places up to `count` traps drawn from the level's trap lottery (the
// fixed candidates first when `candidates`); `rare_filter` leaves out the
// rare traps (kind 4, trigger 3 or 4), as every floor that is not normal
// does; `restrict` keeps only the traps allowed to repeat. Answers how many
// were placed.
std::int32_t add_trap(system_t& system, info::floorinf_t trap_floor, std::uint32_t count,
                      bool rare_filter, bool candidates, bool restrict,
                      const std::shared_ptr<const void>& source);

// The script functions.
bool _BTL_AddInitialTrap(bool rare_filter, std::int32_t ignored);
bool BTL_AddInitialStop();
// (id, x, z, ...) as the battle takes them: the created object's id, or 0.
std::uint32_t _BTL_AddAnyUnit(std::int32_t id, std::int32_t x, std::int32_t z, std::int32_t facing,
                              std::int32_t value, std::int32_t flags);
// A Lua function over one table {percent, id or {id, weight}, ...}: lays
// that percentage of the free room cells with the listed stops in turn.
int BTL_AddInitialStopSp(lua_State* state);

}  // namespace vessik::battle
