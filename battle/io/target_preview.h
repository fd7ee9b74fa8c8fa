// The target preview of the camp's menus over a running battle: while a
// skill or item row is highlighted, the floor shows the cells the use would
// cover, the cells it aims at and the units it would hit, and for a throw
// the arc of the flying item. Markers show while the menu holds the result.
// Without an active player every preview is empty.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ai/target_relations.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::io_ops {

// The four markers of a preview: the drawing's base marker, the area
// marker, the target marker and the unit marker (each may be empty); a
// throw adds its arc. `below` is set when a marked cell lies more than one
// row below the player, or a throw flies southwards.
struct preview_t {
    struct markers_t {
        std::array<std::shared_ptr<const void>, 4> markers;
        std::shared_ptr<const void> arc;
    };
    std::shared_ptr<const markers_t> markers;
    bool below = false;
};

// Whom the player sees: a unit passes when it is within the player's sight
// radius or in the player's room.
struct sight_t {
    const unit::unit_t* player = nullptr;
    std::int32_t room = -1;
    logic::reach_t reach;
    bool passes(const unit::unit_t& unit) const;
};
sight_t player_sight(system_t& system, const unit::unit_t& player);

// The flight of a thrown item in cells from the thrower's cell: start and
// end along the facing, the height and the time factor of the arc.
struct flight_arc_t {
    stratum::float_point_t start;
    stratum::float_point_t end;
    float length = 0;
    float height = 0;
    float time_factor = 0;
    bool towards_south = false;
};
// The arc of a throw by `skill` (range length int at 0x20, arc factor
// float at 0x34) from `cell` facing `facing` (0 to 7 clockwise from north).
flight_arc_t flight_arc(const info::skillinf_t& skill, stratum::point_t cell, std::int32_t facing);

// The cells a skill's own rule adds to its preview: for the repositioning
// onto remembered cells (effect kind 55, range 0x220000FB) the cells the
// expedition remembered for the companions; none for any other skill.
std::vector<stratum::point_t> skill_adds_cells(const info::skillinf_t& skill);

// The marker of the player's own cell (target code); empty without one.
std::shared_ptr<const void> player_cell_marker(system_t& system);

// The markers of `skill`'s use; `item_skill` is the record a thrown item
// applies (null: none). In list mode the nearest unit's cell is the target
// and the rest of the area is marked apart; `sight` (null: none) keeps
// units out of sight unmarked.
preview_t target_preview(system_t& system, const info::skillinf_t& skill,
                         const info::skillinf_t* item_skill, bool list_mode, const sight_t* sight);
// target_preview in list mode, with the flight arc of a throw (effect
// kind 1).
preview_t throw_preview(system_t& system, const info::skillinf_t& skill,
                        const info::skillinf_t* item_skill, const sight_t* sight);

// A unit taken off the floor for a preview and where it stood.
struct moved_unit_t {
    std::shared_ptr<unit::unit_t> unit;
    std::int32_t left = 0;
    std::int32_t top = 0;
};
// Stands each unit back on its cell with its own size; empties the list.
void restore_moved_units(std::vector<moved_unit_t>& moved);

// The menus' previews: the units the player cannot see (outside the
// party) leave the floor for the time of the preview and come back even
// when the preview throws, so the preview shows nothing the player does
// not see.
preview_t preview_skill(system_t& system, const info::skillinf_t& skill);
preview_t preview_throw(system_t& system, const info::skillinf_t& skill,
                        const info::skillinf_t* item_skill);

}  // namespace vessik::battle::io_ops
