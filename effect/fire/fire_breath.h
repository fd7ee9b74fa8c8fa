// Fire breath and the fire burst. A breath jet streams smoke puffs from one
// point to another at 100 units per second; a fan sends five jets out and
// repeats them. A burst is a fireball falling at an angle that bursts on
// landing into a shock wave and eight streaks flying outwards. Jets
// register themselves; a burst is handed to its taker, who advances and
// deletes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

struct EffectRequest;

namespace efEffect {

class CFireBreath : public CEffect {
public:
    // Registered on layer 16; `startTime` below 0 holds it back. Its length
    // is |to - from|, streamed in a hundredth of a second per unit.
    CFireBreath(const float* from, const float* to, float size, std::uint32_t colour,
                double startTime);
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> start;
    std::array<float, 3> end;
    float size;
    std::uint32_t colour;
};

class CFireBurst : public CEffect {
public:
    // The fireball from `start` along `angle` for `distance` over `fallTime`.
    CFireBurst(const float* start, float size, std::uint32_t colour, float angle, float distance,
               double fallTime, double startTime);
    bool Update(double dt) override;
    // The fireball's rectangle, then each streak's, all shrunk by a fifth.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::array<float, 3> start;
    float size;
    std::uint32_t colour;
    float angle;
    std::unique_ptr<CBillboard> carrier;  // null after landing
    std::vector<std::unique_ptr<CBillboard>> streaks;

private:
    void Land();
};

}  // namespace efEffect

// A "smoke" puff on `layer` pushed slightly outwards and rising; null when
// refused.
CBillboard* SpawnBreathSmoke(const float* position, std::uint32_t colour, float scale,
                             std::int32_t layer, double life);
// Five jets fanned 18 degrees apart around from -> to, each repeated
// max(trunc(duration / 0.2), 1) times 0.2 s apart, in the element's colour.
void SpawnFireBreathFan(const float* from, const float* to, float size, std::int32_t element,
                        float duration);
// `count` jets from -> to, 0.2 s apart.
void SpawnFireBreathJets(const float* from, const float* to, float size, std::uint32_t colour,
                         std::int32_t count);
// An unseen carrier flying `distance` at `angle` in the x-y plane, which the
// caller owns, and the smoke trail on the same path.
std::unique_ptr<CBillboard> SpawnFireStreak(const float* position, std::uint32_t colour,
                                            float angle, float distance, double life, float size);
// A burst from the request: the fireball falls from its height at the angle
// -pi value (mirrored for a negative facing). Built in update group 2 when
// the request's height is not 0.
efEffect::CFireBurst* CreateFireBurst(const EffectRequest& request, std::uint32_t colour);
