// A race's figure shown at a design point outside the battle floor (the
// camp's valet page shows the valet beside its balloon).
#pragma once

#include <cstdint>
#include <memory>

#include "interface/shapes/figure_shapes.h"

namespace vessik::core {
class core_t;
class has_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

class interface_t;

// Shows the figure of the race's btActor record at (x, y) of the 1280 x 720
// frame, moved by the record's shape offset and scaled by scale x frame
// scale x the record's scale and shape scale, until the handle is released:
// a sprite ('S') in the core's draw list at `draw_priority`, or a model
// ('M') rendered by `host`, which hides the corner radar of `interface`
// (when given; it must outlive the figure) while it lives. Empty when the
// race has no record, its record is of another kind, or a model record has
// no host.
std::shared_ptr<puppet_t> load_puppet(core::core_t& core, core::has_3d_t* host,
                                      interface_t* interface, std::int32_t race, float x, float y,
                                      float scale, int draw_priority, double alpha);

}  // namespace vessik::Interface
