// The ember bomb: a shrinking ring marks the target, and at three tenths of
// the bomb's duration it bursts into thirty-three fire columns, two circles
// of sixteen and one in the middle. Each column throws up flames until its
// own random time is over, then launches a meteor that trails a beam, flies
// up and falls back (the middle one falls from above) and lands in a ring
// flash and an explosion. Also the flame particle and the two curves the
// frost bomb shares. All three effects only spawn; main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

class CBillboard;
class CEffectBeam;

namespace efEffect {

class CEmberBomb final : public CEffect {
public:
    // Layer 16, registered at once; lays the opening ring, which closes from
    // six times `size` to `size` around `position` over the first fifth of
    // `duration` (seconds).
    CEmberBomb(const float* position, float size, double duration);
    // The pulse at 0.2 of the duration; at 0.3 the columns and sounds, and
    // false.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;  // radius of the outer circle of columns
};

class CEmberBombFire final : public CEffect {
public:
    // Layer 16, registered at once. `centre` 1: the middle column, which
    // throws no flames and whose meteor falls from above; `loud` 1: its
    // meteor plays its sounds.
    CEmberBombFire(double duration, const float* position, float size, std::uint8_t centre,
                   std::uint8_t loud);
    // One flame per 0.05 s boundary crossed until the duration, a glow from
    // 0.5 s before it; at the duration rubble and a meteor, and false.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;  // the column's foot
    float size;
    std::uint8_t centre;
    std::uint8_t loud;
};

class CEmberBombMeteo final : public CEffect {
public:
    static constexpr double kTrailLife = 0.6;

    // Layer 16, registered at once. Builds the trail (a beam of its own in
    // the effect list, with the head glow attached) and, when `loud`, plays
    // "ef933". A beam that cannot be made leaves the meteor without a trail.
    CEmberBombMeteo(const float* position, double duration, float size, float height,
                    std::uint8_t centre, std::uint8_t loud);
    // Lands at the duration; feeds the trail while its beam lives; false
    // from duration + kTrailLife on.
    bool Update(double dt) override;
    // The beam while it still lives, else null.
    CEffectBeam* Beam() const;

    double duration;
    double trailLife = kTrailLife;
    std::array<float, 3> position;  // the landing point
    float size;
    float height;  // top of the flight above the landing point
    std::uint8_t centre;
    std::uint8_t loud;
    // Not owned: the beam is an effect of its own, which may end or be
    // cleared before the meteor; `beamSerial` tells whether it still lives.
    CEffectBeam* beam = nullptr;
    std::uint64_t beamSerial = 0;

private:
    void Land();
};

}  // namespace efEffect

namespace battle_effects {

// One rising flame: a "ball_02" billboard on layer 5 drifting out and back
// while it climbs ever faster and grows to 2.4 times its start size; its
// time starts at `startTime`. Null when refused.
CBillboard* SpawnFlameParticle(const float* position, std::uint32_t colour, double life, float size,
                               double startTime);

}  // namespace battle_effects

// One orange spark streak beside a meteor trail: an "effect06" quad on layer
// 5 flying from a ring of about 0.8 `size` around `point` up and outwards,
// lying along its flight. Its life is 0.4 to 0.6 of `baseLife`.
void SpawnTrailSpark(const float* point, float size, double baseLife);

// 0 below 0.2, then rising linearly to 1 at 0.5: a colour turning between
// 20 % and 50 % of a life.
float CurveRamp20To50(double x);
