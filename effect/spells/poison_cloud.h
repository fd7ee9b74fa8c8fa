// Poison and curse clouds: a ring of smoke puffs welling up for 0.6 s, then
// bubbles rising and popping until 1.2 s (CBatPoison), in any two colours;
// and the spawners that combine clouds with a ring of rising motes, a smoke
// emitter, hit sparks or a spiral of smoke, and play the status sounds.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CBatPoison final : public CEffect {
public:
    // One emission every 0.04 s: smoke until 0.6 s, bubbles after.
    static constexpr double kTick = 0.04;
    static constexpr double kSmokeEnd = 0.6;
    static constexpr double kLife = 1.2;

    // Layer 16, registered at once. `size` scales the cloud, `rise` its
    // heights and speeds; bubbles lie on `bubbleLayer`.
    CBatPoison(const float* position, float size, float rise, std::uint32_t smokeColour,
               std::uint32_t bubbleColour, std::int32_t bubbleLayer);
    // False on the first update at or after 1.2 s.
    bool Update(double dt) override;

    SEffectResources resources;  // "smoke_00", kept loaded while the cloud lives
    std::array<float, 3> position;
    float size;
    float rise;
    std::uint32_t smokeColour;
    std::uint32_t bubbleColour;
    std::int32_t bubbleLayer;

private:
    void Bubble(const float* direction);
};

}  // namespace efEffect

// Green poison (smoke 0xa032c832, bubbles 0x7832c832) of a third of `size`;
// "ef072" and "ef807z".
void SpawnGreenPoisonCloud(const float* position, float size);
// The green cloud with a ring of motes; "ef098".
void SpawnPoisonCloudRing(const float* position, float size);
// The ring cloud grown to 0.6 x size + 2, with a smoke emitter rising from
// 0.4 s into its course.
void SpawnHeavyPoisonCloud(const float* position, float size);
// A green triple impact with ball and arc sparks 1.4 x size above the
// point, then the heavy cloud.
void SpawnPoisonStrike(const float* position, float size);
// A black cloud under a red one, with the dark status sounds.
void SpawnDarkRedPoisonCloud(const float* position, float size);
// Two arms of smoke puffs winding in from `radius` to the centre over
// `duration` seconds in the plane facing the camera, `turn` radians in all;
// then a black and a violet cloud when the spiral has closed.
void SpawnCurseSpiral(const float* position, float size, float radius, float turn, double duration);
// One "smoke_00" puff of about 0.4 to 0.6 x size drifting out by up to
// `spread` x size, slowing and rising over `life`; its time is
// `startTime`. Null when refused.
CBillboard* SpawnDriftSmoke(const float* position, std::uint32_t colour, float size, float spread,
                            std::int32_t layer, double life, double startTime);
