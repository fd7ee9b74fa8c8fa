// What the battle hands to its screen interface when it creates it.
#pragma once

#include "core/node.h"

namespace vessik::core {
class core_t;
class scene_3d_t;
class script_requests_t;
}  // namespace vessik::core

namespace vessik::stratum {
class layout_holder_t;
}

namespace vessik::Interface {

struct services_t {
    // The scene core's advancer list: the containers, the waits and every
    // other sustained command advance in it. Required.
    advancer::container_t* advancers = nullptr;
    // The battle's scenario-event queue: the event wait watches it and the
    // event command appends to it; none counts as always empty and takes no
    // events.
    core::script_requests_t* events = nullptr;
    // The battle's 3-D host, whose layer draws the actors' figures; none
    // makes figures of no scene.
    core::scene_3d_t* scene_3d = nullptr;
    // The battle's floor holder, through which the current floor grid is
    // reached (its layout is null while no floor is built); none: no floor.
    const stratum::layout_holder_t* floor = nullptr;
    // The scene core, whose advance booster and one-more-pass flag the actor
    // movements use; none leaves both alone.
    core::core_t* core = nullptr;
};

}  // namespace vessik::Interface
