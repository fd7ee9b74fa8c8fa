// Two floor markers that glow until their holder ends them: CSquareTrap, a
// square of a trap in any colour over a dark shadow square, and
// CFlowerLight, a golden ring of light with rising streaks and motes. Both
// emit on fixed ticks while visible; SetParam3 (alpha) 0 ends them at the
// next update, any other value changes nothing; SetSwitch pauses and
// resumes the emission; SetParam1 takes the new size as float bits.
#pragma once

#include <cstdint>

#include "effect/engine/effect_class_kit.h"

namespace efEffect {

// Moving, resizing, hiding and ending, shared by both markers.
class CFloorGlow : public CPointEffect {
public:
    using CPointEffect::CPointEffect;
    void SetParam1(std::uint32_t sizeBits) override;
    void SetParam3(std::uint32_t alpha) override;
    void SetSwitch(std::uint32_t visible, std::uint32_t ignored) override;

    float size = 0;
    std::uint8_t visible = 1;
    std::uint8_t ended = 0;
};

class CSquareTrap final : public CFloorGlow {
public:
    // Layer 16, registered at once. The colour's alpha byte scales every
    // square's alpha.
    CSquareTrap(const float* position, float size, std::uint32_t colour);
    bool Update(double dt) override;

    std::uint32_t colour;
};

class CFlowerLight final : public CFloorGlow {
public:
    // Layer 16, registered by mode 5; its colour is fixed (0x969632).
    CFlowerLight(const float* position, float size);
    bool Update(double dt) override;
};

}  // namespace efEffect
