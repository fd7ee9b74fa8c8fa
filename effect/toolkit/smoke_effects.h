// Two smoke emitters: CSmoke, a puff cloud that spreads from a point for
// 0.6 s (explosions, status marks and many spells), and CSmokeBall, a ball
// of rising smoke that emits trios of puffs around a point; with the two
// creators that wrap CSmoke in fixed settings. Both are registered at
// construction and deleted in the update in which their life runs out.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CSmoke final : public CEffect {
public:
    // `drift` may be null; it is added to every puff's velocity. One puff
    // every `interval` seconds (0 emits none).
    CSmoke(const float* position, float sizeFactor, float startSpread, float spread,
           std::uint32_t colour, const float* drift, double interval);
    bool Update(double dt) override;

    // Seconds the emitter lives.
    static constexpr double kLife = 0.6;

    SEffectResources textures;  // "smoke"
    std::array<float, 3> position;
    float sizeFactor;
    double interval;
    float startSpread;  // spread radius at time 0
    float spread;       // spread radius from 0.6 s on, and scale of the speeds
    std::uint32_t colour;
    std::int32_t alpha;
    std::uint8_t hasDrift;
    std::array<float, 3> drift{};
};

class CSmokeBall final : public CEffect {
public:
    // Lives 1 / speedFactor seconds, emitting every 0.02 / speedFactor s.
    // Plays "ef072".
    CSmokeBall(const float* position, double speedFactor);
    bool Update(double dt) override;

    SEffectResources textures;  // "smoke_00"
    std::array<float, 3> position;
    std::uint32_t lightColour = 0x00f0f0f0;
    std::uint32_t darkColour = 0x00b4b4b4;
    double speedFactor;
    std::uint8_t toggle = 0;  // clear: the next trio is dark
};

}  // namespace efEffect

// A CSmoke from a point with no start spread that emits only in its last
// 0.4 s (its time starts at 0.2).
efEffect::CSmoke* SpawnSmokeBurst(const float* position, std::uint32_t colour, float spread);
// A CSmoke raised by a quarter of `size`, its time set to `startTime`
// (below 0 a delay). `drift` may be null. True.
bool SpawnSmokeEffect(const float* position, std::uint32_t colour, float size, const float* drift,
                      double startTime);
