// The party entering a loaded floor: the unit of the party's current
// character with its actor, HUD and the commands that present it, then a
// unit for every active companion beside it. The same placement of the
// player's unit serves the switch of the active character during a battle,
// where the new unit takes the old one's cell and facing and the old unit
// leaves with a swap presentation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/driver.h"
#include "dungeon/grid.h"

namespace vessik::battle {

class system_t;
namespace unit {
class player_unit_t;
class unit_t;
}  // namespace unit

// Modes of place_player: the first placement, and the switch of character.
inline constexpr std::int32_t kInitialPlacement = 5;
inline constexpr std::int32_t kSwitchPlacement = 1;

struct setup_result_t {
    bool ok = false;
    // Each placed companion and its command chain.
    std::map<std::shared_ptr<unit::unit_t>, driver::node_ptr> companions;
    driver::node_ptr player_chain;
};

struct placed_player_t {
    std::shared_ptr<unit::player_unit_t> unit;
    driver::node_ptr chain;  // the node of its actor's creation
};

// A none coordinate of `cell` takes the centre of the room the next
// `rlocate` state names (the engine does not move, so every such call on a
// floor picks the same room); a floor without rooms fails the set-up with
// one error line. Facing -1 is south.
setup_result_t set_player(system_t& system, std::int32_t character, stratum::point_t cell,
                          std::int32_t facing, bool keep_companion_hp);
// Null on failure: no unit record for the character, or no unit made.
placed_player_t place_player(system_t& system, std::int32_t character, stratum::point_t cell,
                             std::int32_t facing, std::int32_t mode);

// The passive ids a player's level results are reported between: before
// without 0x24000011, 0x24000012 and 0x24000035, after with their marks
// 0x24800001 to 0x24800003. Both empty when none of the three is held.
struct level_result_lists_t {
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
};
level_result_lists_t level_result_lists(const std::vector<std::int32_t>& own_ids);

// The switch of the active character: without a battle only "ivalue" 0
// changes; refused while the driver is busy unless forced or the camp
// runs; with no player on the floor the party is set up as at the start.
bool switch_player(std::int32_t mode, bool force, std::int32_t character);

// The script's placement of the party once its character is chosen
// ("ivalue" 0): the set-up, then the conditions refreshed. False without a
// battle or when the set-up fails.
bool place_party(std::int32_t x, std::int32_t z, std::int32_t facing, bool keep_companion_hp);

}  // namespace vessik::battle
