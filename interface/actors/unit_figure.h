// A race's figure shown at a screen position outside a battle scene (the
// camp's valet page shows the valet beside its balloon).
#pragma once

#include <cstdint>
#include <memory>

namespace vessik::core {
class core_t;
class has_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

class interface_t;

// Shows the race's figure at (x, y) of the 1280 x 720 layout, scaled, until
// the handle is released.
//
// Not complete: the figure layer that loads and poses race figures for the
// screen interface is not built yet, so no figure is made and the handle
// is empty.
std::shared_ptr<void> load_puppet(core::core_t& owner, core::has_3d_t* holder3d,
                                  interface_t* interface, std::int32_t race, float x, float y,
                                  float scale, float fade);

}  // namespace vessik::Interface
