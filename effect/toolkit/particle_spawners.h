// The shared particle recipes of the battle effects: free functions that
// create billboards and world quads in the billboard managers and return at
// once. A spawner keeps nothing; every particle ages on its own and goes at
// the end of its life. Random numbers come from the program-wide engine in
// the order each recipe names them. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/billboard.h"
#include "effect/toolkit/billboard_variants.h"

struct EffectRequest;

// Single particles. A particle whose registration is refused is deleted and
// the spawner returns null.
CBillboard* SpawnBillboardPop(const char* texture, const float* position, double life,
                              float finalSize, std::uint32_t colour, std::int32_t layer);
CBillboard* SpawnBillboardPuff(const char* texture, const float* position, double life,
                               float finalSize, std::uint32_t colour, std::int32_t layer);

// Smoke. `drift` and `offsetVelocity` may be null.
void SpawnSmokeBillboard(const float* position, std::uint32_t colour, float size,
                         const float* drift);
void SpawnSmokePuffs(const float* position, std::uint32_t colour, float size, const float* drift,
                     double startTime);
bool SpawnSmokeTrio(const float* position, std::uint32_t colour, float size,
                    const float* offsetVelocity, double startTime, float lifeDivisor);

// Glows and glitter. SpawnShineFlash returns its last particle.
CBillboard* SpawnShineFlash(const float* position, std::uint32_t startColour, float size,
                            std::uint32_t endColour, double life, double delay);
void SpawnBallGlitter(const float* position, std::uint32_t colour, float size);
void SpawnGlitterFlash(const float* position, std::uint32_t colour, float size, double delay);
void SpawnGlitterShine(const float* position, std::uint32_t glitterColour, float size,
                       std::uint32_t shineStart, std::uint32_t shineEnd);
void SpawnKindGlitter(const EffectRequest& request);

// Sparks flying out from `position`. Nothing for a count below 1.
void SpawnBallSparks(const float* position, std::uint32_t colour, float lengthFactor,
                     float distanceFactor, std::int32_t count, double life, double delay);
void SpawnHitSparks(const float* position, std::uint32_t colour, float lengthFactor,
                    float distanceFactor, double life, double delay);

// The slash flash of a request: its kind is the height, its angle the
// value in degrees.
void SpawnKindSlashFlash(const EffectRequest& request, double delay);
void SpawnSlashHit(const EffectRequest& request);

// Colours by colour kind; an unknown kind takes the last row.
std::uint32_t KindGlitterColour(std::int32_t kind);
std::uint32_t KindShineColour(std::int32_t kind);
std::uint32_t KindShineEndColour(std::int32_t kind);

// The fourth root of x / 0.3 while x < 0.3, then 1.
float EaseQuickRoot(double x);
