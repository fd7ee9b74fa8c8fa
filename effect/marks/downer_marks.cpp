/*
 * Drives two timed emitters and the spawners built on them. The failed-item effect runs on a
 * clock, sounding once and giving off smoke until its life is over, while the rain runs on a count
 * and stops at its last streak. Smoke, streaks and sparkles get their place and motion when they
 * are made, so moving or ending an emitter leaves those already out unchanged.
 */
#include "effect/marks/downer_marks.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "platform/gpu/math.h"

using namespace particle_recipe;

namespace {

constexpr double kSmokeTick = 0.02;
constexpr double kSoundAt = 0.01;
constexpr double kStreakTick = 0.015;
constexpr double kStreakLife = 0.8;

}  // namespace

void SpawnWellingSmoke(const float* position, const float* d, float size, float rise,
                       std::uint32_t colour) {
    // With a unit direction the height offset comes to 2 to 8 times size times rise, so the smoke
    // starts above the position when both are positive.
    const float m = 3 - 2 * U();
    const float o[3] = {m * d[0] * size, (m * d[1] + 5) * size * rise, m * d[2] * size};
    const float puff = (1 + U()) * size;
    const float velocity[3] = {-o[0] / 2, (-3 - 2 * U()) * rise, -o[2] / 2};
    const float at[3] = {position[0] + o[0], position[1] + o[1], position[2] + o[2]};
    SpawnSmokeTrio(at, colour, puff, velocity, /*startTime=*/0, /*lifeDivisor=*/1.0f);
}

namespace efEffect {

CBatFailItem::CBatFailItem(const float* position_, float size_, float rise_,
                           std::uint32_t smokeColour_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      rise(rise_),
      smokeColour(smokeColour_) {
    std::copy_n(position_, 3, position.begin());
}

bool CBatFailItem::Update(double dt) {
    // The time already includes dt, so just one frame has the mark between its old and new time: a
    // first step from 0 to 0.016 plays the sounds.
    if (time >= kSoundAt && time - dt < kSoundAt) {
        for (const char* sound : {"ef072", "ef103", "ef098"}) PlaySoundEffect(sound, 100, 0);
    }
    for (std::int64_t n = EmissionTicks(time, dt, kSmokeTick); n > 0; --n) {
        float direction[3];
        RandomDirection(direction);
        SpawnWellingSmoke(position.data(), direction, size, rise, smokeColour);
    }
    return time < kLife;
}

CDowner::CDowner(const float* position_, float height_, float radius_, std::uint32_t colour_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/1),
      height(height_),
      radius(radius_),
      colour(colour_) {
    PlaySoundEffect("ef064", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
}

bool CDowner::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, kStreakTick); n > 0; --n) {
        Streak();
        // Sixty ticks of 0.015 s end the rain after about 0.9 s; the count alone decides, as no
        // time is tested.
        if (++count >= kStreaks) return false;
    }
    return true;
}

void CDowner::Streak() {
    const float w = (0.4f + 0.4f * U()) * radius;
    const float k = 0.3f + 0.7f * U();
    const float a = kTwoPi * U();
    const float top = (3 + 0.5f * U()) * height;
    const float bottom = (1 + 0.5f * U()) * height;
    const float across[2] = {std::cos(a) * radius, std::sin(a) * radius};
    const float start[3] = {position[0] + across[0] * k, position[1] + top,
                            position[2] + across[1] * k};
    // It lands a quarter nearer the axis than it started.
    const float end[3] = {position[0] + across[0] * 0.75f * k, position[1] - bottom,
                          position[2] + across[1] * 0.75f * k};
    // With a height of 3 the drop is 12 to 15, never zero, so there is a direction to normalise.
    const gpu::Vector3 fall =
        gpu::Vec3Normalize({end[0] - start[0], end[1] - start[1], end[2] - start[2]});
    const float along[3] = {fall.x, fall.y, fall.z};
    auto* streak =
        Register("ball_02", new CPrimitive(Start(start, 0.4f * w, 2 * w, 0, colour),
                                           /*layer=*/2, /*lieAcrossAxis=*/1, along, kStreakLife));
    if (streak == nullptr) return;
    streak->faceEye = 1;
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {end[0], end[1], end[2]});
    Envelope(*streak, 0.2f, 0.8f);
}

}  // namespace efEffect

// The added 1 keeps the rain a unit in radius even at size 0; the height stays 3 at every size.
void SpawnRedDowner(const float* position, float size) {
    new efEffect::CDowner(position, 3.0f, size + 1, 0xc8c83232);
}

void SpawnOrangeDowner(const float* position, float size) {
    new efEffect::CDowner(position, 3.0f, size + 1, 0xc8c86432);
}

void SpawnDownerSparkles(const float* position, float size) {
    constexpr int kSparkles = 40;
    for (int i = 0; i < kSparkles; ++i) {
        const float f = float(i) / kSparkles;
        const float a = kTwoPi * U();
        // The square root spreads the sparkles evenly over the disc; a plain random factor would
        // crowd them at the centre.
        const float d = std::sqrt(U()) * size * 1.3f;
        const float band = (3.2f + 0.8f * U()) * size;
        // At size 1 the first sparkle hangs 2.56 to 4.8 up and the last about 0.38 to 2.07.
        const float h = band * ((1 - 0.7f * f) + (0.4f * U() - 0.2f));
        const float at[3] = {position[0] + std::cos(a) * d, position[1] + h,
                             position[2] + std::sin(a) * d};
        const float half = (0.15f + 0.15f * U()) * size;
        CBillboard* sparkle =
            NewBillboard("cross_01", 0.3, Start(at, half, kPi / 4, 0xb46464c8), 5);
        if (sparkle == nullptr) continue;
        Envelope(*sparkle, 0.4f, 0.6f);
        // A negative time holds the sparkle back: the last one waits 0.78 s. It follows the index,
        // so a refused sparkle leaves a gap and shifts no other.
        sparkle->time = -0.02 * i;
    }
    new efEffect::CDowner(position, 3.0f, size + 1, 0xc86464c8);
}
