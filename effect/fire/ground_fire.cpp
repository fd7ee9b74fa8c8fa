/*
 * Emits the smoke and flame puffs of a lasting ground fire, and builds a wobbling bubble and a
 * bubble hit. CGroundFire turns elapsed time into puffs through EmissionTicks; once made, the
 * puffs run without it. WarmUp drives the same Update in small steps while warmUpAge tells each
 * new puff how old it should already be, and it must run before the fire is handed over. The row
 * functions do both and give the fire to their caller, whereas the bubble spawners are
 * fire-and-forget.
 */
#include "effect/fire/ground_fire.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/random_uniform_int.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using namespace particle_recipe;

constexpr double kPuffTick = 0.06;
constexpr double kStep = 1.0 / 60;

void SpawnGroundPuff(const float* position, std::uint32_t colour, float radius, float rise,
                     double life, double age, std::int32_t layer) {
    const float s = (0.6f + 0.3f * U()) * radius;
    const float turn = kTwoPi * U();
    const float a = kTwoPi * U();
    // The distance from the centre is drawn evenly, not the area, so puffs crowd towards the
    // middle of the patch.
    const float e = U() * radius;
    const float at[3] = {position[0] + std::cos(a) * e, position[1], position[2] + std::sin(a) * e};
    CBillboard* puff =
        Register("smoke_00", new CBillboard(life, Start(at, s, turn, colour), layer));
    if (puff == nullptr) return;
    const auto l = static_cast<float>(life);
    // Dividing by the life and by its square makes the total climb the same however long a puff
    // lives: with radius 2 and life 0.6 the speed is 3.33, which adds 2 over the whole life. The
    // life must therefore not be 0.
    SetChannel(puff->positionChannel, TweenVec3Ballistic, EaseLinear, {0, radius / l, 0},
               {0, (0.75f + 0.5f * U()) * rise / (l * l), 0});
    SetChannel(puff->sizeChannel, TweenVec2To, EaseLinear, {2.4f * s, 2.4f * s});
    Envelope(*puff, 0.2f, 0.6f);
    // A positive age makes the puff appear part-way along its path; outside the warm-up it is 0.
    puff->time = age;
}

}  // namespace

void SpawnGroundFlamePuff(const float* position, std::uint32_t colour, float radius, float rise,
                          double life, double age) {
    SpawnGroundPuff(position, colour, radius, rise, life, age, 5);
}

void SpawnGroundSmokePuff(const float* position, std::uint32_t colour, float radius, float rise,
                          double life, double age) {
    SpawnGroundPuff(position, colour, radius, rise, life, age, 2);
}

namespace efEffect {

CGroundFire::CGroundFire(const float* position_, float radius_, float rise_, std::uint32_t colour_,
                         bool flames_)
    : CEffect(/*layer=*/5, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/0),
      radius(radius_),
      rise(rise_),
      colour(colour_),
      flames(flames_ ? 1 : 0) {
    std::copy_n(position_, 3, position.begin());
}

void CGroundFire::SetParam2(std::uint32_t colour_) {
    // Below 0x1000000 the top byte is 0: 0x00ffffff stops the fire, 0x01000000 does not. No method
    // here clears the flag again.
    if (colour_ < 0x1000000u) stopped = 1;
}

void CGroundFire::SetParam3(std::uint32_t alpha) {
    if (alpha == 0) stopped = 1;
}

bool CGroundFire::Update(double dt) {
    // The puffs due are laid before the flag is tested, so the update that reports the stop can
    // still emit. One puff per 0.06 s keeps about 10 flame puffs (life 0.6) or 50 smoke puffs
    // (life 3.0) alive.
    for (std::int64_t n = EmissionTicks(time, dt, kPuffTick); n > 0; --n) {
        if (flames != 0)
            SpawnGroundFlamePuff(position.data(), colour, radius, rise, 0.6, warmUpAge);
        else
            SpawnGroundSmokePuff(position.data(), colour, radius, rise, 3.0, warmUpAge);
    }
    return stopped == 0;
}

void CGroundFire::WarmUp(int steps) {
    // These lives must match the ones Update passes to the puffs.
    const float life = flames != 0 ? 0.6f : 3.0f;
    for (int i = 0; i < steps; ++i) {
        time += kStep;
        // Step 0 makes puffs at the end of their life and later steps make younger ones. With
        // flames and 36 steps the age runs from 0.6 down to 0.6 - 35/60, about 0.017. Steps beyond
        // life x 60 would make the age negative, which delays the puff instead.
        warmUpAge = life - static_cast<float>(i) / 60;
        Update(kStep);
    }
    // Back to 0, so that puffs from normal updates start at the beginning of their life.
    warmUpAge = 0;
}

}  // namespace efEffect

// A life of 0 or less counts as over, like the other tweens.
bool TweenVec3ToWobble(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB) {
    const float u = life > 0 ? static_cast<float>(time / life) : 1.0f;
    const float c = curve(u);
    // The sine passes one and a half periods and is 0 again at u = 1, so the path still ends on
    // `argA`. The peaks grow: about 0.33 of `argB` at u = 1/6, 0.6 the other way at 1/2 and 0.87
    // at 5/6. The sway follows plain time, not the curve.
    const double sway = (0.2 + 0.8 * u) * std::sin(3 * kFloatPi * u);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(from[i] + (argA[i] - from[i]) * c + sway * argB[i]);
    return true;
}

void SpawnRisingBubble(const float* point, float size) {
    const float s = (0.4f + 0.2f * U()) * size;
    auto* bubble = new CBBSprite(1.8, Start(point, 0.2f * s, 0, 0xc8c86496), 5);
    // The cycle time equals the bubble's life, so change the two together.
    AnimateBubbleSheet(*bubble, /*cycleTime=*/1.8, EaseCube);
    if (Register("bubble_00", bubble) == nullptr) return;
    // The parity of a random integer picks the side; the sway below is then 0.6 to 1 x `size`
    // along x only.
    const bool even = vessik::core::random_uniform_int({0, 0x7fffffff}) % 2 == 0;
    const float side = even ? -size : size;
    SetChannel(bubble->positionChannel, TweenVec3ToWobble, EaseLinear,
               {point[0], point[1] + 4 * size, point[2]}, {(0.6f + 0.4f * U()) * side, 0, 0});
    SetChannel(bubble->sizeChannel, TweenVec2To, EaseLinear, {s, s});
}

namespace {

// Sends `particle` from `p` to 1.2 to 1.8 x `reach` away from a random
// direction, which it writes to `direction`.
void FlyAway(CBillboard& particle, const float* p, float reach, EaseFunction curve,
             float* direction) {
    // The factor is negative, so the particle flies against `direction`. With a reach of 2 it
    // travels 2.4 to 3.6.
    const float k = (-1.2f - 0.5999999f * U()) * reach;
    RandomDirection(direction);
    const float* u = direction;
    SetChannel(particle.positionChannel, TweenVec3To, curve,
               {p[0] + k * u[0], p[1] + k * u[1], p[2] + k * u[2]});
}

}  // namespace

void SpawnBubbleHit(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    for (const auto& [texture, grow] :
         {std::pair{"ball_02", 0.4f}, std::pair{"ball_02", 0.9f}, std::pair{"hit1", 1.2f}}) {
        CBillboard* flash = NewBillboard(texture, 0.2, Start(p, 0, 0, 0xdc3232c8), 5);
        // A flash that cannot be made is skipped, and the rest of the hit still appears.
        if (flash == nullptr) continue;
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {grow * s, grow * s});
        Envelope(*flash, 0, 0.7f);
    }
    for (int i = 0; i < 8; ++i) {
        const float spin = kTwoPi * U();
        // The width, about 0.105 to 0.158, ignores the scale, while the length grows from 0 to
        // about 0.75 to 1.12 x the scale. A larger hit thus has longer sparks, not thicker ones.
        const float w = (1.4f + 0.69999993f * U()) * 0.15f * 0.5f;
        const float length = (0.4f + 0.20000002f * U()) * 1.1f * s * 1.7f;
        auto* spark = Register(
            "ball_03", new CPrimitive(Start(p, w, 0, spin, 0x8c6464c8), 5, 0, kUpAxis, 0.21));
        if (spark == nullptr) continue;
        SetChannel(spark->sizeChannel, TweenVec2To, EaseLinear, {0.5f * w, length});
        float u[3];
        FlyAway(*spark, p, 1.1f * s, EaseLinear, u);
        Envelope(*spark, 0, 0.8f);
        spark->zEnable = 0;
        spark->time = -0.03 * Unit();
        // Must follow FlyAway, which fills `u`: the spark's axis is the line it travels along.
        std::copy_n(u, 3, spark->axis.begin());
        spark->lieAcrossAxis = 1;
        spark->faceEye = 1;
    }
    SpawnBillboardPuff("circle_11", p, 0.4, 1.5f * s, 0x646464c8, 5);
    if (CBillboard* late = SpawnBillboardPuff("circle_11", p, 0.4, 1.5f * s, 0x646464c8, 5))
        late->time = -0.05;
    for (int i = 0; i < 20; ++i) {
        // The first ten bubbles are full size and the other ten half size; neither depends on the
        // scale, only their reach does.
        const float q = i < 10 ? 1.0f : 0.5f;
        const float b = (1.4f + 0.69999993f * U()) * 0.4f * 0.5f * q;
        CBillboard* bubble = NewBillboard("Bubble_add", 0.49, Start(p, b, 0, 0xa0ffffff), 5);
        if (bubble == nullptr) continue;
        float u[3];
        FlyAway(*bubble, p, 1.4f * s, EaseSqrt, u);
        Envelope(*bubble, 0, 0.9f);
        bubble->time = -0.06999999999999999 * Unit();
    }
    PlaySoundEffect("sb002", 100, 0);
    PlaySoundEffect("sb005", 100, 0);
}

CEffect* GroundFlamesRow(const EffectRequest& r) {
    auto* fire =
        new efEffect::CGroundFire(r.position.data(), r.scale, 4 * r.scale, 0xa0c85032, true);
    // 36 steps of 1/60 s are 0.6 s, one flame puff's life, so the patch is fully alight when
    // handed over.
    fire->WarmUp(36);
    return fire;
}

CEffect* GroundSmokeRow(const EffectRequest& r) {
    auto* fire =
        new efEffect::CGroundFire(r.position.data(), r.scale, 12 * r.scale + 15, 0xa0a0a0a0, false);
    // Smoke puffs live 3 s, hence 180 steps. The rise keeps a fixed part: at scale 2 it is 39.
    fire->WarmUp(180);
    return fire;
}
