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
// scale x the record's scale and shape scale, in the core's draw list at
// `draw_priority`, until the handle is released. Empty when the race has no
// record or its record is neither a sprite ('S') nor a model ('M').
//
// Not complete: a model record's figure (which renders the model standing
// at the point and hides the corner radar of `interface` while it lives)
// is not built, so a model record gives no figure; `host` and `interface`
// serve only that kind.
std::shared_ptr<puppet_t> load_puppet(core::core_t& core, core::has_3d_t* host,
                                      interface_t* interface, std::int32_t race, float x, float y,
                                      float scale, int draw_priority, double alpha);

}  // namespace vessik::Interface
