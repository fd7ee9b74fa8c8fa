// The combo burst: a short burst of light at a struck or powered-up figure
// (a flat flash ring, streaks shooting up and out, four columns of light
// that spring up and sink while widening, three flat rings with wide low
// columns). Registered at construction; ends with its fourth column.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/billboard_variants.h"

namespace efEffect {

class CCombo final : public CEffect {
public:
    // Layer 16, registered at once; the burst sits 0.3 above `position`.
    // Colour A tints the flash ring, pops and tall columns, colour B the
    // streaks, flat rings and wide columns; everything lies on `layer`.
    CCombo(const float* position, float size, std::uint32_t colourA, std::uint32_t colourB,
           std::int32_t soundOn, std::int32_t layer);
    bool Update(double dt) override;

    double life = 0.35;  // of the pops and columns; the flash ring lives twice as long
    std::array<float, 3> position;
    float size;
    std::uint32_t colourA;
    std::uint32_t colourB;
    std::int32_t particleLayer;
    std::int32_t columnsMade = 0;
    std::int32_t ringsMade = 0;
    std::uint8_t soundOn;
    std::uint8_t started = 0;

private:
    void FlashRing();
    void Streak();
    void TallColumn();
    void FlatRing();
};

}  // namespace efEffect

// A flat ring "circle_18" with depth test, growing linearly from
// `startSize` to `endSize`; null when refused.
CPrimitive* SpawnFlatRing(const float* position, double life, float startSize, float endSize,
                          std::uint32_t colour, std::int32_t layer);

// The colour's RGB with its alpha scaled by `factor` (rounded, 0 to 255).
std::uint32_t ScaleAlpha(std::uint32_t colour, float factor);
