// The element strikes: one of six elemental attacks (fire, swirl, wind,
// thunder, rock, ice) struck at a point and, at higher levels, in a line of
// later and smaller strikes on both sides along the world x axis, then the
// kind's sounds. Fire-and-forget. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/effect_dispatcher.h"

// The strikes of one element at `position`, `size` scaling each; every part
// starts `delay` seconds late, and so do its sounds.
void SpawnFireStrike(const float* position, float size, double delay);
void SpawnSwirlStrike(const float* position, float size, double delay);
void SpawnWindStrike(const float* position, float size, double delay);
void SpawnThunderStrike(const float* position, float size, double delay);
void SpawnRockStrike(const float* position, float size, double delay);
void SpawnIceStrike(const float* position, float size, double delay);

// Kind 1 fire, 2 swirl, 3 wind, 4 thunder, 6 rock, 7 ice; any other kind
// does nothing. Level 2 adds strikes 1 and 2 steps either side (0.9 and 0.8
// of the size, 0.18 and 0.36 s late), level 3 a third step (0.7, 0.54 s);
// a step is the size, at least 4 units. Levels below 2 strike only the
// centre and play none of the kind's sounds.
void SpawnElementStrike(const float* position, std::int32_t kind, float size, std::int32_t level);

namespace effect_rows {

// The element strike of kind `Kind` at the scale and level `Level`.
template <std::int32_t Kind, std::int32_t Level>
CEffect* ElementStrikeRow(const EffectRequest& request) {
    SpawnElementStrike(request.position.data(), Kind, request.scale, Level);
    return nullptr;
}

}  // namespace effect_rows
