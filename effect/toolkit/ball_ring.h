// The ring of rising motes that status effects share.
#pragma once

#include <cstdint>

// 30 motes rising from a disc of `radius` around `position` on `layer`,
// the first `delay` seconds late and each next 0.01 s after it; each starts
// at 0.6 of the colour's alpha, brightens to the full colour and rises 6 to
// 7.5 radii over its 0.7 s.
void SpawnBallRing(const float* position, std::uint32_t colour, float radius, std::int32_t layer,
                   double delay);
