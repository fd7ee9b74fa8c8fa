// Holds: one unit holding another. The holder keeps the hold record alive,
// the held unit links to it weakly, and while the hold lasts the held unit
// is shown where the record puts it, next to a holder that has moved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "battle/units/unit_object.h"

namespace vessik::battle::unit {

// An object by id, with a weak pointer to it while it lives.
struct unit_ref_t {
    std::uint32_t id = 0;
    std::weak_ptr<object_t> object;
};
unit_ref_t make_ref(object_t& object);

struct hug_t {
    unit_ref_t holder;
    unit_ref_t held;
    // The holder's cell, moved along by the actions that move the holder.
    cell_t anchor;
    // The holder's cell, and the held unit's shown cell, when the hold began.
    cell_t start;
    cell_t held_cell;
    // 0 to 7, from the holder towards the held unit when the hold began.
    std::int32_t direction = -1;

    // Ends any earlier hold of either unit silently, then makes the new one
    // and links both units to it.
    static std::shared_ptr<hug_t> make(unit_t& holder, unit_t& held);
    // make, with the held unit's facing towards the holder (-1 when the
    // hold has no direction).
    static std::pair<std::shared_ptr<hug_t>, std::int32_t> start_hold(unit_t& holder, unit_t& held);
};

// The units of a hold; empty for no hold or a unit that has gone.
std::shared_ptr<unit_t> hug_holder(const std::shared_ptr<hug_t>& hold);
std::shared_ptr<unit_t> hug_held(const std::shared_ptr<hug_t>& hold);
// The held cell while the holder stands where the hold began; else one
// step from the anchor in the hold's direction.
cell_t held_position(const hug_t& hold);
// At held_position, the held unit's size; 1 x 1 when it has gone.
area_t held_rect(const hug_t& hold);

// The saved form: held id, holder id, direction, anchor, start, held cell.
std::array<std::int32_t, 9> hug_to_saved(const hug_t& hold);
// Values missing at the end read as held 0, holder 0, direction -1, anchor
// (-1, -1), start (-2, -2), held cell (-1, -1); both units unlinked.
std::shared_ptr<hug_t> hug_from_saved(std::span<const std::int32_t> values);

// What release_hold hands back: where the held unit now stands, and both
// units; all empty (cell 0, 0) when nothing was released.
struct released_hold_t {
    cell_t cell;
    std::shared_ptr<unit_t> holder;
    std::shared_ptr<unit_t> held;
};

}  // namespace vessik::battle::unit
