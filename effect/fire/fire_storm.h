// Two spells that build up and then release: the fire tornado (ground
// waves, a flame column winding up two full turns, rising smoke and six
// flame bursts throwing sparks) and the gathered god power (tubes closing
// in on the caster, then a blue thrust hit, 24 coloured balls shot along
// the direction and three opening tubes). Both own nothing: every particle
// and model they make lives on by itself. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

struct EffectRequest;

namespace efEffect {

class CFireStorm final : public CEffect {
public:
    // Layer 16, registered at once. `blue` 0 is the red-orange scheme.
    CFireStorm(const float* position, float size, std::uint8_t blue);
    // True while time < steps total x 0.02 / 5 + 0.4: the column takes one
    // 0.02 s tick per five steps, and the storm ends 0.4 s after it.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    float radius;  // 6 x size
    float height;  // 12 x size: the column's height and the smoke's rise
    std::uint32_t stepsMade = 0;
    std::uint32_t stepsTotal;  // trunc(3 x height)
    std::uint32_t burstsMade = 0;
    std::uint8_t blue;
    std::uint8_t started = 0;  // the ground waves are laid
};

class CGodPower final : public CEffect {
public:
    static constexpr std::int32_t kBallCount = 24;
    static constexpr std::int32_t kRingCount = 3;

    // Layer 16, registered at once; lays `count` gathering tubes 0.15 s
    // apart along `direction` (normalised here).
    CGodPower(const float* position, const float* direction, std::int32_t count, float size);
    // Releases once, in the update whose (time - dt, time] holds the
    // duration; then one ball per 0.02 s and one opening tube per 0.1 s;
    // false once all 24 balls and 3 tubes are made.
    bool Update(double dt) override;

    double duration;  // count x 0.15 s
    std::array<float, 3> position;
    std::array<float, 3> direction;
    float size;
    std::int32_t ballsMade = 0;
    std::int32_t ringsMade = 0;
};

// The ball colours, ball k taking entry k mod 12.
extern const std::array<std::uint32_t, 12> kGodPowerBallColours;

// A red fire storm at the request's position with size scale / 7.
CFireStorm* SpawnFireStorm(const EffectRequest& request);

}  // namespace efEffect

// One flame burst: a tongue that shoots up `height` while narrowing from
// twice `width`, and eight sparks thrown up under gravity.
void SpawnFlameBurst(const float* position, std::uint8_t blue, float width, float height,
                     double life);
