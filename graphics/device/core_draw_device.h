// The graphics layer's side of the scene core's drawing hooks: sampler
// filters, clears, the world transform, blend presets and the 2D state on the
// device, and the debug overlay's background and text.
#pragma once

namespace vessik::graphic {

// Registers the device hooks with the scene core and the debug overlay.
void register_core_draw_device();
void unregister_core_draw_device();

}  // namespace vessik::graphic
