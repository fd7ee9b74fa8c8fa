// Plain records that the battle's act objects hand to the screen interface:
// a unit with its cell rectangle, the marker kind an actor takes with a new
// shape, and the warp record of an action with its description.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/game_id.h"

namespace vessik::Interface {

class actor_t;
class implement_t;

// A unit and the cell rectangle it covers (x0, y0, x1, y1, the ends
// exclusive): the source or a target of a btSingly presentation.
struct rs_volume_t {
    gameid::UNIT_ID unit = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const rs_volume_t&) const = default;
    // Ordered sets of volumes order by unit, then by rectangle.
    auto operator<=>(const rs_volume_t&) const = default;
};

// The marker kind of an actor; its values belong to the actor layer.
enum class marker : std::int32_t {};

// Where a unit warps from and to. Directions 0 to 7 clockwise from north;
// 0x80000000 in a cell coordinate means none.
struct warp_description_t {
    std::uint32_t word = 0;  // the battle's own, not read by the interface
    std::int32_t source_x = 0, source_y = 0, source_direction = 0;
    std::int32_t target_x = 0, target_y = 0, target_direction = 0;
};

// The warp record of an action, shared between the battle and the
// interface. The interface makes its executor on first use
// (interface/actions/warp.h).
struct warp_t {
    struct executor_t;

    // The live executor, or a new one for `actor`, which moves it at once;
    // null when the actor is not the record's unit.
    std::shared_ptr<executor_t> get_executor(implement_t& implement, actor_t& actor);

    // The battle's own value: the action timeline writes its warp serial.
    std::int32_t serial = 0;
    gameid::UNIT_ID unit = 0;
    std::shared_ptr<warp_description_t> description;
    std::weak_ptr<executor_t> executor;
    // 1 when the battle makes the record.
    std::uint8_t returns = 1;
};

}  // namespace vessik::Interface
