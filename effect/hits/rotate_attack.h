// Spinning weapon attacks: the whirlwind (two counter-spinning cones of
// light, a ring hit and hit sparks every 0.1 s) and the spinning blow (two
// counter-turning flat rings, wave rings, a smoke puff, a spiral of wind
// streaks and a fountain of thin sparks), with the spawners that frame them
// with screen rings and sounds. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/effect_model.h"

namespace efEffect {

class CRotateAttack final : public CEffect {
public:
    // Layer 16, registered at once; builds both cones (they live `duration`
    // seconds) and a ring hit of `duration` - 0.3 seconds.
    CRotateAttack(const float* position, float size, float hitSize, std::uint32_t sparkColour,
                  std::uint32_t coneColour, std::uint32_t hitColour, double duration);
    // Hit sparks per 0.1 s tick crossed; false once the time reaches
    // `duration` - 0.3.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;
    std::uint32_t sparkColour;
};

class CRotateBlow final : public CEffect {
public:
    // Layer 16, registered at once; builds the rings, the waves and the
    // smoke puff.
    CRotateBlow(const float* position, float size, float ringSize, std::uint8_t blue,
                double duration);
    // Wind streaks per 0.025 s tick (none in an update at time 0), sparks
    // per 0.01 s tick while the previous time was under half the duration;
    // false once the time reaches `duration` - 0.3.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;      // the sparks' scale
    float ringSize;  // the rings' and streaks' scale
    std::uint32_t colour;
    std::uint8_t blue;
};

}  // namespace efEffect

// A cone standing on its tip ("effect09", layer 5) of `radius` and
// `height`, turning to `spin` radians over its `life`. Without a mesh the
// model is still returned, bare.
CEffectModel* SpawnSpinCone(const float* position, std::uint32_t colour, float radius, float height,
                            float spin, double life);

// A red whirlwind of 1.3 s with its screen rings and sounds.
void SpawnRotateAttack(const float* position, float size);
// The same with a second, wider whirlwind inside and two more sounds.
void SpawnRotateAttackDouble(const float* position, float size);
// A red spinning blow of 0.9 s with its screen rings and sounds.
void SpawnRotateBlow(const float* position, float size);
