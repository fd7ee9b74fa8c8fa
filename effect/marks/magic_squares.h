// Marks of a unit using a skill, kept by their holder (auras, figures),
// which moves them with SetPosition and stops them with SetParam3:
// CMagicSquare stamps a turning ring every 0.1 s for a duration or until
// switched off; CSkill sends streaks rising out of a circle and four pulses
// of a flattening cylinder with a ring.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CMagicSquare final : public CPointEffect {
public:
    // Layer 16, registered at once; ends at `duration` while auto-finish is
    // on. `spinRate` in radians per second.
    CMagicSquare(const float* position, float size, std::uint32_t colour, float spinRate,
                 double duration);
    // Auto-finish := (value == 0).
    void SetParam3(std::uint32_t value) override;
    bool Update(double dt) override;

    std::uint8_t autoFinish = 1;
    double duration;
    float size;  // half size of each ring
    std::uint32_t colour;
    float spinRate;
};

class CSkill final : public CPointEffect {
public:
    // Layer 16, registered at once. All its times are divided by
    // `speedFactor`.
    CSkill(const float* position, float radius, float height, std::uint32_t colour,
           double speedFactor);
    // Finish := (value == 0): the next update ends the effect.
    void SetParam3(std::uint32_t value) override;
    bool Update(double dt) override;

    std::uint8_t finish = 0;
    SEffectResources textures;  // stays empty
    float radius;
    float height;  // of the pulse cylinders
    std::int32_t pulseCount = 0;
    std::int32_t reserved = 0;
    std::uint32_t colour;  // its alpha is replaced
    double speedFactor;

private:
    void Streak();
    void Pulse();
};

}  // namespace efEffect
