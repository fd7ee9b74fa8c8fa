// Services around a command or skill use: the unit-map snapshot with the
// comparison that finds the units a command moved or created, the aim of a
// reaction (whether a unit can strike back and from which facing), and the
// pick-up under the player with the orders that show it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "battle/acts/act_order.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
}  // namespace vessik::battle

namespace vessik::battle::unit {
class unit_t;
class player_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// The units of the unit map and their cells (grid index of the top-left
// cell, -1 outside the grid) as they stood when taken. `stamp` is the unit
// map's change counter at that moment; a fresh snapshot has none.
struct unit_snapshot_t {
    struct entry_t {
        std::weak_ptr<unit::unit_t> unit;
        stratum::grid_no cell = -1;
    };
    std::optional<std::uint32_t> stamp;
    std::vector<entry_t> entries;
};

// Moved-unit maps are ordered by unit id, so that runs repeat.
struct by_unit_id_t {
    bool operator()(const std::shared_ptr<unit::unit_t>& a,
                    const std::shared_ptr<unit::unit_t>& b) const;
};
using moved_map_t = std::map<std::shared_ptr<unit::unit_t>, stratum::grid_no, by_unit_id_t>;

struct moved_units_t {
    // A unit that moved maps to its previous cell; one created since the
    // snapshot to its current cell.
    moved_map_t moved;
    // Some unit of the added-units list was still alive.
    bool added = false;
};

// A snapshot of the battle's unit map. It is always filled, whatever the
// change counter: a fresh snapshot that waited for the counter to move
// would miss every unit moved while the counter still stood at its start.
unit_snapshot_t snapshot_units(system_t& system);
// Empties the added-units list; takes the entries again only when the
// change counter moved since the snapshot was taken (or it never was).
void refresh_unit_snapshot(unit_snapshot_t& snapshot, system_t& system);
// The units that changed cell since the snapshot (their entries take the
// new cell) and those added meanwhile; empties the added-units list.
moved_units_t moved_units(unit_snapshot_t& snapshot, system_t& system);

// The skill a unit strikes back with (null when it cannot) and its facing
// (0 to 7; the user's current facing on failure).
struct reaction_aim_t {
    info::skillinf_t skill;
    std::int32_t facing = 0;
};
// Self skills (bit 0x10 of byte 0x54) on the user itself need no facing;
// else the current facing, then (unless blind) turns of 1, 2 and 3 each
// way, + before -. A turn about is never tried. `forced` skips the
// user's own tests.
reaction_aim_t aim_reaction(const unit::unit_t& user, const unit::unit_t& target,
                            const info::skillinf_t& skill, bool forced);

// Picks up what lies under the player and appends, per item taken, a
// pop-up, the floor object's removal, sound "sb050" and text 9; per item
// left lying, text 109. Answers the pick-up's flag.
bool pick_up_under_player(act::act_list_t& acts, unit::player_unit_t& player);

}  // namespace vessik::battle::logic
