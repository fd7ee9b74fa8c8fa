/*
 * Builds spinning attacks in layers: spawn functions put screen rings and sounds around an effect
 * object, whose constructor creates the parts that run by themselves and whose Update emits sparks
 * and streaks. Emission goes by the interval ticks a frame has crossed, so the amount follows
 * elapsed time and not the frame rate. Both effects emit before they test for their end. They stop
 * 0.3 s before `duration`, while the full value still sets the cones' life and the pace at which
 * the streaks climb.
 */
#include "effect/hits/rotate_attack.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/rotate_hit.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "effect/toolkit/wave_models.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kEndEarly = 0.3;  // both effects stop this long before their duration
constexpr double kSparkInterval = 0.1;
constexpr double kStreakInterval = 0.025;
constexpr double kFountainInterval = 0.01;
constexpr float kFountainSpread = 0.62831855f;  // pi / 5

void PlaySounds(std::initializer_list<const char*> names, double delay = 0) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// Two screen rings, the second 0.08 s late, and a wide white one.
void ScreenRings(const float* position, float ringSize, std::uint32_t ringColour, float flashSize) {
    SpawnPrimitivePuff("circle_11", position, 0.4, ringSize, ringColour, nullptr);
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", position, 0.4, ringSize, ringColour, nullptr))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, flashSize, 0x64ffffff, nullptr);
}

}  // namespace

CEffectModel* SpawnSpinCone(const float* position, std::uint32_t colour, float radius, float height,
                            float spin, double life) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    param.scale = {radius, height, radius};
    param.topColour = param.bottomColour = colour;
    param.uvRect = {0, 0, 3, 1};
    auto* cone = new CEffectModel(life, param, kPartLayer);
    // A cone without a mesh is returned before it gets a texture or channels, so a non-null result
    // does not prove that the cone is finished.
    if (!cone->mesh.CreateCylinder(12, 1.0f, 0.1f)) return cone;
    GetEffectTexture(cone->texture, "effect09");
    cone->param.topColour = WithAlpha(cone->param.topColour, 0);
    // The target equals the starting scale, so the cone keeps its size while it turns and fades.
    SetChannel(cone->scaleChannel, TweenVec3To, EaseLinear, {radius, height, radius});
    SetChannel(cone->angleChannel, TweenFloatTo, EaseLinear, {spin});
    SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.9f});
    return cone;
}

namespace efEffect {

CRotateAttack::CRotateAttack(const float* position_, float size_, float hitSize,
                             std::uint32_t sparkColour_, std::uint32_t coneColour,
                             std::uint32_t hitColour, double duration_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      sparkColour(sparkColour_) {
    std::copy_n(position_, 3, position.begin());
    // Two full turns per second of the cones' life, in opposite senses.
    const auto spin = static_cast<float>(12.566370964 * duration);
    // For a duration of 1.3 s the angle is about 16.34 radians, or 2.6 turns. The sign alone makes
    // the cones turn against each other.
    SpawnSpinCone(position_, coneColour, size, 1.5f * size, spin, duration);
    SpawnSpinCone(position_, coneColour, size, 1.5f * size, -spin, duration);
    // Shortened by the same 0.3 s as the test in Update, so the hit's streaks end about when the
    // sparks here do: at 1.0 s for a duration of 1.3.
    new CRotateHit(position_, hitSize, hitColour, duration - kEndEarly);
}

bool CRotateAttack::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, kSparkInterval); n > 0; --n)
        SpawnHitSparks(position.data(), sparkColour, size / 50, 1.5f * size, 0.8, 0);
    return time < duration - kEndEarly;
}

// `colour` is declared before `blue` and so is initialised first. It has to be worked out from the
// parameter `blue_`, because the member has no value yet at that point; the body can use the
// member.
CRotateBlow::CRotateBlow(const float* position_, float size_, float ringSize_, std::uint8_t blue_,
                         double duration_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      ringSize(ringSize_),
      colour(blue_ != 0 ? 0xc83232c8 : 0xc8c83232),
      blue(blue_) {
    std::copy_n(position_, 3, position.begin());
    SpawnTurningRings(position.data(), ringSize, colour, 1.2f, 0x32);
    const float wave[3] = {position[0], position[1] + 0.1f, position[2]};
    const std::uint32_t inner = blue != 0 ? 0x644b4bdc : 0x64dc4b4b;
    const std::uint32_t outer = blue != 0 ? 0x64644b96 : 0x64964b64;
    SpawnWaveModel(wave, inner, 8 * size, outer, 0.3f, 0.5);
    if (CEffectModel* late = SpawnWaveModel(wave, inner, 8 * size, outer, 0.3f, 0.5))
        late->time = -0.05;
    const float smokeAt[3] = {position[0], position[1] + 0.8f * size, position[2]};
    auto* smoke = new CSmoke(smokeAt, 1.0f, 0, 4 * size, 0x50dcdcdc, nullptr, 0.012);
    // A positive start time, unlike the negative delays used elsewhere: the smoke begins 0.2 s
    // into its course.
    smoke->time = 0.2;
}

bool CRotateBlow::Update(double dt) {
    if (time != 0) {
        const std::int64_t ticks = EmissionTicks(time, dt, kStreakInterval);
        for (std::int64_t k = 0; k < ticks; ++k) {
            // Each tick is given its own moment, so the streaks of one long frame keep climbing
            // and do not share a single progress value. For a frame from 0.40 to 0.45 s and a
            // duration of 0.9, the first two ticks give 0.444 and 0.472. The clamp keeps a tick
            // outside the duration from leaving the climb.
            const double u =
                std::clamp((time - dt + kStreakInterval * double(k)) / duration, 0.0, 1.0);
            // `e` sets both the streak's end size and its height. With U() at 0.5 it is 1.25 times
            // `ringSize`, so at `u` = 0.4 the streak sits 1 + `ringSize` above the point.
            const float e = (0.8f + 0.90000004f * U()) * ringSize;
            const float at[3] = {position[0], position[1] + 1 + 2 * e * float(u), position[2]};
            const float angle = kTwoPi * U();
            // The alpha made from this runs from 100 to 149 and so fits the top byte; `v` = 73
            // gives 123. In the call below, the addition binds before the shift and the shift
            // before the or.
            const std::uint32_t v = vessik::core::random_u32();
            const double life = 0.35 + 0.15 * Unit();
            SpawnWindStreak(at, 1.0f, e, angle, (100 + v % 50) << 24 | 0xffffff, kUpAxis, life);
        }
    }
    // The start of the frame decides, so a frame that straddles the halfway mark still emits its
    // full count: with a duration of 0.9, one from 0.42 to 0.47 s does.
    if (time - dt < 0.5 * duration) {
        const std::uint32_t rgb = blue != 0 ? 0x4641c8 : 0xc84146;
        for (std::int64_t n = EmissionTicks(time, dt, kFountainInterval); n > 0; --n) {
            const float a = 1.6f * (1.6f + 0.9999999f * U());
            const float r = U();
            // Squaring favours small values, and `b` both shortens a spark and tilts it, so the
            // fountain is densest and longest near angle zero. `r` = 0.5 gives `b` = 0.25: the
            // length is cut by 10 percent and the tilt is pi / 20, or 9 degrees. At `b` = 1 it
            // would be 40 percent and pi / 5.
            const float b = r * r;
            const float length = (1 - 0.4f * b) * a * 0.7f * size;
            const float width = (0.002f + 0.018f * U()) * length;
            const std::uint32_t alpha = 160 + vessik::core::random_u32() % 80;
            const float angle = RawBit() ? -b * kFountainSpread : b * kFountainSpread;
            const double life = 0.3 + 0.05 * Unit();
            const float travel = 2.7f + 0.5f * U();
            SpawnSparkBall(position.data(), alpha << 24 | rgb, life, length, width, angle, travel);
        }
    }
    return time < duration - kEndEarly;
}

}  // namespace efEffect

void SpawnRotateAttack(const float* position, float size) {
    ScreenRings(position, 2 * size, 0x64c86432, 4 * size);
    // The cones' radius is a third of `size`, while the ring hit gets the full size.
    new efEffect::CRotateAttack(position, size / 3, size, 0xc8c83232, 0xc8c84132, 0xc8c83232, 1.3);
    PlaySounds({"ef060", "ef073", "ef704", "ef810"});
    PlaySounds({"ef810"}, 0.3);
}

// Runs the single attack complete and adds to it, so the screen rings appear once. "ef810" then
// sounds at 0, 0.3 and 0.6 s. The added cones have a radius of 0.7 `size` against a third in the
// first pair.
void SpawnRotateAttackDouble(const float* position, float size) {
    SpawnRotateAttack(position, size);
    new efEffect::CRotateAttack(position, 0.7f * size, 1.5f * size, 0xc8c83232, 0xc8c84132,
                                0xc8c83232, 1.3);
    PlaySounds({"ef810"}, 0.6);
    PlaySounds({"ef933"});
}

void SpawnRotateBlow(const float* position, float size) {
    ScreenRings(position, 3.75f * size, 0x646464c8, 7.5f * size);
    // The smaller scale drives waves, smoke and sparks, the full one the rings and streaks. With
    // 0.9 s the effect ends at about 0.6 s, so the streaks stop roughly two thirds of the way
    // through their climb.
    new efEffect::CRotateBlow(position, size / 3, size, /*blue=*/0, 0.9);
    PlaySounds({"ef909", "ef933", "ef044", "ef703", "ef061", "ef810"});
    PlaySounds({"ef810"}, 0.3);
}
