// Falling petals, leaves and feathers: from a point a burst throws flat
// textured quads up and outwards, ten every 0.01 s, and each drifts down to a
// ground height, swaying sideways and fluttering as it turns. The kind is
// the texture ("sakura", "maple", "ginkgo", "plume", "leaf00").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CSakura final : public CEffect {
public:
    static constexpr double kTick = 0.01;
    static constexpr int kPetalsPerTick = 10;

    // Layer 16, registered at once, starting `delay` seconds later. Petals
    // lie on `particleLayer`; `threePhase` set: each petal rests at its end
    // point from 60 % of its life, clear: it reaches the end point as its
    // life ends. A `count` of 0 or less still emits one petal.
    CSakura(const char* name, const float* position, std::uint32_t colour, float spread,
            std::int32_t count, float groundHeight, std::int32_t particleLayer,
            std::uint8_t threePhase, double duration, double delay, float petalSize);
    // False once `count` petals are out (a refused petal counts too).
    bool Update(double dt) override;

    std::string textureName;
    double duration;  // mean petal life, seconds
    std::array<float, 3> position;
    float petalSize;  // mean edge length
    std::uint32_t colour;
    float spread;  // mean flight length
    std::int32_t count;
    std::int32_t emitted = 0;
    float groundHeight;  // y at which every petal's path ends
    std::int32_t particleLayer;
    std::uint8_t threePhase;

private:
    void Petal();
};

}  // namespace efEffect

// The kinds: 120 petals on layer 2 from `point` raised by 2 x scale, flying
// about 10 x scale and resting at the point's height on the three-phase
// path. A `duration` of 0 means 2.0 s.
void SpawnSakuraFall(const float* point, float scale, double duration, double delay);
void SpawnMapleFall(const float* point, float scale, double duration, double delay);
void SpawnGinkgoFall(const float* point, float scale, double duration, double delay);
void SpawnPlumeFall(const float* point, float scale, double duration, double delay);
// A burst on the two-phase path; the duration is passed on as it is.
void SpawnSakura(const char* name, const float* position, float petalSize, std::uint32_t colour,
                 float spread, std::int32_t count, float groundHeight, std::int32_t layer,
                 double duration, double delay);
// An area healing at the point, then three bursts of leaves from 0.7 x
// `height` above it, 0.2 s apart.
void SpawnHealingLeaves(const float* point, float scale, float height);
// One burst of the healing leaves: "leaf00", 3 s, petal size 0.5, on layer
// 2 and the three-phase path down to the point's height, from `raise` above
// the point.
void SpawnLeafBurst(const float* point, float raise, float spread, std::int32_t count,
                    double delay);
