// The spray, smoke and wind particle recipes: coloured balls thrown up from
// a ring, flat spinning wind swirls, rising smoke, turning wind rings,
// orbiting tornado swirls and ice darts. Like the shared recipes they keep
// nothing. Single particles return the particle, or null when its
// registration is refused. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/billboard.h"

CBillboard* SpawnSprayBall(const float* position, float scale, std::uint32_t startColour,
                           std::uint32_t endColour, std::int32_t layer, double life);
CBillboard* SpawnWindSwirl(double life, const float* position, float startSize, float endSize,
                           std::uint32_t colour, std::int32_t layer);
// `extraVelocity` may be null.
CBillboard* SpawnRisingSmoke(const float* position, std::uint32_t colour, float scale,
                             const float* extraVelocity, double life);
CBillboard* SpawnWindRing(const float* position, std::uint32_t colour, std::int32_t layer,
                          double life, float startSize, float endSize);
bool SpawnTornadoSwirl(const float* position, std::uint32_t colour, float startSize, float endSize,
                       float orbitRadius, float startBearing, std::int32_t layer, double life);
CBillboard* SpawnIceDart(const float* from, const float* to, std::uint32_t colour, float size,
                         double life);
CBillboard* SpawnIceDartTrail(const float* from, const float* to, std::uint32_t colour, float size,
                              double life);

// Ten spray balls (twenty for the dust sprays) at random points of a ring of
// `radius` around `position`.
void SpawnFireSpray(const float* position, float radius, float scale);
void SpawnBlueSpray(const float* position, float radius, float scale);
// Deep blue balls fading to clear white, `scale` the balls' size.
void SpawnDeepBlueSpray(const float* position, float radius, float scale);
void SpawnDustSpray(const float* position, float radius, float scale);
void SpawnDeepDustSpray(const float* position, float radius, float scale);
// Colour variants 0 to 7 (others are clamped into that range).
void SpawnElementSpray(const float* position, float radius, float scale, std::int32_t variant);
void SpawnElementSprayLight(const float* position, float radius, float scale, std::int32_t variant);

// |sin(10 pi x)|: five blinks over 0 to 1.
float EaseFastBlink(double x);
