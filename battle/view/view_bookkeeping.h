// What the battle keeps about the player's view between two scans: the
// marker state of the player's controller, the computer units whose
// visibility decision waits for the driver, and the encounter bookkeeping
// of enemies that went out of sight and came back.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_set>

#include "interface/game_id.h"

namespace vessik::battle {

namespace logic {

// The markers last sent for the player: the mode (0 not yet sent, 1 blind,
// 2 sighted) and the ids of the objects that carried markers.
struct scope_state_t {
    std::int32_t blind = 0;
    std::set<gameid::UNIT_ID> shown_ids;
};

}  // namespace logic

struct view_bookkeeping_t {
    // Computer units whose visibility decision waits (turn 1 while the
    // driver is busy); the next decision that runs takes the unit out.
    std::unordered_set<gameid::UNIT_ID> deferred;
    // Enemy-side units a scan hid while the encounter option was on, and
    // those of them that came back into view. The driver empties both.
    std::set<gameid::UNIT_ID> out_of_sight;
    std::set<gameid::UNIT_ID> encounters;
    // The token every enemy shown again shares while it lives; the battle
    // keeps it only weakly, and a fresh one is made once it expired.
    std::weak_ptr<std::int32_t> encounter_token;
};

}  // namespace vessik::battle
