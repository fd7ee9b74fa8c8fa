// Effects centred on a point: the vortex (rings shrinking onto it, smoke
// spiralling in, sparkles along the closing spiral), the black hole (a
// purple disc, a thunder ball and two white rings growing for a given time,
// with an invisible carrier for its hit area) and the two orbs (a sphere of
// glowing balls lit from the bottom up, and a ring of them facing the
// camera, each with three flickering rings) in colour variants.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CBlackHole : public CEffect {
public:
    // Layer 5, registered at once; its parts come on the step that passes
    // 0.01 s and live `duration` from then.
    CBlackHole(const float* position, float size, double duration, double startTime);

    bool Update(double dt) override;
    // The carrier's rectangle, unshrunk.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> carrier;  // never registered nor drawn
    double duration;
    std::array<float, 3> position;
    float size;
};

}  // namespace efEffect

void SpawnEffect678(const float* position, float scale);
void SpawnEffect128(const float* position, std::int32_t variant, float scale);
void SpawnEffect688(const float* position, std::int32_t variant, float scale);

// The orb colour of a variant (1 to 7; others the default) for each preset.
std::uint32_t OrbSphereColour(std::int32_t variant);
std::uint32_t OrbRingColour(std::int32_t variant);

// A position tween spiralling in: with a = curve(time / life) and argA =
// (start bearing b, radius R, rise H), out = from + (sin h r, a^3 H, cos h r)
// where h = b + 4 pi a^2 and r = R (1 - a^(1/4)). Keeps running.
bool AnimSpiralIn(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float* argB);
