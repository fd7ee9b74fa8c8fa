#include "effect/ice_wind_stone/stone_thrust.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/hits/thrust_hit.h"
#include "effect/hits/thrust_spawners.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kStoneColour = 0xc8f08c46;

// The quarter turn that takes the up axis onto the facing (sin A, 0, cos A):
// a turn about k = (cos A, 0, -sin A), which for a right angle is
// v -> k x v + k (k . v).
std::array<float, 3> TurnUpOntoFacing(float angle, const std::array<float, 3>& v) {
    const float k[3] = {std::cos(angle), 0, -std::sin(angle)};
    const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    return {k[1] * v[2] - k[2] * v[1] + k[0] * dot, k[2] * v[0] - k[0] * v[2] + k[1] * dot,
            k[0] * v[1] - k[1] * v[0] + k[2] * dot};
}

// A stone fragment; null when the layer's manager refuses it.
CBillboard* NewFragment(const float* at, float half, float spin, double life) {
    return Register("stone_01", new CBillboard(life, Start(at, half, spin, kStoneColour), kLayer));
}

void FlyFragment(CBillboard& fragment, const float* to) {
    SetChannel(fragment.positionChannel, TweenVec3To, EaseSqrt, {to[0], to[1], to[2]});
    Envelope(fragment, 0.1f, 0.7f);
    fragment.zEnable = 0;
    fragment.time = -0.2 * RandomUnit();
}

}  // namespace

void SpawnStoneThrustHit(const float* p, float s, float angle) {
    const float f[3] = {std::sin(angle), 0, std::cos(angle)};
    // Forward fragments start on a circle about the thrust axis and fly on
    // along it.
    for (int i = 0; i < 12; ++i) {
        const float half = (0.05f - 0.03f * U()) * s;
        const double life = 0.4 + 0.09999999999999998 * RandomUnit();
        const float a = kTwoPi * U();
        const std::array<float, 3> v =
            TurnUpOntoFacing(angle, {0.6f * s * std::cos(a), 0, 0.6f * s * std::sin(a)});
        const float spin = kTwoPi * U();
        const float at[3] = {p[0] + v[0], p[1] + v[1], p[2] + v[2]};
        CBillboard* fragment = NewFragment(at, half, spin, life);
        if (fragment == nullptr) continue;
        const float k = 1.2f + 1.2f * U();
        const float to[3] = {at[0] + k * s * f[0], at[1] + k * s * f[1], at[2] + k * s * f[2]};
        FlyFragment(*fragment, to);
    }
    // Side fragments burst across the world z axis whatever the facing.
    for (int i = 0; i < 12; ++i) {
        const float half = (0.07f + 0.13f * U()) * s;
        const double life = 0.4 + 0.09999999999999998 * RandomUnit();
        const float spin = kTwoPi * U();
        CBillboard* fragment = NewFragment(p, half, spin, life);
        if (fragment == nullptr) continue;
        const float b = kTwoPi * U();
        const float k = 0.8f + 0.40000004f * U();
        const float to[3] = {p[0] + k * s * std::sin(b), p[1] + k * s * std::cos(b), p[2]};
        FlyFragment(*fragment, to);
    }
    SpawnPrimitivePuff("circle_11", p, 0.4, 2 * s, 0x64c86432, f);
    if (CBillboard* late = SpawnPrimitivePuff("circle_11", p, 0.4, 2 * s, 0x64c86432, f))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", p, 0.4, 4 * s, 0x64ffffff, f);
    SpawnSparkBallBurstEx(p, 0, s);
    new efEffect::CHitThrust2(p, f, /*blue=*/0, 0.5f * s);
    for (const char* sound :
         {"ef703", "ef095", "ef704", "ef933", "ef061", "ef806", "ef060", "ef073", "ef803"})
        PlaySoundEffect(sound, 100, 0);
}
