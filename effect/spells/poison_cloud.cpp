/*
 * Builds poison and curse clouds out of short-lived sprites. CBatPoison only emits: Update counts
 * its ticks and spends each on a smoke puff or a bubble, and those sprites then live out their own
 * time. The free functions create such clouds with a third of the size they are given, add rings,
 * sparks or smoke and request the sounds. They delay a cloud or puff by setting its clock below 0
 * right after creating it.
 */
#include "effect/spells/poison_cloud.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/sword_hits.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/marks/downer_marks.h"
#include "effect/toolkit/ball_ring.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/model_geometry.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr float kCloudRise = 0.6f;

void PlaySounds(std::initializer_list<const char*> names, double delay = 0) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// A black cloud on layer 2 and a coloured one over it, `startTime` set on
// both (below 0 a delay).
void BlackUnderColouredClouds(const float* position, float size, std::uint32_t smoke,
                              std::uint32_t bubbles, double startTime) {
    auto* black = new efEffect::CBatPoison(position, size / 3, kCloudRise, 0xa0000000, 0x78000000,
                                           /*bubbleLayer=*/2);
    auto* coloured =
        new efEffect::CBatPoison(position, size / 3, kCloudRise, smoke, bubbles, /*bubbleLayer=*/5);
    black->time = startTime;
    coloured->time = startTime;
}

}  // namespace

namespace efEffect {

CBatPoison::CBatPoison(const float* position_, float size_, float rise_, std::uint32_t smokeColour_,
                       std::uint32_t bubbleColour_, std::int32_t bubbleLayer_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      rise(rise_),
      smokeColour(smokeColour_),
      bubbleColour(bubbleColour_),
      bubbleLayer(bubbleLayer_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(resources, {"smoke_00"});
}

// The phase follows the time after the frame's advance: a frame that
// straddles 0.6 s makes only bubbles.
bool CBatPoison::Update(double dt) {
    // A long frame can cross several ticks, and each gets its own direction: a dt of 0.1 covers
    // two or three of them at 0.04 s apart.
    for (std::int64_t n = EmissionTicks(time, dt, kTick); n > 0; --n) {
        float direction[3];
        RandomDirection(direction);
        if (time < kSmokeEnd)
            SpawnWellingSmoke(position.data(), direction, size, rise, smokeColour);
        else
            Bubble(direction);
    }
    // Emission comes before this test, so the closing update can still add bubbles. A bubble lives
    // 1.0 s, so the last ones are seen until about 2.2 s.
    return time < kLife;
}

// A bubble rising, wobbling and bursting over its second.
void CBatPoison::Bubble(const float* d) {
    // The distance is 2 to 6 sizes, which keeps the middle free. The extra 2.5 lifts the whole
    // shell before rise flattens it: with size 1 and rise 0.6, m = 4 straight up starts 3.9 above
    // the position, straight down 0.9 below it.
    const float m = 6 - 4 * U();
    const float at[3] = {position[0] + m * d[0] * size,
                         position[1] + (m * d[1] + 2.5f) * size * rise,
                         position[2] + m * d[2] * size};
    const float half = (0.3f + 0.2f * U()) * size;
    auto* bubble =
        Register("bubble_00", new CBBSprite(1.0, Start(at, half, 0, bubbleColour), bubbleLayer));
    if (bubble == nullptr) return;
    bubble->zEnable = 0;
    AnimateBubbleSheet(*bubble, /*cycleTime=*/1.0, EaseLinear);
    const float up = (1.5f + U()) * size * rise;
    SetChannel(bubble->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + up, at[2]});
    Envelope(*bubble, 0.1f, 0.7f);
}

}  // namespace efEffect

void SpawnGreenPoisonCloud(const float* position, float size) {
    new efEffect::CBatPoison(position, size / 3, kCloudRise, 0xa032c832, 0x7832c832, 5);
    PlaySounds({"ef072", "ef807z"});
}

void SpawnPoisonCloudRing(const float* position, float size) {
    SpawnGreenPoisonCloud(position, size);
    SpawnBallRing(position, 0x7832c832, 0.6f * size, 5, 0);
    PlaySounds({"ef098"});
}

void SpawnHeavyPoisonCloud(const float* position, float size) {
    // Pulls the size towards 5, the one value left unchanged: 1 becomes 2.6 and 10 becomes 8. The
    // cloud then takes a third of s, the ring 0.6 of it and the smoke emitter s itself.
    const float s = 0.6f * size + 2;
    SpawnGreenPoisonCloud(position, s);
    SpawnBallRing(position, 0x7832c832, 0.6f * s, 5, 0);
    PlaySounds({"ef098"});
    SpawnSmokeEffect(position, 0xa032c832, s, /*drift=*/nullptr, /*startTime=*/0.4);
    PlaySounds({"ef098"});
}

void SpawnPoisonStrike(const float* position, float size) {
    const float at[3] = {position[0], position[1] + 1.4f * size, position[2]};
    constexpr float kSlashAngle = 3.9269910f;  // 5 pi / 4
    // The flash has to come first because it returns the delay that both spark calls take. The
    // sounds and the heavy cloud below get no delay, and the cloud uses the position without the
    // raise.
    const double delay =
        SpawnTripleImpactFlash(at, 0x8c64fa14, 1.4f * size, kSlashAngle, 0xc864fa14);
    SpawnBallSparks(at, 0x8c32c832, /*lengthFactor=*/0.15f, /*distanceFactor=*/1.54f * size,
                    /*count=*/8, /*life=*/0.6, delay);
    SpawnArcHitSparksEx(at, 0xf0145014, 1.68f * size, /*count=*/12, /*spread=*/0.5f, /*life=*/0.8,
                        delay);
    PlaySounds({"sb020", "sb023"});
    SpawnHeavyPoisonCloud(position, size);
}

void SpawnDarkRedPoisonCloud(const float* position, float size) {
    BlackUnderColouredClouds(position, size, 0xa0c83232, 0x78c83232, 0);
    PlaySounds({"ef807z", "ef063", "ef064", "ef098", "ef103", "sb022", "sb023"});
}

// Creates the whole spiral in this one call, 200 steps of four puffs each; the negative clocks
// make the steps appear one after another.
void SpawnCurseSpiral(const float* position, float size, float radius, float turn,
                      double duration) {
    // The turn of +Y onto the view direction lays the spiral's plane across
    // the line of sight.
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, EffectCamera().viewDir);
    const gpu::Matrix facing = gpu::MatrixRotationAxis(axis, angle);
    constexpr int kSteps = 200;
    for (int i = 0; i < kSteps; ++i) {
        // f runs from 0 to 0.995 and drives the angle, the shrinking radius and the delay
        // together. Halfway, at i = 100, the puffs sit at half the radius after half the turn and
        // wait half the duration.
        const float f = static_cast<float>(i) / kSteps;
        const float g = 1 - f;
        const float a = f * turn;
        const gpu::Vector3 q = gpu::Vec3TransformCoord(
            {std::sin(a) * radius * g, 0, std::cos(a) * radius * g}, facing);
        const float s = size / 3 * vessik::core::random_uniform_float({0.8f, 1.2f});
        const float plus[3] = {position[0] + q.x, position[1] + q.y, position[2] + q.z};
        const float minus[3] = {position[0] - q.x, position[1] - q.y, position[2] - q.z};
        struct Puff {
            const float* at;
            std::uint32_t colour;
            float size;
            std::int32_t layer;
        };
        // The two arms lie opposite each other and share the step's random size. The coloured
        // puffs are 1.2 times as large, so they reach past the black ones under them.
        for (const Puff& p :
             {Puff{plus, 0xc8000000, s, 2}, Puff{minus, 0xc8000000, s, 2},
              Puff{plus, 0x78643296, 1.2f * s, 5}, Puff{minus, 0x78643296, 1.2f * s, 5}}) {
            CBillboard* puff = SpawnDriftSmoke(p.at, p.colour, p.size, /*spread=*/5.0f, p.layer,
                                               /*life=*/0.6, /*startTime=*/0);
            if (puff != nullptr) puff->time = -duration * f;
        }
    }
    BlackUnderColouredClouds(position, size, 0xa0643296, 0x78643296, -duration);
}

CBillboard* SpawnDriftSmoke(const float* position, std::uint32_t colour, float size, float spread,
                            std::int32_t layer, double life, double startTime) {
    const float half = (0.4f + 0.2f * U()) * size;
    const float angle = kTwoPi * U();
    CBillboard* puff =
        Register("smoke_00", new CBillboard(life, Start(position, half, angle, colour), layer));
    if (puff == nullptr) return nullptr;
    puff->zEnable = 0;
    puff->time = startTime;
    const float theta = kTwoPi * U();
    const float reach = U() * spread * size;
    const float d[3] = {reach * std::cos(theta), 0, reach * std::sin(theta)};
    const float w = -1.3f - 0.3f * U();
    const auto l = static_cast<float>(life);
    const float l2 = static_cast<float>(life * life);
    // It drifts out, slows down and rises.
    const float lift = (5 + 3 * U()) * size;
    // Velocity is divided by life and acceleration by its square, so a longer life stretches the
    // same path over more time. The life must therefore be above 0.
    SetChannel(puff->positionChannel, TweenVec3Ballistic, EaseLinear,
               {d[0] / l, size / l, d[2] / l}, {w * d[0] / l2, lift / l2, w * d[2] / l2});
    SetChannel(puff->sizeChannel, TweenVec2To, EaseLinear, {2.4f * half, 2.4f * half});
    Envelope(*puff, 0.2f, 0.6f);
    return puff;
}
