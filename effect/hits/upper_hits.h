// The upper hits: impacts of blows that knock a target up, down or aside. A
// glowing trail of small twinkle bursts rises (or falls) from the point of
// impact while spark streaks spray from it, with balls, smoke and a flash
// at the start; and the spawners that frame the same look with wave rings,
// smoke, stones and lightning. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

struct EffectRequest;

namespace efEffect {

class CLightningVolt;

// A small burst: two flashes in its first update, then sparkles in groups of
// 20 for each 0.15 x life passed from 0.6 x life on; it ends at 0.9 x life.
// Layer 16, registered at construction.
class CTwinkleBom : public CEffect {
public:
    CTwinkleBom(const float* position, std::uint32_t colour, float size, float spread, double life);
    bool Update(double dt) override;

    double life;
    std::array<float, 3> position;
    float size;  // flash size and sparkle scale
    std::uint32_t colour;
    float spread;  // radius of the sparkle shell
    std::uint8_t started = 0;
};

// An upper hit pushed sideways by the attacker's facing: a trail burst every
// 0.05 s until its trail formula reaches the end (about 0.3 s at 60 updates
// a second), sparks every 0.01 s for its first 0.25 s. Layer 16, registered
// at construction, which makes the flash, smoke (rising only) and balls.
class CUpperHitEx : public CEffect {
public:
    // `push`: the signed facing (positive towards +x). `rising` 1: the
    // trail rises and the balls fly up; 0: the trail falls, balls thrown
    // down. `orange` 1: orange scheme, 0: purple.
    CUpperHitEx(const float* position, float push, float size, std::uint8_t rising,
                std::uint8_t orange);
    bool Update(double dt) override;

    std::array<float, 3> position;
    float push;
    float size;
    std::int32_t ticks = 0;  // trail bursts made so far
    std::uint8_t rising;
    std::uint8_t orange;
};

// The straight-up upper hit in red or blue, twice as tall as CUpperHitEx.
class CUpperHitEx2 : public CEffect {
public:
    CUpperHitEx2(const float* position, float size, std::uint8_t blue);
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::int32_t ticks = 0;
    std::uint8_t blue;
};

}  // namespace efEffect

// The spawners read the request's position, scale, yaw (the signed facing),
// value (A), height (B) and start time.
// Two wave rings, smoke and 12 white streaks slanted by the facing.
void SpawnUpperWaveHit(const EffectRequest& request);
// The wave rings and streaks without smoke, slanted further.
void SpawnSideWaveHit(const EffectRequest& request);
// 12 flying stones with smoke.
void SpawnStoneHit(const EffectRequest& request);
// Four smoke bursts in a row along the facing and 12 streaks across it.
void SpawnSideSmokeHit(const EffectRequest& request);
// A shine flash, a fan of six bolts and three rising bolts A tall, all
// delayed by B, then SpawnUpperWaveHit.
void SpawnThunderUpperHit(const EffectRequest& request);
// SpawnSideSmokeHit, a flash, four wave rings, a row of trunc(A / 3)
// twinkle bursts and a registered lightning volt along the facing, which is
// returned.
efEffect::CLightningVolt* SpawnThunderSideHit(const EffectRequest& request);
