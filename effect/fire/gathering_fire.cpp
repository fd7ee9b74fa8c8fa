/*
 * Stages a fire burst by creating all its parts in one call and offsetting their clocks. Rings and
 * smoke arms lead in, while the bomb, the storm and their sounds share kBurstTime so that they go
 * off together. The blue variant skips the lead-in and starts everything at 0.
 */
#include "effect/fire/gathering_fire.h"

#include <algorithm>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/fire/fire_storm.h"
#include "effect/fire/smoke_cloud.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr double kBurstTime = 0.6;

// A flat fire ring of 3 x size that shrinks onto its centre in 0.7 s.
void ClosingRing(const float* position, float size, double delay) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    // A y scale of 0 presses the cylinder flat, leaving a ring on the ground.
    param.scale = {3 * size, 0, 3 * size};
    param.topColour = 0x50c85032;
    param.bottomColour = 0x78c83232;
    param.uvRect = {0, 0, 8, 1};
    auto* ring = new CEffectModel(0.7, param, kLayer);
    // A ring whose cylinder cannot be built is deleted at once; the other rings are not affected.
    if (!ring->mesh.CreateCylinder(32, 0.5f, 1.0f)) {
        delete ring;
        return;
    }
    GetEffectTexture(ring->texture, "effect06");
    SetChannel(ring->scaleChannel, TweenVec3To, EaseLinear, {0, 0, 0});
    SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.4f}, {0.9f});
    // (200, 80, 50, 80) to (200, 50, 50, 120) out of 255.
    constexpr float kFrom[4] = {200 / 255.0f, 80 / 255.0f, 50 / 255.0f, 80 / 255.0f};
    // These are the same colours as topColour and bottomColour above, written as fractions; change
    // both pairs together.
    constexpr float kTo[4] = {200 / 255.0f, 50 / 255.0f, 50 / 255.0f, 120 / 255.0f};
    ring->mesh.SetColourGradient(kFrom, kTo, EaseLinear);
    // Called with delays of 0 to 0.4 s, the rings finish shrinking between 0.7 and 1.1 s, so they
    // are still closing when the burst starts at 0.6 s.
    ring->time = -delay;
}

// Twenty puffs 0.02 s apart from 0.3 s that spiral up from `angle`.
void SmokeArm(const float* position, float size, float angle) {
    for (int i = 0; i < 20; ++i) {
        const float puffSize = (0.3f + 0.1499999761581421f * U()) * size;
        CBillboard* puff = Register(
            "smoke_00",
            new CBillboard(0.8, Start(position, puffSize, kTwoPi * U(), 0x64c85032), kLayer));
        if (puff == nullptr) continue;
        SetChannel(puff->positionChannel, TweenSpiralRise, EaseLinear,
                   {angle, 0.9f * size, 5 * size});
        SetChannel(puff->sizeChannel, TweenVec2To, EaseSqrt, {1.5f * puffSize, 1.5f * puffSize});
        Envelope(*puff, 0.15f, 0.7f);
        // The last puff starts at 0.3 + 0.02 x 19 = 0.68 s and lives 0.8 s, so an arm outlasts the
        // start of the burst and is gone by about 1.48 s.
        puff->time = -0.3 - 0.02 * i;
    }
}

}  // namespace

void SpawnBlueMolotovStorm(const float* position) {
    for (const char* sound : {"ef063", "ef064", "ef704"}) PlaySoundEffect(sound, 100, 0);
    new efEffect::CMolotov(position, 3.5f, 3.5f, 0.5f, 10.0f, 15, 0x786464c8, 0xf03232c8, 0, 0.03,
                           1.5);
    new efEffect::CFireStorm(position, 1.6f, 1);
}

void SpawnGatheringFire(const float* position, float size) {
    for (int i = 0; i < 5; ++i) ClosingRing(position, size, 0.1 * i);
    // 2.0943952 is a third of a full turn, which spaces the three arms evenly.
    for (int arm = 0; arm < 3; ++arm) SmokeArm(position, size, 2.0943952f * arm);
    PlaySoundEffect("ef048", 100, 0);
    PlaySoundEffect("ef075", 100, 0);
    for (const char* sound : {"ef063", "ef064", "ef704"}) PlaySoundEffect(sound, 100, kBurstTime);
    // At size 8 this gives a bomb of 3.5 and, below, a storm of 1.6, the same sizes as in
    // SpawnBlueMolotovStorm.
    const float bomb = 3.5f * size / 8;
    auto* molotov = new efEffect::CMolotov(position, bomb, bomb, 0.5f, 10.0f, 15, 0xa0c85032,
                                           0xc8f0321f, 0, 0.03, 1.5);
    // Bomb and storm are set back by the same amount as the sounds above. Both clocks must be
    // changed here, before their first update, or the burst would start along with the rings.
    molotov->time = -kBurstTime;
    auto* storm = new efEffect::CFireStorm(position, size / 5, 0);
    storm->time = -kBurstTime;
}
