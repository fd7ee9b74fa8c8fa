// Entry points of the hit effects that a flying shot's impact sets off and
// that the neighbouring battle effects build. Until they are built each
// makes nothing; the shot calls them with their final arguments.
#pragma once

#include <cstdint>

#include "effect/effect_list.h"

// The weapon hit at `position`; makes nothing yet (its effect class is not
// built).
void SpawnWeaponHit(const float* position, std::int32_t kind, float size, float angleA,
                    float angleB, float spread, float reach, std::int32_t count,
                    std::int32_t variant, double delay);
// The maple-leaf hit at `position`; makes nothing yet.
void SpawnMapleHit(const float* position, float size);

namespace efEffect {
// The spinning ring hit at `position` in `colour`; makes nothing and gives
// null until its class is built.
CEffect* NewRotateHit(const float* position, std::uint32_t colour, double life, float size);
}  // namespace efEffect
