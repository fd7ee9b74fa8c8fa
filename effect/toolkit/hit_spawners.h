// The hit, ring, impact and blood recipes of the battle effects and the
// fixed presets that combine them, with the palettes that colour kinds
// choose from. Like every recipe they keep nothing. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/billboard.h"

// A world quad on the ground plane (axis up) growing to `finalSize`.
CBillboard* SpawnPrimitivePop(const char* texture, const float* position, double life,
                              float finalSize, std::uint32_t colour, std::int32_t layer);
// On layer 5; with an axis the quad lies across it.
CBillboard* SpawnPrimitivePuff(const char* texture, const float* position, double life,
                               float finalSize, std::uint32_t colour, const float* axis);
bool SpawnCircleRing(const float* position, double life, float startSize, float finalSize,
                     std::uint32_t colour, std::int32_t layer, bool zEnable);

// Sparks fanning out along the ground plane. Nothing for a count below 1.
void SpawnArcHitSparks(const float* position, std::uint32_t colour, float size, std::int32_t count,
                       float spread, double life, double delay);
void SpawnArcHitSparksEx(const float* position, std::uint32_t colour, float size,
                         std::int32_t count, float spread, double life, double delay);

void SpawnRingBurst(const float* position, std::uint32_t colour, float size, std::int32_t count,
                    float factor, double delay);
void SpawnDoubleRing(const float* position, std::uint32_t colour, float size, double delay);

void SpawnImpactFlash(const float* position, std::uint32_t core, float size, float angle,
                      std::uint32_t halo, float factor, bool rays, double delay);
void SpawnPlainImpactFlash(const float* position, std::uint32_t colour, float size, double delay);
void SpawnHitRays(const float* position, float size, float angle, float factor, double life);

void SpawnCrossStar(const float* position, float size);

// Glowing balls stretched along their angle, and one along a direction.
CBillboard* SpawnSparkBall(const float* position, std::uint32_t colour, double life, float height,
                           float width, float angle, float anchorEndY);
CBillboard* SpawnSparkBallFade(const float* position, std::uint32_t colour, float height,
                               float width, float angle, float anchorStartY, double life);
CBillboard* SpawnBallStreak(const float* position, std::uint32_t colour, float height, float width,
                            const float* direction, float distance, double life);

// Two crossed slashes turned to the camera's horizontal view, with rays,
// sparks, rings and shine flashes.
void SpawnCrossSlashHit(const float* position, float size, float angle);

void SpawnBloodSplash(const float* position, float size);
void SpawnBloodBurst(const float* position, float size);

// Presets: fixed call sequences.
void SpawnFireHitFlash(const float* position, float size, float angle);
void SpawnFireHitBurst(const float* position, float size, float angle, double delay);
void SpawnRoseHitBurst(const float* position, float size, float angle);
void SpawnBlueHitFlash(const float* position, float size, float angle);
void SpawnBlueHitBurst(const float* position, float size, float angle);
void SpawnOrangeGlitterBurst(const float* position, float size);
void SpawnRedGlitterBurst(const float* position, float size);
void SpawnRedHitFlash(const float* position, float size);
void SpawnRedSparkBurst(const float* position, float size);

// Four colours of a colour kind into each out-pointer that is not null; an
// unknown kind takes the last row.
void KindPaletteA(std::int32_t kind, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth);
void KindPaletteB(std::int32_t kind, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth);
void KindPaletteC(std::int32_t kind, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth);
