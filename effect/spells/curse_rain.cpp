/*
 * Turns elapsed time into black raindrops until 700 have been made. The spawner creates one
 * emitter that registers itself in the effect list, and its update places each drop at a random
 * point of the disc. A drop is a set of independent particles made in one go: the streak waits for
 * the drop's delay, the splash parts for the landing, which is fall time plus delay. Setting a
 * particle's time below zero makes it wait, so nothing has to react when a streak lands.
 */
#include "effect/spells/curse_rain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/spells/music_notes.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

constexpr double kDropInterval = 0.002857142857142857;  // 350 drops a second
constexpr std::int32_t kDrops = 700;
constexpr float kRadius = 22;
constexpr std::int32_t kLayer = 2;

// The streak sets off only d before the landing point, so it stretches far more than it travels.
// With k = 10 it starts 0.4 to 0.6 units away and grows to a length of 8 to 12 while narrowing to
// a third of its width.
void FallingStreak(const float* point, float k, const float* fall, double fallTime, double delay) {
    const float d = (0.04f + 0.02f * U()) * k;
    const float length = (0.8f + 0.4f * U()) * k;
    const float start[3] = {point[0] - d * fall[0], point[1] - d * fall[1], point[2] - d * fall[2]};
    const float along[3] = {-fall[0], -fall[1], -fall[2]};
    auto* streak = Register(
        "hit2", new CPrimitive(Start(start, d, 0, 0, 0xc8000000), kLayer, 1, along, fallTime));
    if (streak == nullptr) return;
    SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {d / 3, length});
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {point[0], point[1], point[2]});
    Envelope(*streak, 0, 0.8f);
    streak->faceEye = 1;
    streak->zEnable = 0;
    streak->time = -delay;
}

void RippleRing(const float* point, float k, double landing) {
    const float w = (0.1f + 0.05f * U()) * k;
    auto* ring = Register("wind_00", new CPrimitive(Start(point, w, kTwoPi * U(), 0x32000000),
                                                    kLayer, 1, kUpAxis, 0.5));
    if (ring == nullptr) return;
    SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {4 * w, 4 * w});
    const float rate = 0.5f + 0.5f * U();
    SetChannel(ring->angleChannel, TweenFloatBy, EaseLinear, {RawBit() ? rate : -rate});
    Envelope(*ring, 0.2f, 0.6f);
    ring->zEnable = 1;
    ring->time = -landing;
}

// The starting offset, 0.024 k to 0.12 k long, also gives the sideways throw, so droplets spread
// away from the point. It may point downwards, but lift is at least 0.8 k, which keeps the throw
// upward.
void Droplet(const float* point, float k, float m, double landing) {
    float r[3];
    RandomDirection(r);
    const float e = 0.12f * k * (1 - 0.8f * U());
    const float o[3] = {r[0] * e, r[1] * e, r[2] * e};
    const float at[3] = {point[0] + o[0], point[1] + o[1], point[2] + o[2]};
    const float z = (0.3f + 0.6f * U()) * m;
    const auto alpha =
        std::min<std::uint32_t>(static_cast<std::uint32_t>((0.7f + 0.6f * U()) * 100), 255);
    const double life = 0.4 + 0.2 * Unit();
    auto* drop = Register("ball_03", new CBillboard(life, Start(at, z, 0, alpha << 24), kLayer));
    if (drop == nullptr) return;
    const float spread = 1 + U();
    const float lift = (1 + U()) * 0.8f * k;
    SetChannel(drop->positionChannel, TweenVec3Ballistic, EaseLinear,
               {o[0] * spread, o[1] + lift, o[2] * spread}, {0, -1.6f * k, 0});
    Envelope(*drop, 0, 0.7f);
    drop->zEnable = 1;
    drop->time = -landing;
}

}  // namespace

void SpawnCurseDrop(const float* point, float k, float slant, double fallTime, double delay) {
    const float fall[3] = {std::cos(slant), std::sin(slant), 0};
    FallingStreak(point, k, fall, fallTime, delay);
    const double landing = fallTime + delay;
    for (int i = 0; i < 6; ++i) RippleRing(point, k, landing);
    const float m = (0.02f + 0.01f * U()) * k;
    for (int i = 0; i < 4; ++i) Droplet(point, k, m, landing);
    struct Tube {
        std::uint32_t colour;
        float yScale;
        float topRadius;
    };
    for (const Tube& tube : {Tube{0x32000000, 0.8f, 1}, Tube{0x32000000, 0.32f, 2},
                             Tube{0x06000000, 0.8f, 1}, Tube{0x06000000, 0.32f, 2}})
        SpawnSwirlTube(point, tube.colour, 0.04f * k, tube.yScale * k, tube.topRadius, kLayer, 0.4,
                       landing);
}

namespace efEffect {

CCurseRain::CCurseRain(const float* position_, float scale_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, /*mode: a free slot*/ 1),
      position{position_[0], position_[1], position_[2]},
      scale(scale_) {}

bool CCurseRain::Update(double dt) {
    // 1.5 pi points straight down, so the rain leans 18 degrees to one side: at 1.4 pi the fall
    // direction is about (-0.31, -0.95, 0).
    const auto slant = static_cast<float>((mirrored ? 1.5 + 0.1 : 1.5 - 0.1) * std::numbers::pi);
    for (std::int64_t n = EmissionTicks(time, dt, kDropInterval); n > 0; --n) {
        const float a = kTwoPi * U();
        // The square root spreads the drops evenly over the disc's area; a plain U() would crowd
        // them at the centre.
        const float r = kRadius * std::sqrt(U());
        const float point[3] = {position[0] + std::cos(a) * r, position[1],
                                position[2] + std::sin(a) * r};
        SpawnCurseDrop(point, 10 * scale, slant, 0.75, 0);
        // The count ends the rain even with ticks left in this update; drops already made play on
        // by themselves.
        if (++count >= kDrops) return false;
    }
    return true;
}

}  // namespace efEffect

void SpawnCurseRain(const float* position, float scale) {
    new efEffect::CCurseRain(position, scale);
    PlaySoundEffect("ef940", 100, 0);
    for (const double delay : {0.0, 1.0, 2.0}) PlaySoundEffect("ef077", 100, delay);
    for (const double delay : {0.75, 1.25, 1.75, 2.25, 2.75}) PlaySoundEffect("ef807z", 100, delay);
    // Drops are made from 0 to 2 s and fall for 0.75 s, so these random splashes span the
    // landings, from 0.75 to 2.75 s.
    for (int i = 0; i < 40; ++i) {
        PlaySoundEffect("ef703", 100, 0.75 + 2 * Unit());
        PlaySoundEffect("ef704", 100, 0.75 + 2 * Unit());
    }
}
