// The ring of rising motes that status effects share.
#pragma once

#include <cstdint>

// 30 motes rising from a disc of `radius` around `position` on `layer`,
// starting `delay` seconds late.
void SpawnBallRing(const float* position, std::uint32_t colour, float radius, std::int32_t layer,
                   double delay);
