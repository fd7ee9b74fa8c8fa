// The impacts of heavy cutting and blasting blows: the shear hit (a ground
// wave, two puff clouds, spark streaks and hit sparks around a one-shot
// flash of slash art) in red or green, and the blast hit (sparks, a shine
// flash, converging rays, a sphere of explosion sprites, puffs, rings and a
// chord of seven sounds). Fire-and-forget; main thread only.
#pragma once

#include <array>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CShearHit final : public CEffect {
public:
    // Layer 16, registered at once; its five sounds play here.
    CShearHit(const float* position, float size);
    // Three "recite_0" flashes and a spark scatter, then false: the effect
    // never outlives its first update.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;  // scale of the flashes
};

}  // namespace efEffect

void SpawnShearHit(const float* position, float size);
// The same with green puff clouds and hit sparks.
void SpawnShearHitGreen(const float* position, float size);
// `big` makes everything but the hit sparks and rings 1.2 times as large
// and adds a second set of converging rays.
void SpawnBlastHit(const float* position, bool big, float size);
