/*
 * Runs the area healing as two phases on one clock, and holds the free functions that start this
 * and the weaker healings. Update scatters sparkles until the scatter ends, calls Burst in the
 * frame that crosses that moment, and from then on hands over to FlashPairs, whose false ends the
 * effect. Position, sizes, colour and the burst counters live in the base class. Particles are
 * registered on their own and are not touched again after they are set up.
 */
#include "effect/healing/area_healing.h"

#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kParticleLayer = 5;
constexpr double kSparkleRate = 1.5;
constexpr double kCentreFlashLife = 0.8333333333333334;
constexpr std::uint32_t kAreaColour = 0xc86464c8;  // alpha 200
constexpr std::int32_t kAreaBursts = 6;

// A fresh draw over [0, 1].
float Rand() {
    return vessik::core::random_uniform_float({0.0f, 1.0f});
}

}  // namespace

namespace efEffect {

CAreaHealing::CAreaHealing(const float* position_, float radius_, float height_, float size,
                           float flashSize_)
    : CHealingBase(position_, radius_, height_, size, kAreaColour, kAreaBursts, flashSize_) {}

// `time` already includes `dt`, so `time - dt` is the end of the previous frame. A long frame can
// run the last sparkles, the burst and the first pairs in one call, in that order.
bool CAreaHealing::Update(double dt) {
    // Every sparkle tick of the frame that passes the end of the scatter
    // still counts.
    if (time - dt < kScatterEnd)
        for (std::int64_t k = EmissionTicks(time, dt, kSparkleTick); k > 0; --k) {
            Sparkle();
            Sparkle();
        }
    // True for a single frame, the one whose span contains the end of the scatter, so the central
    // flash and its sound come once.
    if (time >= kScatterEnd && time - dt < kScatterEnd) Burst();
    if (time >= kScatterEnd) return FlashPairs(dt);
    return true;
}

// A sparkle somewhere on the disc, in the column's lower half, rising by
// half to all of the column's height, faster and faster.
void CAreaHealing::Sparkle() {
    const double life = (double(Rand()) * 0.3 + 0.5) * 2;
    const float size = (Rand() * 0.6f + 0.4f) * particleSize;
    const float angle = Rand() * kTwoPi;
    const float a = Rand() * kTwoPi;
    // The root in double keeps the spread even over the disc's area.
    const auto m = static_cast<float>(std::sqrt(double(Rand()))) * radius;
    const float at[3] = {position[0] + std::cos(a) * m, position[1] + Rand() * height / 2,
                         position[2] + std::sin(a) * m};
    // `rgb` carries no alpha, so the sparkle is made transparent and shows through the alpha
    // channel set below.
    auto* made = new CBillboard(life, Start(at, size, angle, rgb), kParticleLayer);
    made->speed = kSparkleRate;
    CBillboard* sparkle = Register("cross_00", made);
    if (sparkle == nullptr) return;
    // The target is relative to the start: in a column 4 high, a sparkle that starts 1 up ends 3
    // to 5 up, so it may leave the top.
    SetChannel(sparkle->positionChannel, TweenVec3To, EaseSquare,
               {at[0], at[1] + height / 2 * (1 + Rand()), at[2]});
    // Half a turn to a full turn, in either direction.
    const float sign = RawBit() ? -1.0f : 1.0f;
    SetChannel(sparkle->angleChannel, TweenFloatTo, EaseLinear,
               {angle + sign * (kTwoPi - Rand() * kPi)});
    SetChannel(sparkle->alphaChannel, TweenFloatTo, EaseFastBlink, {FlickerAlpha()});
}

void CAreaHealing::Burst() {
    if (flashSize > 0) {
        const float middle[3] = {position[0], position[1] + height / 2, position[2]};
        // The flash is forced opaque; the alpha of 200 dims just the sparkles.
        SpawnCrossFlash(middle, rgb | 0xff000000u, kCentreFlashLife, flashSize, kPi / 4, 0);
        PlaySoundEffect("ef112", 100, 0);
    } else {
        PlaySoundEffect("ef108", 100, 0);
    }
}

bool CAreaHealing::FlashPairs(double dt) {
    // The pairs run on their own clock. The frame that crosses the end of the scatter adds its
    // whole `dt`, including the part before the end.
    burstTimer += dt;
    const float middle[3] = {position[0], position[1] + height / 2, position[2]};
    for (std::int64_t k = EmissionTicks(burstTimer, dt, kPairTick); k > 0; --k) {
        // One tick makes a smaller and a larger flash, each with its own place, life and size.
        // They lie 0.6 to 1.3 radii from the axis.
        for (const float factor : {2.6f, 4.0f}) {
            const double life = (RandomUnit() * 0.5 + 1) / 1.5;
            const float a = Rand() * kTwoPi;
            const float d = (Rand() * 0.69999993f + 0.6f) * radius;
            // On a level ring around the column's middle.
            const float at[3] = {middle[0] + std::cos(a) * d, middle[1],
                                 middle[2] + std::sin(a) * d};
            const float size = factor * (Rand() * 0.40000004f + 0.8f) * particleSize;
            SpawnCrossFlash(at, rgb | 0xff000000u, life, size, kPi / 4, 0);
        }
        // The count survives between frames, and the test comes after the pair, so the sixth pair
        // is still shown before false ends the effect.
        if (++burstsDone >= bursts) return false;
    }
    return true;
}

}  // namespace efEffect

namespace {

// A point of the disc of 1.3 x `radius` around `position`.
void GroundPoint(const float* position, float radius, float* out) {
    const float a = Rand() * kTwoPi;
    // The square root spreads the points evenly over the area instead of crowding them at the
    // centre.
    const float reach = std::sqrt(Rand()) * 1.3f * radius;
    out[0] = position[0] + std::cos(a) * reach;
    out[1] = position[1];
    out[2] = position[2] + std::sin(a) * reach;
}

// The streak starts 1.4 to 1.75 column heights above its own ground point and sinks straight down
// to it at a steady pace.
void FallingStreak(const float* position, float radius, float height, int i) {
    float ground[3];
    GroundPoint(position, radius, ground);
    const float h = (1.4f + 0.35f * Rand()) * height;
    const float w = (0.02f + 0.02f * Rand()) * 3 * radius;
    const float at[3] = {ground[0], ground[1] + h, ground[2]};
    // Upright along the vertical and turned to face the camera.
    auto* made = new CPrimitive(Start(at, w, 0, 0xc8ffffff), 5, /*lieAcrossAxis=*/1, kUpAxis, 1.6);
    made->faceEye = 1;
    CBillboard* streak = Register("ball_02", made);
    if (streak == nullptr) return;
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {ground[0], ground[1], ground[2]});
    Envelope(*streak, 0.1f, 0.9f);
    streak->zEnable = 1;
    // A negative start time staggers the streaks: number 39 begins 0.78 s after the first.
    streak->time = -0.02 * i;
}

// The twinkles come lower and lower as `i` grows, following the streaks.
void StarTwinkle(const float* position, float radius, float height, int i) {
    const float q = static_cast<float>(i) / 40;
    float ground[3];
    GroundPoint(position, radius, ground);
    const float k = 1.4f + 0.35f * Rand();
    // `k` spans the streaks' range of starting heights. The factor before it falls from 0.8 to 1.2
    // at i = 0 to about 0.2 to 0.6 at i = 39.
    const float hh = (0.8f - 0.6f * q + 0.4f * Rand()) * k * height;
    const float w = (0.15f + 0.15f * Rand()) * radius;
    const float at[3] = {ground[0], ground[1] + hh, ground[2]};
    CBillboard* twinkle =
        Register("cross_01", new CBillboard(0.3, Start(at, w, kPi / 4, 0xffffffff),
                                            /*layer=*/5));
    if (twinkle == nullptr) return;
    Envelope(*twinkle, 0.4f, 0.6f);
    twinkle->zEnable = 0;
    twinkle->time = -0.02 * i;
}

}  // namespace

void SpawnWeakBlueHealing(const float* position, float radius, float height) {
    // With zero bursts CHealing ends right after its fountain, so no star flashes follow.
    new efEffect::CHealing(position, radius, height, 0.9f, 0xc86464c8, 0, 0);
}

void SpawnWeakVioletHealing(const float* position, float radius, float height) {
    new efEffect::CHealing(position, radius, height, 0.9f, 0xc8a050f0, 0, 0);
}

void SpawnAreaHealing(const float* position, float radius, float height) {
    new efEffect::CAreaHealing(position, radius, height, 1.0f, 1.2f * radius);
}

void SpawnFallingLightHealing(const float* position, float radius, float height) {
    for (int i = 0; i < 40; ++i) FallingStreak(position, radius, height, i);
    for (int i = 0; i < 40; ++i) StarTwinkle(position, radius, height, i);
    auto* healing = new efEffect::CHealing(position, radius, height, 0.9f, 0xc8a050f0, 0, 0);
    // This delays the motion but not the sound, which the constructor has already played.
    healing->time = -0.3;
}
