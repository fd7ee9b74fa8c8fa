// The effect draw passes: each caller draws the effects of one layer where
// that layer belongs in its frame, and passes 0 to 7 add their fixed render
// states and pairings of layers.
#pragma once

#include <cstdint>

// Draws the effects of layer `pass` (0 to 16) in the draw groups of
// `drawMask`. Touches neither the camera record nor the device when the
// pass has nothing to draw. Returns true.
bool DrawEffectPass(std::int32_t pass, std::uint32_t drawMask);
