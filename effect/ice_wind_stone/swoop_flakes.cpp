/*
 * Spawns flakes, streaks and wind rings that run on tweens after the call returns. Each particle
 * picks its random start and end, is registered, and then has its channels filled in; a refused
 * one is skipped. Start delays are stored as negative clocks, so whole layers are issued in one
 * call and still appear in turn. The request rows at the end combine these spawners with a pillar
 * or a vortex and return null.
 */
#include "effect/ice_wind_stone/swoop_flakes.h"

#include <cmath>

#include "core/random_uniform_int.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/upper_pillar.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "platform/gpu/math.h"

using namespace particle_recipe;

namespace {

constexpr std::uint32_t kGreen = 0xc864fa14;

std::array<float, 3> Raised(const float* position, float by) {
    return {position[0], position[1] + by, position[2]};
}

// A point `reach` out from `centre` towards angle a, `rise` above it.
std::array<float, 3> Around(const float* centre, float a, float reach, float rise) {
    return {centre[0] + std::cos(a) * reach, centre[1] + rise, centre[2] + std::sin(a) * reach};
}

// Start, control point and end share the angle a, so a flake stays in one upright plane through
// the centre and swings outwards in it. Only the distances and heights differ between the three
// points.
void SwoopFlake(const float* p, float flakeSize, float radius, float height, float lifeFactor,
                double delay) {
    const double life = (0.8 + 0.4 * Unit()) * lifeFactor;
    const float z = (0.8f + 0.4f * U()) * flakeSize;
    const float b = kTwoPi * U();
    // The cell picks the column: cell 2 gives u from 0.5 to 0.75.
    const auto cell = static_cast<float>(vessik::core::random_uniform_int({0, 2147483647}) % 4);
    const float a = kTwoPi * U();
    const float r1 = (0.9f + 0.2f * U()) * radius / 2;
    const std::array<float, 3> from = Around(p, a, r1, (1.4f + 0.2f * U()) * height);
    SBillboardParam param = Start(from.data(), z, b, 0xffffffff);
    // One of the four cells of the second row of a four-by-four sheet.
    param.uvRect = {0.25f * cell, 0.25f, 0.25f * cell + 0.25f, 0.5f};
    auto* flake = Register("kyper0", new CBillboard(life, param, /*layer=*/2));
    if (flake == nullptr) return;
    // The control point lies at the height of the centre, but the curve only bends towards it.
    // With heights 1.5, 0 and 0.5 the lowest point is 0.375, at c = 0.75.
    const std::array<float, 3> through = Around(p, a, (0.8f + 0.4f * U()) * radius, 0);
    const float r3 = (1.3f + 0.4f * U()) * radius;
    const std::array<float, 3> to = Around(p, a, r3, (0.4f + 0.2f * U()) * height);
    SetChannel(flake->positionChannel, TweenVec3Bezier, EaseLinear,
               {through[0], through[1], through[2]}, {to[0], to[1], to[2]});
    // Turns by up to 60 degrees either way.
    SetChannel(flake->angleChannel, TweenFloatTo, EaseLinear, {b + (2 * U() - 1) * kPi / 3});
    Envelope(*flake, 0.2f, 0.8f);
    // The clock starts between -0.6 - delay and -delay, so a delay of 0.3 spreads the flakes from
    // 0.3 to 0.9 s.
    flake->time = 0.6 * Unit() - 0.6 - delay;
}

void RisingStreak(const float* p, float streakSize, float radius, double delay) {
    const float w = (0.7f + 0.7f * U()) * streakSize;
    const float f = 0.9f + 0.1f * U();
    const float theta = kTwoPi * U();
    const float r1 = f * radius;
    const std::array<float, 3> from = Around(p, theta, r1, 0);
    auto* streak =
        Register("ball_03", new CPrimitive(Start(from.data(), 0.3f * w, 4 * w, 0, 0x7864fa14),
                                           /*layer=*/5, /*lieAcrossAxis=*/0, kUpAxis, 0.5));
    if (streak == nullptr) return;
    // The end keeps the angle theta and lies a quarter farther out: with radius 2 and f = 1 the
    // streak goes from 2 to 2.5 out while rising 6.4 to 8.
    const std::array<float, 3> to = Around(p, theta, 1.25f * r1, (3.2f + 0.8f * U()) * radius);
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    // Laid along its flight.
    const gpu::Vector3 along =
        gpu::Vec3Normalize({to[0] - from[0], to[1] - from[1], to[2] - from[2]});
    // The flight is known only now, so the up axis given at construction is replaced here. With a
    // positive radius the rise is at least 3.2 radius, so the direction that was normalised has a
    // length.
    streak->axis = {along.x, along.y, along.z};
    streak->lieAcrossAxis = 1;
    streak->faceEye = 1;
    Envelope(*streak, 0.2f, 0.8f);
    streak->time = 0.6 * Unit() - 0.6 - delay;
}

void WindRing(const float* at, float w, double delay) {
    auto* ring =
        Register("wind_00", new CPrimitive(Start(at, w, kTwoPi * U(), 0x3cffffff),
                                           /*layer=*/5, /*lieAcrossAxis=*/1, kUpAxis, 0.5));
    if (ring == nullptr) return;
    SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {4 * w, 4 * w});
    const float rate = 0.5f + 0.5f * U();
    // The bit chooses the direction and the rate the amount, 0.5 to 1 radian over the life.
    SetChannel(ring->angleChannel, TweenFloatBy, EaseLinear, {RawBit() ? rate : -rate});
    SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.6f});
    ring->zEnable = 1;
    ring->time = -delay;
}

}  // namespace

bool TweenVec3Bezier(float* out, const float* from, double time, double life, EaseFunction curve,
                     const float* argA, const float* argB) {
    const float c = curve(TweenProgress(time, life));
    for (int i = 0; i < 3; ++i) {
        // Both arguments are absolute points, although the sum works with differences. At c = 1
        // the terms collapse to argB. For start 0, control 1 and end 0, c = 0.5 gives 1 - 0.5 =
        // 0.5.
        const float toControl = argA[i] - from[i];
        out[i] = from[i] + 2 * toControl * c + ((argB[i] - argA[i]) - toControl) * c * c;
    }
    return true;
}

void SpawnSwoopFlakes(const float* position, float flakeSize, float radius, float height,
                      float lifeFactor, double delay) {
    for (int i = 0; i < 30; ++i) SwoopFlake(position, flakeSize, radius, height, lifeFactor, delay);
}

void SpawnGreenRisingStreaks(const float* position, float streakSize, float radius, double delay) {
    for (int i = 0; i < 30; ++i) RisingStreak(position, streakSize, radius, delay);
}

void SpawnFlakeWhirl(const float* position, float scale) {
    const float s = scale;
    for (int i = 0; i < 3; ++i) {
        const float layer = s + 0.1f * float(i);
        // The raised point is a temporary that lives until the end of this statement, which is
        // enough because the spawner uses it during the call. With scale 1 the layers have radii
        // 1.3, 1.43 and 1.56, start from 0, 0.4 and 0.8 up, and follow each other by 0.3 s.
        SpawnSwoopFlakes(Raised(position, 0.4f * s * float(i)).data(), 0.6f, 1.3f * layer, layer,
                         0.6f, 0.3 * i);
    }
    const float h = 1.1f * s + 3.3f;
    for (int j = 0; j < 20; ++j) {
        const float v = float(j) / 20;
        const float w = (0.6f + 0.3f * U()) * s;
        // Height and delay both follow v, so the rings seem to climb the column in about a second,
        // and the second pass repeats the climb 0.3 s later. For scale 1, j = 10 puts a ring 2.2
        // up at 0.5 s and another at 0.8 s.
        for (int k = 0; k < 2; ++k) WindRing(Raised(position, v * h).data(), w, v + 0.3 * k);
    }
    SpawnWindVortex(position, s, h, 0.2);
    for (const char* sound : {"ef073", "ef810", "ef098", "ef703"}) PlaySoundEffect(sound, 100, 0.2);
}

namespace effect_rows {

CEffect* SwoopFlakesRow(const EffectRequest& r) {
    const float s = r.scale;
    SpawnSwoopFlakes(r.position.data(), 0.6f, s, s, 1.0f, 0);
    new efEffect::CUpper(r.position.data(), 0.8f * s, kGreen, 1.0f, /*playSounds=*/false,
                         /*particleLayer=*/5);
    // The pillar was told to stay silent, so the row plays its own two sounds.
    PlaySoundEffect("ef064", 100, 0);
    PlaySoundEffect("ef109", 100, 0);
    return nullptr;
}

CEffect* SwoopFlakeLayersRow(const EffectRequest& r) {
    const float s = r.scale;
    for (int i = 0; i < 3; ++i) {
        const float layer = s + 0.1f * float(i);
        SpawnSwoopFlakes(Raised(r.position.data(), 0.4f * s * float(i)).data(), 0.6f, layer, layer,
                         1.0f, 0.3 * i);
    }
    SpawnGreenRisingStreaks(r.position.data(), 0.4f, s, 0);
    // Here the pillar brings the sounds, so the row adds none.
    new efEffect::CUpper(r.position.data(), s, kGreen, 1.0f, /*playSounds=*/true,
                         /*particleLayer=*/5);
    return nullptr;
}

CEffect* FlakeWhirlRow(const EffectRequest& r) {
    SpawnFlakeWhirl(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
