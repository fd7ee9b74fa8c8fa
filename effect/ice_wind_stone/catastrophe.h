// The catastrophe, the great earth spell: for four seconds space stones
// come up out of the ground all around the target and climb spinning into
// the sky, while rock bursts and explosion sprites erupt on the ground for
// six; two rumbles roll on the way. It draws nothing itself, holds the
// explosion picture so that its sprites never wait for a load, and holds the
// effect camera track while it lives. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CCatastrophe final : public CEffect {
public:
    // Layer 16, registered at once; loads "explo_16" and takes one hold on
    // the effect camera track. `size` S scales the spread (45 S), the stones
    // and the bursts.
    CCatastrophe(const float* position, float size);
    // Gives the hold back, fades the field back to full brightness over one
    // second and drops the picture.
    ~CCatastrophe() override;
    // Stones every 0.03 s below 4.4 s, bursts every 0.1 s from 0.55 s to
    // 6 s, the rumble at 2 s and 4 s; false from 7.5 s on.
    bool Update(double dt) override;

    SEffectResources resources;
    std::array<float, 3> position;
    float size;
    std::int32_t burstCount = 0;  // bursts so far; odd ones throw stone pieces

private:
    void RaiseStone();
    void Burst();
};

}  // namespace efEffect
