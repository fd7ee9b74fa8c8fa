/*
 * Update counts the intervals that have passed and has EmitRay launch one randomly shaped ray for
 * each, as a billboard that is not tracked afterwards and so outlasts the emitter.
 */
#include "effect/marks/concentrate.h"

#include <algorithm>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

using namespace particle_recipe;

CConcentrate::CConcentrate(const float* position_, float rayLength_, float rayWidth_,
                           std::uint32_t colour_, std::int32_t layer_, double duration_,
                           double interval_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      interval(interval_),
      rayLength(rayLength_),
      rayWidth(rayWidth_),
      colour(colour_),
      rayLayer(layer_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(textures, {"ball_03", "ball_05"});
}

bool CConcentrate::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, interval); n > 0; --n) EmitRay();
    // Tested after emitting, so the update that reaches the duration still sends out its rays.
    return duration > time;
}

// The ray's anchor keeps it beyond the centre: it sits `anchor y` half
// heights out along the ray's own axis and stretches as the ray grows.
void CConcentrate::EmitRay() {
    const double life = 0.5 + 0.4 * Unit();
    const float angle = U() * kTwoPi;
    const std::uint32_t w = vessik::core::random_u32();
    // The factor runs from 200 to 254 of 255: a colour alpha of 120 gives 94 to 119.
    const std::uint32_t alpha = (colour >> 24) * (200 + w % 55) / 255;
    // Above 1 so that the near end stays off the centre: with 1.5 and a half height of 10 the ray
    // spans 5 to 25.
    const float anchorY = 1.1f + 0.7f * U();
    const float k = (0.5f + 0.5f * U()) * rayWidth;
    SBillboardParam param = Start(position.data(), U() * k, 0, angle, WithAlpha(colour, alpha));
    param.anchor = {0, anchorY};
    const char* texture = RawBit() ? "ball_05" : "ball_03";
    const float finalHalfHeight = (0.5f + 0.5f * U()) * rayLength;
    CBillboard* ray = NewBillboard(texture, life, param, rayLayer);
    if (ray == nullptr) return;
    SetChannel(ray->sizeChannel, TweenVec2To, EaseSqrt, {k, finalHalfHeight});
    Envelope(*ray, 0, 0.6f);
}

}  // namespace efEffect
