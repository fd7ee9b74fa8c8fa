// Explosions: CExplode fills a disc, a ball or a growing ring around a point
// with rising fire puffs for a time; SpawnExplosion adds two ground shock
// waves, two smoke emitters and two sounds to make the standard explosion.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CExplode final : public CEffect {
public:
    // An outer radius of the largest finite float selects the fixed-radius
    // mode (puffs within the inner radius); otherwise the ring grows from the
    // inner to the outer radius over the duration.
    static constexpr float kFixedRadius = std::numeric_limits<float>::max();

    // Layer 16, registered at once. `group` is the puffs' update and draw
    // mask (-1 all groups); `depthTest` their depth test. A duration of 0
    // ends the effect at its first update.
    CExplode(const float* position, float puffScale, float innerRadius, float outerRadius,
             std::uint8_t ball, std::uint32_t colour, std::int32_t group, std::uint8_t depthTest,
             double duration);
    bool Update(double dt) override;
    // One puff at `point`; counted even when its registration fails.
    void SpawnPuff(const float* point);

    SEffectResources textures;  // "explo_00"
    double duration;
    std::array<float, 3> position;
    float puffScale;  // scales the puffs' size and rise speed
    float innerRadius;
    float outerRadius;
    std::uint8_t ball;  // set: puffs around the point in 3D; clear: on the ground
    std::uint32_t colour;
    std::int32_t group;
    std::int32_t puffCount = 0;
    double interval;  // 0.05 s for a ball, else 0.1 s
    std::uint8_t depthTest;

private:
    // A unit direction: along RandomDirection for a ball, else on the ground
    // plane at a random bearing.
    void Direction(float out[3]);
};

}  // namespace efEffect

// The standard explosion of size `size` in the puff colour.
void SpawnExplosion(const float* position, std::uint32_t colour, float size);
