/*
 * Lays out whole fire spectacles in a single call. Loops work out where and when each piece
 * belongs, create it at once and set its clock below zero, so each piece carries its own delay and
 * nothing here runs again. Small helpers place one fire, one wind swirl or one beam strike, while
 * the spawners supply the geometry and the timetable. The pieces do not know of each other, so the
 * moments where they meet rest on matching constants. The row functions pass a request on to a
 * spawner and return null, as no single effect stands for the group.
 */
#include "effect/fire/fire_spiral.h"

#include <cmath>

#include "effect/engine/hold_tweens.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/big_explosion.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/marks/concentrate.h"
#include "effect/thunder_shots/beam_head.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/wave_models.h"

using namespace particle_recipe;

namespace {

constexpr std::uint32_t kSmoke = 0xA0C85032;
constexpr std::uint32_t kBalls = 0xC8F0321F;
constexpr std::int32_t kLayer = 5;

// Each name gets the same `delay`, so the list is heard as one layered sound.
void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// A fire of the spiral's colours, started after `delay`.
void Fire(const float* at, float fireSize, float ringSize, float ballSize, float hop,
          std::int32_t balls, double ballLife, double delay) {
    auto* fire = new efEffect::CFire(at, fireSize, ringSize, ballSize, hop, balls, kSmoke, kBalls,
                                     /*highLayer=*/0, /*ballInterval=*/0.04, ballLife);
    // A delay of 0.8 puts the clock at -0.8, and the fire begins when its time has climbed to
    // zero.
    fire->time = -delay;
}

// The swirl starts at 9 to 12 times `size`, grows to three times that, and turns either way at a
// random rate.
void WindSwirl(const float* position, float size, double speed) {
    const float at[3] = {position[0], position[1] + (0.5f + 2.5f * U()) * size, position[2]};
    const float z = (9 + 3 * U()) * size;
    auto* swirl = Register("wind_00", new CPrimitive(Start(at, z, U() * kTwoPi, 0x64C85032), kLayer,
                                                     /*lieAcrossAxis=*/1, kUpAxis, 0.7));
    if (swirl == nullptr) return;
    swirl->zEnable = 1;
    // About 2.0 / `speed`, the moment the spiral's last pair lights (0.04 * 50 / speed).
    swirl->time = -(2.0 + 0.2 * Unit()) / speed;
    SetChannel(swirl->sizeChannel, TweenVec2To, EaseSqrt, {3 * z, 3 * z});
    const float rate = 0.5f + 0.5f * U();
    SetChannel(swirl->angleChannel, TweenFloatBy, EaseLinear, {RawBit() ? rate : -rate});
    SetChannel(swirl->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.6f});
}

// Strike `i` follows one timetable shifted by `d`: the glow starts at d, is full at 1.0 + d as the
// heads set out, and the explosion comes at 1.1 + d, when their 0.1 s flight ends. For i = 10, d
// is 0.75 and the explosion comes at 1.85 s.
void BeamStrike(const float* position, float size, int i) {
    const double d = 0.075 * i;
    const float a = U() * kTwoPi;
    // The square root spreads the points evenly over the disc; a plain random radius would crowd
    // them at the centre.
    const float r = std::sqrt(U()) * 20;
    const float ground[3] = {position[0] + std::cos(a) * r, position[1],
                             position[2] + std::sin(a) * r};
    const float above[3] = {ground[0] + 5, ground[1] + 20, ground[2]};
    if (auto* glow = Register("ball_05", new CPrimitive(Start(ground, 0, 0, 0xF0C85032), kLayer,
                                                        /*lieAcrossAxis=*/0, kUpAxis, 2.0))) {
        glow->zEnable = 1;
        glow->time = -d;
        // Full size at half its life, then held.
        SetChannel(glow->sizeChannel, TweenVec2ToHold, EaseLinear, {7 * size, 7 * size}, {0.5f, 0});
        SetChannel(glow->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.5f}, {0.95f});
    }
    for (int head = 0; head < 2; ++head)
        new efEffect::CBeamHead(above, ground, 2 * size, /*tail=*/0.3, /*flight=*/0.1, /*kind=*/1,
                                /*startTime=*/-(1.0 + d));
    if (i % 2 == 0) PlaySounds({"ef044", "ef082", "ef933"}, 1.0 + d);
    auto* explosion = new efEffect::CExplosion(ground, 8 * size, /*withSounds=*/i % 3 == 0,
                                               /*waveAlpha=*/0.3f, /*palette=*/1);
    explosion->time = -(1.1 + d);
}

}  // namespace

void SpawnFireSpiral(const float* position, float size, float speed) {
    const float s = size;
    const double D = speed;
    for (int i = 0; i <= 50; ++i) {
        // `speed` is a divisor, so it must not be zero. The last pair waits 2.0 s at speed 1 and
        // 1.0 s at speed 2.
        const double delay = 0.04 * i / D;
        // Twenty-five steps make a full turn, so each arm winds round twice.
        const float a = kPi / 2 + 0.25132742f * float(i);  // 0.08 pi a step
        // The root keeps the arms wide for long and pulls them in sharply at the end: 16.3 `size`
        // at i = 25, 3.3 at i = 49 and 0 at i = 50.
        const float r = 23 * s * std::sqrt(1 - float(i) / 50);
        const float dx = std::cos(a) * r, dz = std::sin(a) * r;
        const float arms[2][3] = {{position[0] + dx, position[1], position[2] + dz},
                                  {position[0] - dx, position[1], position[2] - dz}};
        for (const auto& at : arms) {
            // At i = 50 the radius is zero, so both arms light their large fire on the same point.
            if (i < 50)
                Fire(at, 1.2f * s, 1.5f * s, 0, 0, 0, 0.7, delay);
            else
                Fire(at, 5 * s, 5 * s, 0.6f, 13.5f, 36, 1.6, delay);
        }
    }
    PlaySounds({"ef063", "ef064", "ef704", "ef703", "ef077b", "ef078b", "ef929b", "ef082"},
               2.0 / D);
    for (int k = 0; k < 20; ++k) WindSwirl(position, s, D);
    const float top[3] = {position[0], position[1] + 3 * s, position[2]};
    for (int j = 0; j < 3; ++j) {
        if (CEffectModel* wave =
                SpawnWaveModelOnTop(top, 0xC8C85032, 32 * s, 0xC8C86432, /*repeat=*/0.3f, 0.5))
            wave->time = -(2.2 + 0.05 * j) / D;
    }
    for (const std::uint32_t colour : {0x78FFFFFFu, 0x78C85032u}) {
        auto* lines = new efEffect::CConcentrate(top, 24 * s, 0.2f, colour, kLayer, 0.15, 0.005);
        lines->time = -2.2 / D;
    }
    for (int j = 0; j < 2; ++j) PlaySounds({"ef077", "ef147", "ef148"}, 0.8 * j / D);
}

void SpawnFireSpiralRings(const float* position, float size) {
    const float s = size;
    SpawnFireSpiral(position, s, 2.0f);
    // The spiral's centre blazes at 1.0 s; the rings then light outwards at 1.35, 1.5 and 1.65 s,
    // at 6, 12 and 18 `size`.
    for (int k = 1; k <= 3; ++k) {
        const float reach = 6 * float(k) * s;
        for (int j = 0; j < 8; ++j) {
            // The middle ring is turned by half a step, 22.5 degrees, so its fires stand in the
            // gaps of its neighbours.
            const float a = float(j) * kPi / 4 + (k == 2 ? kPi / 8 : 0.0f);
            const float at[3] = {position[0] + std::cos(a) * reach, position[1],
                                 position[2] + std::sin(a) * reach};
            Fire(at, 2.4f * s, 3 * s, 0, 0, 24, 0.8, 1.2 + 0.15 * k);
        }
    }
    PlaySounds({"ef078b", "ef079"}, 1.0);
}

void SpawnBeamHeadStrikes(const float* position, float size) {
    // The index sets both the delay and which strikes sound; the last strike explodes at 3.275 s.
    for (int i = 0; i < 30; ++i) BeamStrike(position, size, i);
    for (int j = 0; j < 3; ++j) PlaySounds({"ef077", "ef147", "ef148"}, 0.9 * j);
    PlaySoundEffect("ef104", 100, 0);
}

namespace effect_rows {

CEffect* FireSpiralRow(const EffectRequest& r) {
    SpawnFireSpiral(r.position.data(), r.scale, 1.0f);
    return nullptr;
}

CEffect* FastFireSpiralRow(const EffectRequest& r) {
    SpawnFireSpiral(r.position.data(), r.scale, 2.0f);
    return nullptr;
}

CEffect* FireSpiralRingsRow(const EffectRequest& r) {
    SpawnFireSpiralRings(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BeamHeadStrikesRow(const EffectRequest& r) {
    SpawnBeamHeadStrikes(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
