// Items that leave the belongings in a battle in ways the camp does not
// have: thrown or put through a use (the item becomes a floor item that an
// action skill carries, so that it flies, lands and takes effect through the
// battle's skill machinery), or simply dropped on a free cell near the
// player; and the throw or put of an item already lying under the player.
// The menus ask first whether an action is possible and whether it is safe;
// the driver plays the use.
//
// Every function looks the active player up itself and answers false or -1
// without one, and false or -1 for a belongings index outside the list.
#pragma once

#include <cstdint>
#include <memory>

#include "core/advance_info.h"
#include "data/items/item.h"
#include "data/records/skill_record.h"

namespace vessik::battle {

class main_t;
class system_t;
namespace unit {
class litem_t;
class player_unit_t;
}  // namespace unit

namespace io_ops {

// The placing modes the menus pass: -1 to 2; any other has no action skill
// and makes every placing operation fail.
inline constexpr std::int32_t kFirstPlacingMode = -1;
inline constexpr std::int32_t kLastPlacingMode = 2;

// The action skill that carries an item in `mode`; empty outside -1..2 or
// when the skill table lacks it.
info::skillinf_t placing_action_skill(std::int32_t mode);

// The skill a flying item applies, chosen by its unit record's kind (and,
// for kind 10, by the figure it shows); a player with passive 128 flies the
// chosen skill's variant 0x30 above it when the table has that. Falls back
// to the plain thrown-item skill; empty only when even that is missing.
info::skillinf_t throw_skill_for(system_t& system, std::int32_t item_id);

// What a prepared throw hands to the use: the thrower, the new floor item,
// the two skills, and the token that keeps the floor item's actor hidden
// until the flight shows it.
struct throw_record_t {
    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<unit::litem_t> item;
    info::skillinf_t action;
    info::skillinf_t item_skill;
    std::shared_ptr<void> actor_hold;
};

// Makes a one-item floor item at the player's cell from belongings entry
// `index` and takes that item out of the entry (one of a stack, or the
// whole entry). Worn equipment is taken off first; that stays done even
// when the floor item cannot be made, which leaves the entry otherwise as
// it was.
bool prepare_throw(system_t& system, std::int32_t index, throw_record_t& record, std::int32_t mode);

// Throws or puts entry `index`: 6 once the driver has the use, else -1.
std::int32_t place_entry(system_t& system, main_t& driver, std::int32_t index,
                         const inputter::state_t& state, std::int32_t mode);
// Throws or puts the floor item of `item`'s id lying under the player; one
// item of a lying stack is split off onto the same cell first. 6 once the
// driver has the use, else -1.
std::int32_t place_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                             const inputter::state_t& state, std::int32_t mode);

// Whether throwing entry `index` in `mode` would hit no party member.
bool placing_is_safe(system_t& system, main_t& driver, std::int32_t index, std::int32_t mode);
// Whether throwing entry `index` in `mode` would reach a target.
bool placing_has_target(system_t& system, main_t& driver, std::int32_t index, std::int32_t mode);

// Whether entry `index` can be put down at the player's feet; `strict`
// asks for the item's placing option as well.
bool can_put_entry(system_t& system, main_t& driver, std::int32_t index, bool strict);
// Whether `item` (lying under the player) can be put down here.
bool can_put_item(system_t& system, main_t& driver, const data::item_t& item);

// Whether a free cell around the player (200 cells of the spiral from its
// facing) takes entry `index`.
bool can_drop_entry(system_t& system, main_t& driver, std::int32_t index);
// Drops the whole entry on that cell with the drop presentation, text 8
// and "sb050": 2 with `sound` cleared, or -1 with nothing changed.
std::int32_t drop_entry(system_t& system, main_t& driver, std::int32_t index, bool& sound);

}  // namespace io_ops
}  // namespace vessik::battle
