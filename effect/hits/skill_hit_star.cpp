/*
 * Throws a whole burst of cones, a ring, glow balls and rays in one update and then ends, leaving
 * the parts to play out on their own. The constructor stores the position and a reach that scales
 * most parts, and a large size adds a wave right there. The two colours are read in the update, so
 * a caller can still change them after construction.
 */
#include "effect/hits/skill_hit_star.h"

#include <algorithm>

#include "effect/hits/skill_hit_column.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/wave_models.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr float kConeSpin = 0.31415927f;  // pi / 10 rad/s
constexpr float kRayStep = 1.2566371f;    // 2 pi / 5

}  // namespace

CSkillHit1::CSkillHit1(const float* position_, float size)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      reach(7 * size) {
    std::copy_n(position_, 3, position.begin());
    // Made here and not in Update, so setting the effect's time afterwards does not hold this wave
    // back.
    if (size >= 2.5f)
        SpawnWaveModelOnTop(position.data(), 0xa06464c8, 30 * size, 0xc8c86432, 1.0f, 0.7);
}

bool CSkillHit1::Update(double) {
    const float f = reach;
    const float* at = position.data();
    for (int k = 0; k < 2; ++k) {
        SEffectModelParam param;
        param.position = position;
        // The height factor stays 0, so the cone spreads as a flat band; with size 2 and reach 14
        // it opens from 4.2 to 14.
        param.scale = {0.3f * f, 0, 0.3f * f};
        param.angle = kTwoPi * U();
        param.topColour = colour;
        param.bottomColour = WithAlpha(colour, 0);
        param.uvRect = {0, 0, 5, 0.75f};
        auto* cone = new CEffectModel(0.25, param, kPartLayer);
        // On failure the unfinished model is deleted here and the ring, balls and rays are left
        // out; if the second cone fails, the first still plays.
        if (!cone->mesh.CreateCylinder(16, 1.0f, 0.3f)) {
            delete cone;
            return false;
        }
        GetEffectTexture(cone->texture, "effect06");
        SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {f, 0, f});
        SetChannel(cone->angleChannel, TweenFloatBy, EaseLinear, {k == 0 ? -kConeSpin : kConeSpin});
        SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.6f});
        cone->faceCamera = 1;
        cone->zEnable = 0;
    }

    if (CBillboard* ring = NewBillboard("circle_18", 0.25, Start(at, 0, 0, colour), kPartLayer)) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseRoot4, {0.6f * f, 0.6f * f});
        Envelope(*ring, 0.2f, 0.65f);
    }

    for (int i = 0; i < 10; ++i) {
        const double life = 0.4 + 0.1 * Unit();
        const float distance = 0.3f + 0.2f * U();
        SpawnGlowBall(at, glowColour, life, f, distance, false);
    }

    // One random turn for the whole star, with the rays 72 degrees apart. Each angle comes from i,
    // so a refused ray leaves a gap without shifting the rest.
    const float base = kTwoPi * U();
    for (int i = 0; i < 5; ++i) {
        SBillboardParam param =
            Start(at, 0.3f, 0, base + float(i) * kRayStep, WithAlpha(colour, 255));
        param.anchor = {0, 0.8f};
        CBillboard* ray = NewBillboard("ball_05", 0.3, param, kPartLayer);
        if (ray == nullptr) continue;
        // The width stays at 0.3 while the length grows to 1.1 times the reach, 15.4 for a size of
        // 2.
        SetChannel(ray->sizeChannel, TweenVec2To, EaseSquare, {0.3f, 1.1f * f});
        SetChannel(ray->anchorChannel, TweenVec2To, EaseSquare, {0, 1.2f});
        Envelope(*ray, 0, 0.7f);
    }
    return false;
}

}  // namespace efEffect
