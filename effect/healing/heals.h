// The healing spells: CHeal, a double spiral of glowing particles winding up
// around the target, in its big form followed by a burst of crosses and
// volleys of cross flashes; CSimpleHeal, a short shower of sinking crosses
// with two volleys of flashes. Their holders move them (SetPosition) and end
// them (SetParam3 with 0).
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CHeal final : public CPointEffect {
public:
    // Layer 16, registered at once; plays "ef071". `radius` scales the
    // spiral, `size` the particles; `repeatCount` flash volleys follow the
    // big form's burst.
    CHeal(const float* position, float radius, float size, std::uint32_t colour,
          std::int32_t repeatCount, std::uint8_t big);
    // Stopped := (value == 0): the next update ends the effect.
    void SetParam3(std::uint32_t value) override;
    bool Update(double dt) override;

    SEffectResources textures;  // "cross_00", "cross_01", "circle_01"
    std::int32_t phase = 0;     // 0 the spiral, 1 the flashes
    float radius;
    float size;
    std::uint32_t colour;
    std::uint32_t rgb;    // the colour without its alpha
    std::uint32_t alpha;  // the colour's alpha byte
    std::uint8_t soundOn = 1;
    std::int32_t repeatCount;
    std::int32_t volleysDone = 0;
    std::uint8_t big;
    std::uint8_t stopped = 0;

private:
    bool Spiral(double dt);
    void SpiralPair(double tickTime);
    void Burst();
    bool Flashes(double dt);
};

// Not registered: its holder advances, steers and deletes it.
class CSimpleHeal final : public CPointEffect {
public:
    CSimpleHeal(const float* position, float size);
    void SetParam3(std::uint32_t value) override;
    bool Update(double dt) override;

    float size;
    std::uint32_t rgb = 0x5050f0;
    std::int32_t alpha = 200;
    std::int32_t volleyLimit = 2;
    std::int32_t volleysDone = 0;
    std::uint8_t stopped = 0;
};

}  // namespace efEffect

// The flicker of the heal particles: a fresh raw draw r gives the alpha
// factor floor(((r mod 127) + 128) x alpha / 255) / 255, reached on
// EaseFastBlink (five blinks over the life).
float HealBlinkTarget(std::int32_t alpha);
