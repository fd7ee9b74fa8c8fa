// The spiral sword skill: two smoke trails winding outwards in a double
// spiral, with the flashes, the spinning attack and the ground waves its
// spawner adds around them. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CSwordSkill05 final : public CEffect {
public:
    // Layer 16, registered at once; nothing is made before its first update.
    CSwordSkill05(const float* position, float size);
    // Two smoke puffs per step of 0.01 / turns seconds; false once the time
    // passes the duration.
    bool Update(double dt) override;

    double duration = 1.0;
    std::array<float, 3> position;
    float size;
    float smokeSize;  // 0.2 x size
    float turns = 2.0f;
    std::int32_t stepsMade = 0;
};

}  // namespace efEffect

// Level puffs, a spinning attack, the spiral, six ground waves 0.2 s apart
// and the skill's sounds.
void SpawnSwordSkill05(const float* position, float size);
