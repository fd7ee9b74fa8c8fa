// The fireball shot: a flash at the caster, a short spray of smoke towards
// the target, a smoke ball flying straight to it with a rising smoke trail,
// and three rows of fire bursts where it arrives; beside it three small hit
// spawners (a heart pop, a blue ring strike and a blue ring hit). Only the
// ball lives in the effect list; every particle is fire-and-forget.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

// The flying ball: a shrinking smoke billboard with after-images from
// `start` to `end`, rising smoke puffs behind it every 0.025 s.
class CFireball final : public CEffect {
public:
    // Layer 16, update group 1, draw mask 1, in a free slot. Plays "ef064"
    // and "ef063".
    CFireball(const float* start, const float* end, std::uint32_t colour, double duration,
              float size);
    // False in the update whose time reaches the duration (at once for a
    // duration of 0, before any smoke). The last puffs may lie a little
    // past `end`.
    bool Update(double dt) override;

    double duration;  // seconds of flight
    std::array<float, 3> start;
    std::array<float, 3> end;
    float size;            // ball size; also scales the trail puffs
    std::uint32_t colour;  // ARGB of ball and trail
};

}  // namespace efEffect

// The colours of one fireball shot: flash and flash target are RGB words
// (the flash sets its own alphas); fire smoke and fire ball colour the fires
// at the target; trail colours ball, spray and trail.
struct FireballColours {
    std::uint32_t flash;
    std::uint32_t flashTarget;
    std::uint32_t fireSmoke;
    std::uint32_t fireBall;
    std::uint32_t trail;
};

// The set of a request's variant: 1 orange, 4 yellow, 5 pink, 7 blue, any
// other value white.
FireballColours FireballColoursOf(std::int32_t variant);

// The shot from `position` to `target` at scale `scale`; the ball arrives
// after `arrival` seconds, and with it the fires and their sounds.
void SpawnFireballShot(const float* position, const float* target, float scale,
                       std::int32_t variant, double arrival);
// The same at scale 3 in the orange and the blue set.
void SpawnOrangeFireballShot(const float* position, const float* target, double arrival);
void SpawnBlueFireballShot(const float* position, const float* target, double arrival);

// A pink heart growing threefold while it fades, over a pink flash.
void SpawnHeartPop(const float* position, float scale);
// The blue ring hit at half `size` and a random angle, with "ef014".
void SpawnBlueRingStrike(const float* position, float size);
// A blue CRotateHit of 0.3 s with "ef810" and "ef061".
void SpawnBlueRotateHit(const float* position, float size);

namespace effect_rows {

CEffect* OrangeFireballRow(const EffectRequest& request);  // arrival in the value
CEffect* BlueFireballRow(const EffectRequest& request);
CEffect* HeartPopRow(const EffectRequest& request);
// Five ring strikes in a row along z, a quarter of the scale up, then one
// rotate hit at the point.
CEffect* BlueRingStrikeLineRow(const EffectRequest& request);
CEffect* BlueRingStrikeRow(const EffectRequest& request);
CEffect* BlueTurningHitRow(const EffectRequest& request);
// The blue rotate hit and a red rotate blow at half the scale.
CEffect* BlueRotateBlowRow(const EffectRequest& request);
// The variant's shot; a scale of 0 counts as 3.
CEffect* FireballShotRow(const EffectRequest& request);

}  // namespace effect_rows
