// What lies under the player and what the player wears, handled from the
// camp's menus over a running battle: taking the floor item, taking and
// equipping it at once, exchanging it for a belonging, equipping or taking
// off a belonging, and the trap under the player. Equipping takes the
// player's turn and is shown on screen; some equipment locks itself on the
// player.
//
// Every function looks the active player up itself and answers false or -1
// without one, and false or -1 for a belongings index outside the list.
#pragma once

#include <cstdint>
#include <memory>

#include "core/advance_info.h"
#include "data/items/item.h"
#include "dungeon/grid.h"

namespace vessik::battle {

class command_chain_t;
class main_t;
class system_t;
namespace unit {
class litem_t;
class ltrap_t;
class player_unit_t;
}  // namespace unit

namespace io_ops {

// The equip results: equipped, and equipped and locked on the player.
inline constexpr std::int32_t kEquipped = 1;
inline constexpr std::int32_t kEquippedLocked = 2;

// The first trap under the player whose record id is `id`.
std::shared_ptr<unit::ltrap_t> trap_underfoot(system_t& system, std::int32_t id);
bool has_trap_underfoot(system_t& system, main_t& driver, std::int32_t id);
// Springs that trap through the driver and shows its lines: 6 when it
// played something, else -1.
std::int32_t handle_trap(system_t& system, main_t& driver, std::int32_t id);

// What a pick-up from under the player asks for and answers.
struct pick_up_request_t {
    bool quiet = false;                // the pick-up's own lines are dropped
    std::int32_t* equip = nullptr;     // the new entry is equipped; the result
    std::int32_t* index = nullptr;     // the belongings index it took
    stratum::point_t* cell = nullptr;  // where it lay
};
// Takes the floor item of `item` into the belongings through the driver's
// pick-up: 2 when taken, else -1.
std::int32_t pick_up_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                               const pick_up_request_t& request);

bool can_pick_up(system_t& system, main_t& driver, const data::item_t& item);
// 2 with `sound` cleared when taken, else -1.
std::int32_t pick_up(system_t& system, main_t& driver, const data::item_t& item, bool& sound);
bool can_equip_underfoot(system_t& system, main_t& driver, const data::item_t& item);
// Takes the floor item and equips it: 6 once the turn is played, else -1.
std::int32_t equip_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                             const inputter::state_t& state);

bool can_swap_entry(system_t& system, main_t& driver, std::int32_t index);
bool can_swap_underfoot(system_t& system, main_t& driver, const data::item_t& item);
// Gives entry `index` for the floor item: the item comes in, the entry lies
// where the item lay, text 130; 5 with `sound` cleared. -1 with the
// belongings as they were when the entry cannot be given or the item
// cannot be taken.
std::int32_t swap_underfoot(system_t& system, main_t& driver, const data::item_t& item, bool& sound,
                            std::int32_t index);

// The text id of the equipment set the player completes now (passives of
// kind 58, then 59); 0 for none.
std::int32_t equipment_set_text(system_t& system);
// The player's floor markers and its HP gauge, at once.
void refresh_hp_gauges(system_t& system);

// Equips entry `index` with text 121 and the set's text, then plays the
// player's turn: 6; -1 when nothing was equipped.
std::int32_t equip_entry(system_t& system, main_t& driver, std::int32_t index,
                         const inputter::state_t& state);
// Takes entry `index` off with text 122: 2 (-1 outside the list).
std::int32_t unequip_entry(system_t& system, main_t& driver, std::int32_t index);

// Shows an equip result after `chain` (the gauge, the identification, the
// lock's text 126 and the player's reaction) and plays the player's turn:
// 6, or -1 without a player.
std::int32_t present_equipment_change(system_t& system, main_t& driver, command_chain_t& chain,
                                      std::int32_t equip_result, const inputter::state_t& state,
                                      std::int32_t item_id);

}  // namespace io_ops
}  // namespace vessik::battle
