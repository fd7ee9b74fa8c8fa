/*
 * Plays two timed effects and the one-shot bursts of particles around them. The dark magic lays
 * its whole gathering in the constructor, then its update waits for the one step that crosses the
 * duration, sets off the burst and ends. The fatal hit shows its glows, stars and sparks from the
 * spawn function and leaves the repeated slashes to a small emitter that counts its strikes. The
 * particles run on their own once made, so they outlive the effect that made them; a delay is a
 * time set below zero.
 */
#include "effect/spells/dark_magic.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/spells/vortex_orbs.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "graphics/device/model_geometry.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;

// The puff is made at once and then set back by the delay; when none could be made there is
// nothing to delay.
void Puff(const char* texture, const float* at, double life, float size, std::uint32_t colour,
          std::int32_t layer, double delay) {
    if (CBillboard* puff = SpawnBillboardPuff(texture, at, life, size, colour, layer))
        puff->time = -delay;
}

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// A random unit direction from two angles 2 pi r.
void Direction(float out[3]) {
    const float a = kTwoPi * U();
    const float b = kTwoPi * U();
    DirectionFromAngles(a, b, out);
}

// A billboard without depth test that grows from nothing to `grow` square
// on `curve` under the alpha envelope (fadeIn, fadeOut).
CBillboard* Growing(const char* texture, const float* at, double life, std::uint32_t colour,
                    std::int32_t layer, float grow, EaseFunction curve, float fadeIn,
                    float fadeOut) {
    CBillboard* made = NewBillboard(texture, life, Start(at, 0, 0, colour), layer);
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, curve, {grow, grow});
    Envelope(*made, fadeIn, fadeOut);
    return made;
}

}  // namespace

void SpawnBurstBalls(const float* p, std::uint32_t colour, float size) {
    for (int i = 0; i < 32; ++i) {
        float d[3];
        Direction(d);
        // The reach is drawn once and shared by both ends of the flight: with size 1 and the
        // largest reach of 0.8 a ball flies from 0.4 to 0.72 out. The square root favours the
        // outer part. The ball's own width w does not follow size.
        const float reach = 0.8f * std::sqrt(U()) * size;
        const float w = 0.15f + 1.05f * U();
        const float from[3] = {p[0] + 0.5f * reach * d[0], p[1] + 0.5f * reach * d[1],
                               p[2] + 0.5f * reach * d[2]};
        CBillboard* ball = NewBillboard("ball_02", 0.4, Start(from, 0.5f * w, 0, colour), kLayer);
        if (ball == nullptr) continue;
        SetChannel(
            ball->positionChannel, TweenVec3To, EaseLinear,
            {p[0] + 0.9f * reach * d[0], p[1] + 0.9f * reach * d[1], p[2] + 0.9f * reach * d[2]});
        SetChannel(ball->sizeChannel, TweenVec2To, EaseSqrt, {w, w});
        Envelope(*ball, 0.1f, 0.7f);
        ball->time = vessik::core::RandomRange(-0.2, 0);
    }
}

namespace efEffect {

CDarkMagic::CDarkMagic(const float* position_, std::uint8_t thunder_, std::int32_t holeCount_,
                       std::uint8_t heavy_, double duration_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      thunder(thunder_),
      holeCount(holeCount_),
      heavy(heavy_) {
    std::copy_n(position_, 3, position.begin());
    const float* p = position.data();
    const double d = duration;
    for (int i = 0; i < 4; ++i) {
        const bool even = i % 2 == 0;
        CBillboard* glow =
            Growing(even ? "ball_05" : "ball_03", p, d, even ? 0xb4643296 : 0xf0f0f0f0,
                    even ? 5 : 6, (even ? 0.4f : 0.5f) * size, EaseSqrt, 0.1f, 0.9f);
        // A glow waits 0.3 d and lives d, so it fades out between 1.2 d and 1.3 d and still shines
        // when the burst comes at d.
        if (glow != nullptr) glow->time = -0.3 * d;
    }
    // The motes set off one after another over the first 70 % of the
    // gathering and all reach the centre as it ends.
    for (int i = 0; i < 60; ++i) {
        float dir[3];
        Direction(dir);
        const float reach = (0.5f + 0.5f * U()) * size;
        const float half = (0.1f - 0.05f * U()) * size;
        const float from[3] = {p[0] + reach * dir[0], p[1] + reach * dir[1], p[2] + reach * dir[2]};
        const bool even = i % 2 == 0;
        CBillboard* mote =
            NewBillboard(even ? "ball_05" : "ball_03", d,
                         Start(from, half, 0, even ? 0xc8643296 : 0xf0f0f0f0), even ? 5 : 6);
        if (mote == nullptr) continue;
        SetChannel(mote->positionChannel, TweenVec3To, EaseLinear, {p[0], p[1], p[2]});
        Envelope(*mote, 0.2f, 0.9f);
        // Mote i waits its share of 0.7 d and then flies for d seconds: with d = 2, mote 30 sets
        // off at 0.7 s and arrives at 2.7 s.
        mote->time = -(0.7 * d / 60) * i;
    }
    PlaySoundEffect("ef075", 90, 0);
    PlaySoundEffect("ef109", 100, 0);
    if (heavy != 0) PlaySoundEffect("ef104", 100, 0);
}

bool CDarkMagic::Update(double dt) {
    // The time already includes dt, so this holds in the single step that passes the duration, and
    // the burst cannot repeat. The duration must be above 0: the time starts at 0, and no step
    // could cross a duration of 0, which would leave the effect waiting for good.
    if (!(time >= duration && time - dt < duration)) return true;
    const float* p = position.data();
    Growing("circle_11", p, 0.7, 0xa0643296, kLayer, 1.5f * size, EaseRoot4, 0, 0.7f);
    // The holes fill a disc facing the camera evenly.
    gpu::Vector3 axis;
    float angle = 0;
    // The rotation that carries the up axis onto the view direction also turns the flat circle
    // below to face the camera. The view is read once, at the burst, so the holes keep their
    // places if the camera moves later.
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, EffectCamera().viewDir);
    const gpu::Matrix turn = gpu::MatrixRotationAxis(axis, angle);
    for (std::int32_t i = 0; i < holeCount; ++i) {
        const float a = kTwoPi * U();
        const gpu::Vector3 v = gpu::Vec3TransformNormal({std::cos(a), 0, std::sin(a)}, turn);
        // The square root makes the holes equally dense from the centre to the rim.
        const float radius = std::sqrt(U()) * size;
        const float at[3] = {p[0] + radius * v.x, p[1] + radius * v.y, p[2] + radius * v.z};
        const float holeSize = (0.3f + 0.099999994f * U()) * size;
        new CBlackHole(at, holeSize, 1.0, -0.05 * i);
    }
    if (heavy != 0) SpawnBillboardPuff("circle_04", p, 0.4, 3 * size, 0xa0f0f0f0, 6);
    new CBlackHole(p, size, 2.0, 0);
    PlaySounds({"ef098", "ef153", "ef073"});
    if (thunder != 0) PlaySounds({"ef931", "ef077b"});
    if (heavy != 0) PlaySounds({"ef044", "ef082", "ef147"});
    return false;
}

CFatalHit::CFatalHit(const float* position_, float length_, std::uint32_t colour_, float phase_,
                     float thickness_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      length(length_),
      colour(colour_),
      phase(phase_),
      thickness(thickness_) {
    std::copy_n(position_, 3, position.begin());
}

bool CFatalHit::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, 0.04); n > 0; --n) {
        for (int j = 0; j < 2; ++j) {
            // The two slashes stand 90 degrees apart, on the diagonals before phase turns them: a
            // phase of -0.1 gives about 0.69 and 2.26 radians.
            const float angle = static_cast<float>(j) * kPi / 2 + kPi / 4 + phase;
            CBillboard* slash = NewBillboard(
                "ball_03", 0.2, Start(position.data(), 0, length * thickness / 20, angle, colour),
                kLayer);
            if (slash == nullptr) continue;
            // A slash starts with no length and its full thickness and ends the other way round.
            // With length 6 and thickness 1 it goes from 0 x 0.3 to 6 x 0.
            SetChannel(slash->sizeChannel, TweenVec2To, EaseLinear, {length, 0});
            Envelope(*slash, 0.1f, 0.7f);
        }
        // Counted after both slashes, so the third cross is complete. A slash that could not be
        // made does not hold up the count, and ticks left over in a long step are dropped.
        if (++strikeCount >= 3) return false;
    }
    return true;
}

}  // namespace efEffect

void SpawnDarkBurst(const float* p, float size) {
    SpawnHitSparks(p, 0xc8643296, 0.1f, 0.7f * size, 1.0, 0.1);
    // Both rings of a pair start together, 0.05 s after the last pair, and live 0.4 s, so the six
    // pairs overlap from 0.25 to 0.4 s.
    for (int i = 0; i < 6; ++i) {
        Puff("circle_11", p, 0.4, 1.54f * size, 0x50644bc8, 5, 0.05 * i);
        Puff("circle_02", p, 0.4, 1.54f * size, 0x80808080, 6, 0.05 * i);
    }
    for (int i = 0; i < 4; ++i) Puff("circle_04", p, 0.4, 1.82f * size, 0x50ffffff, 5, 0.08 * i);
    for (int i = 0; i < 3; ++i) Puff("circle_30", p, 0.3, 1.6f * size, 0x64c86496, 5, 0.05 * i);
    SpawnBurstBalls(p, 0xc8643296, size);
}

void SpawnFatalHit(const float* p, std::uint32_t colour, float size, std::uint32_t sparkColour) {
    const std::uint32_t alpha = colour >> 24;
    for (int i = 0; i < 2; ++i) {
        Puff("ball_03", p, 0.4, 1.6f * size, 0x78f0f0f0, 6, 0.05 * i);
        Puff("circle_11", p, 0.4, 1.6f * size, WithAlpha(colour, alpha / 2), 5, 0.05 * i);
    }
    for (int i = 0; i < 2; ++i) {
        // Dividing before multiplying rounds alpha down to a multiple of 5 first: 200 gives 160
        // here and 120 for the slashes, while 128 gives 100 and 75. An alpha below 5 makes both
        // invisible.
        CBillboard* star = Growing("hit1", p, 0.2, WithAlpha(colour, 4 * (alpha / 5)), kLayer,
                                   1.6f * size, EaseSqrt, 0, 0.7f);
        if (star != nullptr) star->time = -0.05 * i;
    }
    SpawnHitSparks(p, sparkColour, 0.1f, 1.2f * size, 1.0, 0);
    new efEffect::CFatalHit(p, 6 * size, WithAlpha(colour, 3 * (alpha / 5)), -0.1f, 1.0f);
    PlaySounds({"sb021", "sb023"});
}
