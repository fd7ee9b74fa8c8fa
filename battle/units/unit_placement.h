// Taking units off the floor and putting them back: the units of one kind
// taken out of the registry with their figures, hugs released, a unit set
// aside off the grid, put down on or near a cell (spiral search) and turned
// toward it, and the immediate moves that show it. The reservations hand
// their position steps over to these. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/units/unit_object.h"
#include "data/save/floor_reserve.h"
#include "dungeon/grid.h"
#include "interface/game_id.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::logic {

// The change serial of the registry's removals by kind (never 0; a
// process-wide counter beside the registry).
std::int32_t& registry_serial();
// Removes from the registry every entry whose unit was made of the unit
// record `record_id` and every expired entry; answers the ids of the
// removed units and, when there were any, moves the registry's change
// serial on (past -1 to 1).
std::vector<gameid::UNIT_ID> take_registered_units(system_t& system, std::int32_t record_id);
// take_registered_units, with a figure removal per unit appended to
// `acts`, about `subject` when one is given.
void remove_units_by_kind(std::int32_t record_id, act::act_list_t& acts, system_t& system,
                          const unit::unit_t* subject);

// Ends the hug the unit makes and the one that holds it, settling the
// units without any order.
void release_hug(unit::unit_t& unit);
// The same for the running turn: the hugs' ends go to `acts`.
void release_hug_in_turn(act::act_list_t& acts, unit::unit_t& unit);

// Sets a unit aside off the grid, (-100, -100) to (size - 100, size - 100),
// after releasing its hugs; the act order's user view, when one is given,
// takes the new area and the unit's direction. Nothing for a unit not in
// the unit map.
void take_unit_off_floor(act::action_t* act, unit::unit_t& unit);

// Whether the floor takes the unit with its top-left at `cell` and no unit
// of the unit map covers the cell.
bool cell_is_free_for(const system_t& system, const unit::unit_t& unit, stratum::point_t cell);

struct placed_t {
    bool turned = false;
    bool moved = false;
};

// Puts a unit that stands off the grid (x or y below 0) down on the centre
// of `rect` (or `default_cell` without one): on the centre when it is
// free, else on the first free cell of the spiral (offsets 1 to 99, turned
// toward the centre as seen from `default_cell`), else on the centre
// anyway. A unit on the grid stays. With a `rect` other than the unit's
// area, the unit then turns toward it.
placed_t place_unit_near(system_t& system, unit::unit_t& unit, const unit::area_t* rect,
                         stratum::point_t default_cell);
// place_unit_near for the unit of the map with the id; null without one.
std::shared_ptr<unit::unit_t> find_and_place_unit(system_t& system, std::uint32_t unit_id,
                                                  const unit::area_t* rect,
                                                  stratum::point_t default_cell, placed_t& placed);

// A cancelled hold: the record's unit comes back onto the act order's area
// (the held cell without an act order or an area) and is released from
// hugs; the act order's user view takes its new area when it moved and its
// direction, with the turned mark, when it turned.
void restore_reserved_unit(system_t& system, const data::reserve_t<3>& record, act::action_t* act);
// An expired hold: the record's unit comes back onto its held cell in the
// running turn, shown by an immediate move when it moved or turned (unless
// it is `other`); then `other`, when given, is put down near the held cell
// when it stands off the grid and shown the same way. The moves are about `subject` when one is
// given.
void return_unit_to_floor(act::act_list_t& acts, system_t& system, const data::reserve_t<3>& record,
                          unit::unit_t* other, const unit::unit_t* subject);

// Appends an immediate move of the unit to its cell and direction, about
// `subject` when one is given.
void push_imm_move(act::act_list_t& acts, const unit::unit_t& unit, const unit::unit_t* subject);

}  // namespace vessik::battle::logic
