// Entry points of the hit effects that a flying shot's impact sets off and
// that the neighbouring battle effects build; the shot calls them with
// their final arguments.
#pragma once

#include <cstdint>

#include "effect/engine/effect_list.h"

// The weapon hit at `position` (effect/hits/weapon_hits.h has the family):
// without a swing when `angle` is FLT_MAX (the facing is then not read);
// `heavy` and `rings` add their sounds and screen rings; `extra` above 0 adds
// bolt sparks; `kind` 3 is green, any other gold; everything starts `delay`
// seconds later, except the first sound of each group.
void SpawnWeaponHit(const float* position, bool heavy, float size, float angle, float facing,
                    float spread, float extra, bool rings, std::int32_t kind, double delay);
// The maple-leaf hit at `position`: a red flash, a ring and four maple
// showers falling `size` below it (effect/spells/petal_bursts.cpp).
void SpawnMapleHit(const float* position, float size);

namespace efEffect {
// A registered spinning ring hit (effect/hits/rotate_hit.h) at `position` with
// rings in `colour`, emitting streaks for `life` seconds; the effect list
// owns it.
CEffect* NewRotateHit(const float* position, std::uint32_t colour, double life, float size);
}  // namespace efEffect
