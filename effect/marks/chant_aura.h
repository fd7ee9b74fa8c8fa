// The chant aura: a steady fountain of slim spark balls in three colours
// climbing around a figure while it chants, and while its ring switch is on
// a soft ring swelling at its feet every 0.2 s. Registered at construction;
// ends when its time reaches its life. Its holder may move it (SetPosition),
// scale it (SetParam1, a float), fade it (SetParam3, alpha 0 to 255) and
// switch its rings (SetSwitch).
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

struct EffectRequest;

namespace efEffect {

class CAria final : public CPointEffect {
public:
    // Layer 16; the aura stands one unit lower in z than `position` and its
    // size is 0.75 of `size`. Plays "ef805". The colours' alpha bytes are
    // ignored.
    CAria(const float* position, float size, std::uint32_t colour1, std::uint32_t colour2,
          std::uint32_t colour3, double life);
    void SetParam1(std::uint32_t floatBits) override;
    void SetParam3(std::uint32_t alpha) override;
    void SetSwitch(std::uint32_t ringOn, std::uint32_t ignored) override;
    bool Update(double dt) override;

    SEffectResources resources;  // empty
    double life;
    float size;
    float intensity = 1.0f;  // scales every particle size
    std::array<std::uint32_t, 3> colours;
    std::int32_t alpha = 255;
    std::uint8_t ringOn = 1;

private:
    void Spark(std::uint32_t rgb, float heightFrom, float heightTo, float widthFrom, float widthTo,
               float k);
};

}  // namespace efEffect

// A CAria in the colour set of `type` (1 to 7; another type white).
efEffect::CAria* SpawnEffect662(const float* position, std::int32_t type, float size, double life);
// SpawnEffect662 from a request: type the value (a float, truncated), size
// the scale, life the height or 1.2 s when the height is 0.
efEffect::CAria* SpawnEffect129(const EffectRequest& request);
