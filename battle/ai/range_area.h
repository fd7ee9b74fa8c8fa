// Range shapes placed on the floor: the offsets moved to the user's area
// and trimmed by the entry's floor-aware options (passable cells, spreading
// from the user, the walls beside the user, the user's room, connection to
// the user), the basic attack's areas, and how far a unit reaches with its
// skills.
#pragma once

#include <cstdint>
#include <span>

#include "battle/ai/range_query.h"
#include "battle/ai/range_shape.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// The user holds another unit through its hold and is not held itself.
bool holding_flag(const unit::unit_t& user);

// When the user holds a live unit whose link back to the user is alive:
// sorts `cells` row-major and puts that unit's top-left cell in its place
// unless it is there.
void add_held_unit_cell(cell_list_t& cells, const unit::unit_t& user);

// The floor cells of `offsets` placed at `area` (the user's, ends
// exclusive) and trimmed by the options of `entry` (which may be null);
// cells outside the floor of `system` read as walls. The order is the
// offsets' unless the options say otherwise: distance from the area's
// centre after spreading (bit 11) or after adding walls (bit 15), row-major
// after the room or connection passes (bits 10 and 8).
cell_list_t refine_area(cell_list_t offsets, const rangeinf_t* entry, const system_t* system,
                        const unit::unit_t* user, const stratum::rect_t& area, bool holding,
                        bool add_held);

// refine_area of the entry found for `query` at the user's size, with its
// sorted cells of the variant and facing.
cell_list_t range_area(const range_query_t& query, const unit::unit_t& user, std::int32_t variant,
                       std::int32_t direction, bool add_held);

// The unit's basic-attack lookup: its attack profile's range id (0x220000F1
// without a basic-attack skill), range-bonus passives (kind 86) and flag.
range_query_t basic_attack_query(const unit::unit_t& user);
// The basic attack's area towards one facing, and over every facing.
cell_list_t basic_attack_area_towards(const unit::unit_t& user, std::int32_t direction);
cell_list_t basic_attack_area(const unit::unit_t& user);

// 0 (the full shape) or 1 (the eight lines) for a skill: byte 80 bit 2
// gives 0, else bit 3 gives 1, else the player's own unit and bosses get 0
// and every other unit 1.
std::int32_t uses_line_variant(const info::skillinf_t& skill, const unit::unit_t& user);

// How far the unit reaches with the skills of `skill_ids` (its skill list):
// at least configuration value 181, the special ranges give value 182 at
// once, and units flagged in btUnit byte 72 bit 3 add value 183.
std::int32_t skill_reach(std::span<const std::uint32_t> skill_ids, const unit::unit_t& user);

}  // namespace vessik::battle::logic
