// The warp of a unit's actor: the actor stands on the target cell, lifted a
// little, growing from nothing in 0.2 s while a ghost of its figure shrinks
// to nothing where it stood; "sb036" sounds. The executor made for a warp
// record performs the move when it is made and the way back (when the
// record says so) when the last holder lets it go: the warp command holds
// it until its caller's token expires, a movement step while it runs.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "interface/act_records.h"
#include "platform/gpu/math.h"

namespace vessik {
class puppet_t;
}

namespace vessik::Interface {

class actor_t;
class implement_t;

struct warp_t::executor_t {
    class scale_up_t;
    class scale_down_t;

    // Moves the actor to the description's target cell; a hidden actor is
    // shown there for as long as the executor lives.
    executor_t(implement_t& implement, actor_t& actor,
               std::shared_ptr<warp_description_t> description, bool returns);
    // Moves the actor back to the source cell when the return flag is set
    // and the actor still lives.
    virtual ~executor_t();
    executor_t(const executor_t&) = delete;
    executor_t& operator=(const executor_t&) = delete;

    // One warp step: a ghost of the figure left to shrink, the actor placed
    // at `point` (not when a coordinate is NaN), growing from nothing,
    // turned to `direction` (0..7; any other keeps the facing) and raised
    // by `height` over its record's base height. Returns the ghost, or null
    // when its figure could not be loaded.
    std::shared_ptr<puppet_t> warp_step(actor_t& actor, const gpu::Vector3& point,
                                        std::int32_t direction, float height);

    implement_t* implement;
    std::weak_ptr<actor_t> actor;
    std::shared_ptr<warp_description_t> description;
    std::weak_ptr<scale_up_t> phase;
    // The token of the show request of an actor that was hidden.
    std::shared_ptr<void> hold;
    bool returns;
};

// The world point of a warp cell on the current floor at height 0; a none
// coordinate gives NaN.
gpu::Vector3 warp_cell_point(std::int32_t x, std::int32_t y);

}  // namespace vessik::Interface
