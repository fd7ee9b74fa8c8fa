// The skill hit star: a one-shot burst that, in its first update, throws a
// pair of spinning cone waves turned to the camera, a ring flash, ten glow
// balls and a five-pointed star of rays, and ends at once.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CSkillHit1 final : public CEffect {
public:
    // Layer 16, registered at once. A size of 2.5 or more adds a large ring
    // wave at construction.
    CSkillHit1(const float* position, float size);
    // Spawns everything and answers false: the effect never outlives its
    // first update (also false at once when a cone's mesh cannot be made).
    bool Update(double dt) override;

    std::array<float, 3> position;
    float reach;                          // 7 x size
    std::uint32_t colour = 0xc8c83232;    // cones, ring and rays
    std::uint32_t glowColour = 0xc86432;  // the glow balls choose their own alpha
};

}  // namespace efEffect
