// The ice line: spikes bursting out of the ground in six steps along a
// direction, three lanes side by side, four spikes per lane and step, each
// with the swirls, glows and flash of an ice spike. The whole line stands
// after 0.06 s; every spike ends with the effect at 0.8 s.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CIce : public CEffect {
public:
    static constexpr std::int32_t kSteps = 6;
    static constexpr double kLife = 0.8;

    // Layer 16, registered in a free slot; plays its opening sounds.
    CIce(const float* origin, const float* direction, float size, float spacing);

    bool Update(double dt) override;

    SEffectResources resources;
    std::array<float, 3> origin;
    std::array<float, 3> direction;  // horizontal unit vector
    std::array<float, 3> side;       // the direction turned a quarter about the vertical
    float size;
    float spacing;  // between steps and between lanes
    std::int32_t step = 0;
    std::int32_t patternCounter = 0;

private:
    void BuildStep(double t);
};

}  // namespace efEffect

// A line running along (sin angle, 0, cos angle) from `position`.
void SpawnEffect535(const float* position, float angle, float size, float spacing);
