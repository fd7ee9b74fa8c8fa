// Effects that colour or dim the whole view: a screen fade fills the screen
// with one colour whose alpha rises, holds and falls; a field fade is a
// timed effect that lives for its hold and duration. Both belong to the
// effect list from creation.
#pragma once

#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

// The alpha envelope over u = time / duration: rising linearly to 1 at
// `fadeInEnd`, 1 until `fadeOutStart`, then falling linearly to 0 at 1.
struct AlphaEnvelope {
    float fadeInEnd = 0;
    float fadeOutStart = 1;
    float At(float u) const;
};

class CScreenFade final : public CEffect {
public:
    // Layer 8, alpha blending; the fractions are of the duration.
    static CScreenFade* Create(std::uint32_t colour, double duration, double fadeInEnd,
                               double fadeOutStart);

    bool Update(double dt) override;
    // Fills the render target with the colour at the envelope's alpha,
    // restoring every state it set.
    bool Draw() override;
    // The alpha the fade draws with now.
    std::int32_t CurrentAlpha() const;

    double duration;
    std::uint32_t colour;
    std::int32_t peakAlpha;
    std::int32_t blendMode = 2;
    AlphaEnvelope envelope;

private:
    CScreenFade(std::uint32_t colour, double duration, float fadeInEnd, float fadeOutStart);
};

class CFieldFade final : public CEffect {
public:
    // Null and nothing made when both the duration and the hold are 0.
    static CFieldFade* Create(double duration, float target, double hold);

    bool Update(double dt) override;

    double duration;
    double hold;
    float startValue = 1.0f;
    float targetValue;

private:
    CFieldFade(double duration, float target, double hold);
};

}  // namespace efEffect
