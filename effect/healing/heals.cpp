/*
 * Emits the particles of two healing effects over successive updates and leaves them to age by
 * themselves. CHeal runs in phases: Spiral places facing pairs until 0.7 s, then the big form
 * calls Burst, resets the clock and lets Flashes count out the volleys. CSimpleHeal has no phases
 * and sends both its crosses and its volleys from one Update. Both make crosses through
 * HealParticle and flashes through FlashPair, and both end when Update returns false, which a stop
 * requested through SetParam3 causes at the next update.
 */
#include "effect/healing/heals.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr double kSpiralTick = 0.02;
constexpr double kSpiralEnd = 0.7;
constexpr double kVolleyTick = 0.05;
// Stretches the life of the big form's crosses and of CSimpleHeal's, so a base life of 0.5 s
// becomes 1.1 s. The small form's balls keep a factor of 1.
constexpr double kBigLifeFactor = 2.2;

// A particle of the heals on layer 5 with depth test.
CBillboard* HealParticle(const char* texture, double life, const float* at, float half, float angle,
                         std::uint32_t colour) {
    return Register(texture, new CBillboard(life, Start(at, half, angle, colour), kLayer));
}

// Two cross flashes, a small and a large one, around `centre` within
// `reach`.
void FlashPair(const float* centre, float reach, std::uint32_t colour, float size) {
    // Direction, distance, life and size are drawn afresh for each flash, so the two of a pair are
    // unrelated in place; the second has twice the first's base size.
    for (int i = 0; i < 2; ++i) {
        float dir[3];
        RandomDirection(dir);
        const float distance = (0.7f + 0.8f * U()) * reach;
        const double life = 1 + 0.5 * U();
        const float flashSize = (0.8f + 0.4f * U()) * (i == 0 ? 2.0f : 4.0f) * size;
        const float at[3] = {centre[0] + dir[0] * distance, centre[1] + dir[1] * distance,
                             centre[2] + dir[2] * distance};
        SpawnCrossFlash(at, colour, life, flashSize, kPi / 4, 0);
    }
}

}  // namespace

// The product is taken in 64 bits and divided as integers before the conversion, so the result is
// a whole number of 255ths. With alpha 200 the lowest draw gives 128 x 200 / 255 = 100, thus
// 0.392, and the highest 254 x 200 / 255 = 199, thus 0.780.
float HealBlinkTarget(std::int32_t alpha) {
    const std::uint32_t r = vessik::core::random_u32();
    const std::int64_t scaled = (std::int64_t(r % 127) + 128) * alpha / 255;
    return static_cast<float>(scaled) / 255.0f;
}

namespace efEffect {

// The colour is kept whole for the small form and split for the big one: 0xc85050f0 gives rgb
// 0x005050f0 and alpha 200.
CHeal::CHeal(const float* position_, float radius_, float size_, std::uint32_t colour_,
             std::int32_t repeatCount_, std::uint8_t big_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/1),
      radius(radius_),
      size(size_),
      colour(colour_),
      rgb(colour_ & 0x00FFFFFFu),
      alpha(colour_ >> 24),
      repeatCount(repeatCount_),
      big(big_) {
    LoadTextureList(textures, {"cross_00", "cross_01", "circle_01"});
    PlaySoundEffect("ef071", 100, 0);
}

// A nonzero value that arrives before the next Update withdraws a pending stop.
void CHeal::SetParam3(std::uint32_t value) {
    stopped = value == 0 ? 1 : 0;
}

bool CHeal::Update(double dt) {
    if (stopped != 0) return false;
    return phase == 0 ? Spiral(dt) : Flashes(dt);
}

bool CHeal::Spiral(double dt) {
    const std::int64_t ticks = EmissionTicks(time, dt, kSpiralTick);
    // Each tick gets its own time counted from the start of the frame, so a long frame still
    // spreads its pairs along the spiral. Three ticks at time 0.30 with dt 0.06 are placed for
    // 0.24, 0.26 and 0.28.
    for (std::int64_t k = 0; k < ticks; ++k) SpiralPair((time - dt) + kSpiralTick * double(k));
    if (time < kSpiralEnd) return true;
    if (big == 0) return false;
    Burst();
    // A negative count (a negative request value) would leave phase 1
    // waiting for ever with nothing to show: it ends like a count of 0.
    if (repeatCount <= 0) return false;
    phase = 1;
    // Flashes counts its ticks from this clock, so it has to start again at 0 and not at the 0.7 s
    // or more that the spiral took.
    time = 0;
    if (soundOn != 0) PlaySoundEffect("ef108", 100, 0);
    return true;
}

// The two particles of one tick face each other across the spiral; each
// tick takes its own point of the spiral from its own time.
void CHeal::SpiralPair(double tickTime) {
    // Big crosses start with alpha 0 and are lit by the blink channel below; small balls carry the
    // colour's own alpha and are faded by Envelope instead.
    const char* texture = big != 0 ? "cross_00" : "ball_05";
    const std::uint32_t tint = big != 0 ? rgb : colour;
    // The clamp keeps p at 1 or below. A tick past 0.7 s would otherwise make 1 - p negative, and
    // its fractional power is not a number.
    const auto p = static_cast<float>(std::min(kSpiralEnd, tickTime) / kSpiralEnd);
    const float theta = 4 * kPi * p;
    // The fourth root holds the spiral wide until late: at p = 0.5 the radius is still 2.52 x
    // radius of the initial 3, and it reaches 0 at p = 1 after two full turns.
    const float r = 3 * radius * std::pow(1 - p, 0.25f);
    const float offset[3] = {r * std::cos(theta), 0, r * std::sin(theta)};
    const float centre[3] = {position[0], position[1] + 5 * radius * p, position[2]};
    for (const float side : {-1.0f, 1.0f}) {
        const float at[3] = {centre[0] + side * offset[0], centre[1], centre[2] + side * offset[2]};
        const double life = (0.5 + 0.3 * U()) * (big != 0 ? kBigLifeFactor : 1.0);
        const float half = (0.4f + 0.6f * U()) * size;
        const float angle = kTwoPi * U();
        const float sink = -0.5f - 0.5f * U();
        float turn = 0, blink = 0;
        if (big != 0) {
            const float sign = RawBit() ? -1.0f : 1.0f;
            turn = angle + sign * (kTwoPi - kPi * U());
            blink = HealBlinkTarget(std::int32_t(alpha));
        }
        // All draws are taken before this call, so a refused particle uses up as many random
        // numbers as an accepted one.
        CBillboard* made = HealParticle(texture, life, at, half, angle, tint);
        if (made == nullptr) continue;
        SetChannel(made->positionChannel, TweenVec3By, EaseSquare, {0, sink, 0});
        if (big != 0) {
            SetChannel(made->angleChannel, TweenFloatTo, EaseLinear, {turn});
            SetChannel(made->alphaChannel, TweenFloatTo, EaseFastBlink, {blink});
        } else {
            Envelope(*made, 0.1f, 0.7f);
        }
    }
}

// 32 crosses thrown up from the top of the spiral, falling back.
void CHeal::Burst() {
    const float top[3] = {position[0], position[1] + 5 * radius, position[2]};
    for (int i = 0; i < 32; ++i) {
        const double life = (0.5 + 0.3 * U()) * kBigLifeFactor;
        const float half = (0.4f + 0.6f * U()) * size;
        const float angle = kTwoPi * U();
        const float phi = kTwoPi * U();
        // Neither throw speed is scaled by radius or size, so a wider heal raises the fountain's
        // origin but not its throw.
        const float out = 3 * U();
        const float up = 5 + 3 * U();
        const float blink = HealBlinkTarget(std::int32_t(alpha));
        CBillboard* made = HealParticle("cross_00", life, top, half, angle, rgb);
        if (made == nullptr) continue;
        SetChannel(made->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {out * std::cos(phi), up, out * std::sin(phi)}, {0, -10, 0});
        SetChannel(made->alphaChannel, TweenFloatTo, EaseFastBlink, {blink});
    }
}

bool CHeal::Flashes(double dt) {
    if (volleysDone >= repeatCount) return true;
    const std::int64_t ticks = EmissionTicks(time, dt, kVolleyTick);
    const float centre[3] = {position[0], position[1] + 2.5f * radius, position[2]};
    for (std::int64_t k = 0; k < ticks; ++k) {
        // Flashes are fully opaque whatever alpha the colour had, and are centred at half the
        // column's height of 5 x radius.
        FlashPair(centre, 3 * radius, rgb | 0xff000000u, size);
        if (++volleysDone == repeatCount) return false;
    }
    return true;
}

CSimpleHeal::CSimpleHeal(const float* position_, float size_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/0),
      size(size_) {}

void CSimpleHeal::SetParam3(std::uint32_t value) {
    stopped = value == 0 ? 1 : 0;
}

bool CSimpleHeal::Update(double dt) {
    if (stopped != 0) return false;
    const float gather[3] = {position[0], position[1] + 4.5f, position[2]};
    for (std::int64_t n = EmissionTicks(time, dt, 0.01); n > 0; --n) {
        float dir[3];
        RandomDirection(dir);
        const float distance = (0.5f + 0.7f * U()) * 3;
        const double life = (0.5 + 0.3 * U()) * kBigLifeFactor;
        const float half = (0.4f + 0.6f * U()) * size;
        const float angle = kTwoPi * U();
        const float drop = -3 - 2 * U();
        const float at[3] = {gather[0] + dir[0] * distance, gather[1] + dir[1] * distance,
                             gather[2] + dir[2] * distance};
        const float blink = HealBlinkTarget(alpha);
        CBillboard* made = HealParticle("cross_00", life, at, half, angle, rgb);
        if (made == nullptr) continue;
        SetChannel(made->positionChannel, TweenVec3To, EaseSquare, {at[0], at[1] + drop, at[2]});
        SetChannel(made->alphaChannel, TweenFloatTo, EaseFastBlink, {blink});
    }
    const float centre[3] = {position[0], position[1] + 2.5f, position[2]};
    // The limit is tested along with the ticks, so a long frame cannot send more than volleyLimit
    // volleys in total.
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0 && volleysDone < volleyLimit; --n) {
        FlashPair(centre, 3, WithAlpha(rgb, 255), size);
        ++volleysDone;
    }
    // Tested after the emission, so the update that passes 0.4 s still sends its share.
    return time < 0.4;
}

}  // namespace efEffect
