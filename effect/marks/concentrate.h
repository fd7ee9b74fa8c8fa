// Concentration lines: for a short time a skill's build-up keeps emitting
// long thin rays around a point, each growing outwards from a random
// distance and fading. Registered at construction; deleted in the update
// in which its time reaches the duration, its rays living on.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CConcentrate final : public CEffect {
public:
    // Layer 16, registered at once. One ray every `interval` seconds (0 emits
    // none) until `duration`; rays lie on `layer`.
    CConcentrate(const float* position, float rayLength, float rayWidth, std::uint32_t colour,
                 std::int32_t layer, double duration, double interval);
    bool Update(double dt) override;

    SEffectResources textures;  // "ball_03" and "ball_05"
    double duration;
    double interval;
    std::array<float, 3> position;
    float rayLength;  // scale of a ray's final half height
    float rayWidth;   // scale of a ray's half width
    std::uint32_t colour;
    std::uint8_t mode = 0;
    std::int32_t rayLayer;

private:
    void EmitRay();
};

}  // namespace efEffect
