// The particle recipes of the flying shots: the wisp that peels off an
// arrow's flight line, the widening tube around a fully charged shot, and
// the burst of glittering sparks with a short light at an impact. They keep
// nothing; each particle ages on its own.
#pragma once

#include <array>
#include <cstdint>

#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

using EffectVector = std::array<float, 3>;
// Red, green, blue and alpha as fractions of 255.
using EffectColour = std::array<float, 4>;

// A streak beside the point P on the line along D, spread W from it and
// drifting out and back; its alpha is its own (0.6 to 1.0), the given alpha
// is not read. Null when its registration is refused.
CPrimitive* SpawnTrailWisp(EffectVector point, EffectVector direction, EffectColour colour,
                           float spread, float size);
// A cylinder around the line along D that widens and stretches as it fades;
// null, leaving nothing, when its mesh cannot be built.
CEffectModel* SpawnTrailTube(EffectVector point, EffectVector direction, EffectColour colour,
                             float size);
// 24 sparks of `colour` (each with its own alpha, 128 to 254) flying out and
// upwards, and a point light of `colour`.
void SpawnSparkBurst(const float* position, std::uint32_t colour, float size);
