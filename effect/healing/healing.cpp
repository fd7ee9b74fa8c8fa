/*
 * Holds the base shared by the healings and the healing of a single unit. CHealing winds sparkles
 * up a narrowing double spiral, throws a fountain from the top when the spiral ends, and then
 * either stops or goes on with pairs of star flashes. Update picks the phase from the clock,
 * `burstTimer` and `bursts`, and a false from Fountain or FlashPairs ends the effect. Sparkle
 * makes the particle for both spiral and fountain, and its callers add the movement.
 */
#include "effect/healing/healing.h"

#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kParticleLayer = 5;
constexpr double kSparkleRate = 1.5;
constexpr double kCentreFlashLife = 0.8333333333333334;

// A fresh draw over [0, 1].
float Rand() {
    return vessik::core::random_uniform_float({0.0f, 1.0f});
}

// A fresh draw over [0, 0.99999994].
float Rand2() {
    return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
}

// Counts the interval boundaries passed in this frame, so the total does not depend on frame
// length. With interval 0.05, now 0.12 and dt 0.04 it is 2 - 1 = 1.
std::int64_t Ticks(double interval, double now, double dt) {
    return static_cast<std::int64_t>(std::trunc(now / interval)) -
           static_cast<std::int64_t>(std::trunc((now - dt) / interval));
}

}  // namespace

// Particles keep the plain `size` up to a radius of 3 and grow from there: radius 9 doubles them.
// The colour is split so that the alpha can change later without touching `rgb`.
CHealingBase::CHealingBase(const float* position_, float radius_, float height_, float size,
                           std::uint32_t colour, std::int32_t bursts_, float flashSize_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/1),
      radius(radius_),
      height(height_),
      particleSize((std::fmax(radius_ - 3, 0.0f) / 6 + 1) * size),
      rgb(colour & 0x00FFFFFFu),
      alpha(colour >> 24),
      bursts(bursts_),
      flashSize(flashSize_) {
    LoadTextureList(resources, {"cross_00", "cross_01", "circle_01"});
    PlaySoundEffect("ef071", 100, 0);
}

// Affects sparkles made from now on, since the alpha is read when each one is set up. Zero makes
// CHealing end at its next Update.
void CHealingBase::SetAlpha(std::uint32_t alpha_) {
    alpha = alpha_;
}

float CHealingBase::FlickerAlpha() const {
    const std::uint32_t v = vessik::core::random_u32();
    // A random 128 to 254 scales the alpha: 200 gives 100 to 199, returned as about 0.39 to 0.78.
    // The 64-bit product cannot wrap.
    const std::int64_t scaled = (128 + std::int64_t(v % 127)) * std::int64_t(alpha) / 255;
    return static_cast<float>(scaled) / 255.0f;
}

CHealing::CHealing(const float* position_, float radius_, float height_, float size,
                   std::uint32_t colour, std::int32_t bursts_, float flashSize_)
    : CHealingBase(position_, radius_, height_, size, colour, bursts_, flashSize_) {}

bool CHealing::Update(double dt) {
    if (alpha == 0) return false;
    // `burstTimer` is still 0 in the frame that ends the spiral, so the last spiral ticks come
    // before the fountain. Once FlashPairs has run, no more are made.
    if (burstTimer == 0)
        for (std::int64_t i = 0, k = Ticks(kSpiralTick, time, dt); i < k; ++i)
            SpiralTick((time - dt) + double(i) / 150);
    if (time >= kSpiralEnd && time - dt < kSpiralEnd && !Fountain()) return false;
    if (bursts != 0 && time >= kSpiralEnd) return FlashPairs(dt);
    return true;
}

// The sparkle is made with alpha 0, so a caller must set its alpha channel for it to show. Null
// means it was refused.
CBillboard* CHealing::Sparkle(const float* at) {
    const double life = (double(Rand()) * 0.3 + 0.5) * 2;
    const float size = (Rand() * 0.6f + 0.4f) * particleSize;
    const float angle = Rand() * kTwoPi;
    auto* made = new CBillboard(life, Start(at, size, angle, rgb), kParticleLayer);
    made->speed = kSparkleRate;
    return Register("cross_00", made);
}

// Two sparkles facing each other across the column at the spiral's point
// for the tick's own time.
void CHealing::SpiralTick(double tickTime) {
    // Clamping to the end keeps `1 - f` from going negative under the root when a tick falls past
    // it.
    const float f = static_cast<float>(std::fmin(tickTime, kSpiralEnd) / kSpiralEnd);
    const float a = 4 * kPi * f;
    const auto root = static_cast<float>(std::sqrt(double(1 - f)));
    // Two roots make a fourth root, so the spiral stays wide for long and closes late: 84% of the
    // radius at half height, half of it at 15/16, and 0 at the top, where the fountain starts. The
    // angle makes two turns on the way.
    const float r = static_cast<float>(std::sqrt(double(root))) * radius;
    const float dx = std::cos(a) * r;
    const float dz = std::sin(a) * r;
    const float y = position[1] + f * height;
    for (const float side : {-1.0f, 1.0f}) {
        const float at[3] = {position[0] + side * dx, y, position[2] + side * dz};
        CBillboard* sparkle = Sparkle(at);
        if (sparkle == nullptr) continue;
        // Sparkles sink 1 to 2 units from where they were made while the spiral itself climbs.
        SetChannel(sparkle->positionChannel, TweenVec3To, EaseSquare,
                   {at[0], at[1] - (1 + Rand()), at[2]});
        const float sign = (vessik::core::random_u32() & 1u) != 0 ? -1.0f : 1.0f;
        SetChannel(sparkle->angleChannel, TweenFloatTo, EaseLinear,
                   {sparkle->param.angle + sign * (kTwoPi - Rand() * kPi)});
        SetChannel(sparkle->alphaChannel, TweenFloatTo, EaseFastBlink, {FlickerAlpha()});
    }
}

bool CHealing::Fountain() {
    const float top[3] = {position[0], position[1] + height, position[2]};
    for (int i = 0; i < 32; ++i) {
        CBillboard* sparkle = Sparkle(top);
        if (sparkle == nullptr) continue;
        const float theta = Rand2() * kTwoPi;
        const float reach = Rand() * radius;
        const float up = 5 + 3 * Rand();
        SetChannel(sparkle->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {std::cos(theta) * reach, up, std::sin(theta) * reach}, {0, -10, 0});
        SetChannel(sparkle->alphaChannel, TweenFloatTo, EaseFastBlink, {FlickerAlpha()});
    }
    // The weak grade stops here; the 32 sparkles are already registered and live on without the
    // healing.
    if (bursts == 0) return false;
    if (flashSize > 0) {
        const float middle[3] = {position[0], position[1] + height / 2, position[2]};
        SpawnCrossFlash(middle, rgb | 0xff000000u, kCentreFlashLife, flashSize, kPi / 4, 0);
        PlaySoundEffect("ef112", 100, 0);
    } else {
        PlaySoundEffect("ef108", 100, 0);
    }
    return true;
}

bool CHealing::FlashPairs(double dt) {
    burstTimer += dt;
    const float centre[3] = {position[0], position[1] + height / 2, position[2]};
    for (std::int64_t i = 0, k = Ticks(kPairTick, burstTimer, dt); i < k; ++i) {
        for (const float factor : {2.6f, 4.0f}) {
            const double life = (RandomUnit() * 0.5 + 1) / 1.5;
            float d[3];
            RandomDirection(d);
            // Flashes lie 0.7 to 1.5 radii from the column's middle in any direction, not on a
            // level ring as in the area healing.
            const float reach = (Rand() * 0.8f + 0.7f) * radius;
            const float at[3] = {centre[0] + d[0] * reach, centre[1] + d[1] * reach,
                                 centre[2] + d[2] * reach};
            const float size = factor * (Rand() * 0.40000004f + 0.8f) * particleSize;
            SpawnCrossFlash(at, rgb | 0xff000000u, life, size, kPi / 4, 0);
        }
        // Leaving at the last pair drops any ticks left in a long frame, so the number of pairs
        // never exceeds a positive `bursts`.
        if (++burstsDone >= bursts) return false;
    }
    return true;
}

}  // namespace efEffect
