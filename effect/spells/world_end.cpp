/*
 * Plays a spell as a chain of timed spawns on a clock that CWorldEnd::Update moves at twice the
 * frame time. Steps that start before 3.0 go to Gather, which sends sparks, glows and pillars;
 * later ones go to Finale, which sends the rings, the burst and the closing flash and then ends
 * the effect. Marks are found by comparing the two ends of a step, so both take the new time and
 * the step length. Only this clock is doubled: the lives and delays given to the spawned parts are
 * in plain seconds.
 */
#include "effect/spells/world_end.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/screen_fades.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 2;
constexpr double kGatherUntil = 3.0;
constexpr double kEnd = 6.5;

bool Passing(double t, double d, double mark) {
    return t >= mark && t - d < mark;
}

// Interval boundaries crossed; signed floors, the same as unsigned ones for
// the non-negative times the spell runs at.
std::int64_t Crossed(double t, double d, double interval) {
    // With an interval of 0.3, a step from 0.25 to 0.65 gives 2 - 0 = 2, so a long frame makes up
    // for the boundaries it jumped.
    return static_cast<std::int64_t>(std::floor(t / interval)) -
           static_cast<std::int64_t>(std::floor((t - d) / interval));
}

// Null when no billboard was made, so callers test the result before they set channels.
CBillboard* Glow(const char* texture, double life, const SBillboardParam& param, double delay = 0) {
    CBillboard* made = NewBillboard(texture, life, param, kLayer);
    if (made != nullptr) made->time = -delay;
    return made;
}

}  // namespace

namespace efEffect {

CWorldEnd::CWorldEnd(const float* position_, float scale_, std::uint32_t colour_,
                     std::uint32_t flashColour_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      scale(scale_),
      colour(colour_),
      flashColour(flashColour_) {
    std::copy_n(position_, 3, position.begin());
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef104", 100, 0);
}

bool CWorldEnd::Update(double dt) {
    // The engine has already added dt; the spell runs on a doubled clock.
    time += dt;
    const double t = time;
    const double d = 2 * dt;
    // The start of the step decides, so the step that crosses 3.0 still gathers, and Finale tests
    // its marks only on steps that begin at 3.0 or later.
    return t - d < kGatherUntil ? Gather(t, d) : Finale(t, d);
}

bool CWorldEnd::Gather(double t, double d) {
    // At 60 frames a second d is 1/30, so one or two sparks come per frame.
    for (std::int64_t k = Crossed(t, d, 0.03); k > 0; --k) GatherSpark();
    // Tested before phase moves on below, so even a step spanning both 0.5 and 1.0 makes the
    // glows.
    if (phase == 0 && Passing(t, d, 0.5)) {
        const std::uint32_t opaque = WithAlpha(colour, 0xFF);
        for (const float grown : {5 * scale, 10 * scale}) {
            CBillboard* glow = Glow("ball_03", 4.2, Start(position.data(), 0, 0, opaque));
            if (glow == nullptr) continue;
            SetChannel(glow->sizeChannel, TweenVec2To, EaseSqrt, {grown, grown});
            Envelope(*glow, 0.4f, 0.9f);
        }
    }
    if (phase == 0 && Passing(t, d, 1.0)) phase = 1;
    if (phase == 1) {
        // The time is added to the scale, not multiplied by it: for scale 1, s runs from 2.5 at t
        // = 1 to about 3.33 at t = 3.
        const float s = (static_cast<float>(t - 1) / 6 + scale) * 2.5f;
        // The numbering (and with it the spin) restarts every frame.
        const std::int64_t pillars = 2 * Crossed(t, d, 0.3);
        for (std::int64_t i = 0; i < pillars; ++i) Pillar(s, i);
    }
    if (Passing(t, d, 1.0) || Passing(t, d, 2.0)) PlaySoundEffect("ef104", 100, 0);
    return true;
}

// One event at most per frame; a frame that fires one skips the end test.
bool CWorldEnd::Finale(double t, double d) {
    // A ring lives 0.5 s, which is 1.0 on this clock, so the three overlap and the first closes at
    // 4.8, just after the burst at 4.5.
    if (Passing(t, d, 3.8) || Passing(t, d, 4.0) || Passing(t, d, 4.2)) {
        CollapsingRing();
        return true;
    }
    if (Passing(t, d, 4.5)) {
        Burst();
        return true;
    }
    if (Passing(t, d, 5.5)) {
        CScreenFade::Create(WithAlpha(flashColour, 0xFF), 1.5, 0.333, 0.666);
        return true;
    }
    return t < kEnd;
}

// Sparks start on a shell 10 to 15 * scale out, for U() between 0 and 1, and reach the centre at
// the end of their life, slowly at first because of the squared easing.
void CWorldEnd::GatherSpark() {
    const double life = 0.8 + 0.2 * Unit();
    const float size = (1.8f + 1.8f * U()) * scale;
    const float distance = (10 + 5 * U()) * scale;
    float direction[3];
    RandomDirection(direction);
    const float at[3] = {position[0] + direction[0] * distance,
                         position[1] + direction[1] * distance,
                         position[2] + direction[2] * distance};
    CBillboard* spark = Glow("ball_02", life, Start(at, size, 0, WithAlpha(colour, 0xC8)));
    if (spark == nullptr) return;
    SetChannel(spark->positionChannel, TweenVec3To, EaseSquare,
               {position[0], position[1], position[2]});
    Envelope(*spark, 0.2f, 0.9f);
}

// The pillar starts f / 2 wide with no height and grows to 1.25 * f by 5 * f: for f = 2.5, from
// 1.25 by 0 to 3.125 by 12.5. Odd and even indexes turn half a circle in opposite ways, and Gather
// hands them out in pairs, so both ways come equally often.
void CWorldEnd::Pillar(float s, std::int64_t index) {
    const double life = 1.0 + 0.3 * Unit();
    const float f = (0.9f + 0.2f * U()) * s;
    const float foot[3] = {position[0], position[1] - 2 * scale, position[2]};
    SBillboardParam param = Start(foot, f / 2, 0, 0, WithAlpha(colour, 0xC8));
    param.anchor = {0, -1};
    CBillboard* pillar = Glow("ball_02", life, param);
    if (pillar == nullptr) return;
    SetChannel(pillar->sizeChannel, TweenVec2To, EaseLinear, {1.25f * f, 5 * f});
    SetChannel(pillar->angleChannel, TweenFloatTo, EaseSqrt, {index % 2 == 1 ? kPi : -kPi});
    Envelope(*pillar, 0.4f, 0.9f);
}

void CWorldEnd::CollapsingRing() {
    const std::uint32_t opaque = WithAlpha(colour, 0xFF);
    const std::uint32_t clear = WithAlpha(colour, 0);
    SEffectModelParam param;
    param.position = position;
    // With the radii 0.3 and 1.0 this gives a band from 12 * scale to 40 * scale, which the scale
    // channel closes ever faster onto the centre.
    param.scale = {40 * scale, 0, 40 * scale};
    param.topColour = opaque;
    param.bottomColour = clear;
    param.uvRect = {0, 0, 8, 1};
    auto* ring = new CEffectModel(0.5, param, kLayer);
    // Flat under the zero y scale: a band from 0.3 to 1.0 of the scale.
    if (!ring->mesh.CreateCylinder(32, 0.3f, 1.0f)) {
        // Without a mesh the ring is dropped before its channels are set, but the sound below
        // still plays.
        delete ring;
    } else {
        GetEffectTexture(ring->texture, "effect06");
        SetChannel(ring->scaleChannel, TweenVec3To, EaseSquare, {0, 0, 0});
        const std::array<float, 4> inner = ColourFractions(opaque);
        const std::array<float, 4> outer = ColourFractions(clear);
        ring->mesh.SetColourGradient(inner.data(), outer.data(), EaseLinear);
        SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {1.0f});
        ring->faceCamera = 1;
        ring->zEnable = 0;
    }
    PlaySoundEffect("ef082", 100, 0);
}

// Runs at 4.5 on the doubled clock, 2.25 s of frames. The streaks and the first two flashes wait
// 1.0 s more, which brings them to 3.25 s, the moment the effect itself ends; they are billboards
// of their own and do not depend on it.
void CWorldEnd::Burst() {
    const std::uint32_t opaque = WithAlpha(colour, 0xFF);
    const float* at = position.data();
    for (const float thickness : {scale, 4 * scale}) {
        CBillboard* streak =
            Glow("ball_02", 1.0, Start(at, 120 * scale, thickness, 0, opaque), 1.0);
        // The width target equals the starting width, so the streak thins to nothing without
        // getting shorter.
        if (streak != nullptr)
            SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {120 * scale, 0});
    }
    if (CBillboard* flash = Glow("ball_03", 1.0, Start(at, 15 * scale, 0, opaque), 1.0))
        Envelope(*flash, 0, 0.2f);
    if (CBillboard* flash = Glow("ball_03", 1.0, Start(at, 30 * scale, 0, opaque), 1.0))
        SetChannel(flash->sizeChannel, TweenVec2To, EaseLinear, {36 * scale, 0});
    // Starts 0.9 s before the flash above and has grown to 27 * scale when that one appears at 30
    // * scale, so the one leads into the other.
    if (CBillboard* flash = Glow("ball_03", 1.0, Start(at, 0, 0, opaque), 0.1))
        SetChannel(flash->sizeChannel, TweenVec2To, EaseLinear, {30 * scale, 30 * scale});
    SpawnBillboardPop("circle_17", at, 0.6, 60 * scale, WithAlpha(colour, 0xC8), kLayer);
    SpawnBillboardPop("ring00", at, 2.0, 50 * scale, WithAlpha(flashColour, 0x64), kLayer);
    PlaySoundEffect("ef933", 100, 0.1);
}

}  // namespace efEffect
