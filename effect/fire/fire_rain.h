// The fire rain: for 1.6 s fire streaks fall from one side onto a strip of
// ground, from 0.8 s to 2.0 s fire hits and explosions burst around the
// target, and at 3.2 s it ends and the field fades back to full. The
// schedule is one registered timer effect; each streak is a registered
// fireball of the fire-shot family.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"
#include "effect/fire/fire_shots.h"

struct EffectRequest;

namespace efEffect {

// A streak falling on `target` from `distance` away along (sin a, cos a, 0)
// over `life`; registered on layer 16.
class CSpFire : public CFireBall {
public:
    CSpFire(const float* target, double life, float distance, float size, float angle);
};

class CSpecialFire : public CEffect {
public:
    // Registered on layer 16; `angle` is the side the streaks come from.
    CSpecialFire(std::array<float, 3> position, float factor, float angle);
    // Starts the field's fade back to full.
    ~CSpecialFire() override;
    bool Update(double dt) override;
    // The timer's rectangle, unshrunk.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> timer;  // never registered nor drawn
    SEffectResources resources;
    std::array<float, 3> position;
    float factor;  // kept for the spell's callers; the schedule does not read it
    float angle;
    std::int32_t count = 0;  // fire hits made so far

private:
    void SpawnHitPair();
};

}  // namespace efEffect

// The fire rain below the camera's look-at point, from the upper side; the
// registered timer effect.
efEffect::CSpecialFire* SpawnEffect098(const EffectRequest& request);
