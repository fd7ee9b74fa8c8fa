/*
 * Runs a burst that travels along a direction for 0.35 s, and places such bursts singly, in a ring
 * or in a row. Each update turns the time it covers into a number of ticks per kind of part, and
 * the travelling kinds turn each tick into a progress from the base to the end of the travel,
 * which sets where the part appears and, for cones and streaks, how much it has shrunk. The parts
 * are separate objects that outlive the effect. The spawners delay a burst by setting its time
 * below zero right after construction, which also holds back its base waves and sounds.
 */
#include "effect/hits/skill_hit_column.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/effect_tube.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kBaseWaveTime = 0.01;
constexpr double kConeTick = 0.08;
// The streaks tick every 0.015 s but space their progress by 0.01 s, so a
// long frame's streaks bunch towards its start.
constexpr double kStreakTick = 0.015;
constexpr double kStreakSpacing = 0.01;
constexpr double kColumnTick = 0.08;
constexpr double kColumnsUntil = 0.3;
// Here the spacing is wider than the tick, so the balls of a long frame run ahead: two ticks in an
// update starting at 0 are placed for 0 and 0.08 s.
constexpr double kGlowTick = 0.045;
constexpr double kGlowSpacing = 0.08;

// Maps 0..255 to 0..1 and leaves the fourth component 0: (200, 50, 50) becomes about (0.78, 0.20,
// 0.20, 0).
constexpr std::array<float, 4> Bytes(int r, int g, int b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 0};
}
constexpr std::array<float, 4> kWhite = Bytes(255, 255, 255);

// Progress of the tick `k` of an update: ticks are spaced `spacing` apart
// from the update's start time and stop at the end of the travel.
float Progress(double time, double dt, std::int64_t k, double spacing) {
    // time - dt is where this update began. An update starting at 0.1 s gives tick 1 at a spacing
    // of 0.08 a progress of 0.18 / 0.35, about 0.51. The cap keeps progress at 1 or below, which
    // the callers' square roots of 1 - f rely on; beyond it they would yield NaN.
    const double at = std::min(CSkillHit10::kDuration, (time - dt) + double(k) * spacing);
    return static_cast<float>(at / CSkillHit10::kDuration);
}

// A ring quad lying across `axis`.
CPrimitive* NewRing(const char* texture, double life, const float* at, std::uint32_t colour,
                    const std::array<float, 3>& axis) {
    return Register(texture,
                    new CPrimitive(Start(at, 0, 0, colour), kPartLayer, 1, axis.data(), life));
}

}  // namespace

// The spawners below pass a tenth of their own size, so a column of size 10 arrives here as 1 and
// gets a reach of 12.
CSkillHit10::CSkillHit10(const float* position_, const float* direction_, float size_,
                         std::uint8_t loud_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      reach(12 * size_),
      size(size_),
      loud(loud_) {
    std::copy_n(position_, 3, position.begin());
    std::copy_n(direction_, 3, direction.begin());
}

bool CSkillHit10::Update(double dt) {
    // True in the single update that crosses 0.01 s, however long that update is, so the waves and
    // their sounds come once.
    if (time >= kBaseWaveTime && time - dt < kBaseWaveTime) SpawnBaseWaves();
    const std::int64_t cones = EmissionTicks(time, dt, kConeTick);
    // A failed cone ends the whole effect here, before the streaks, columns and glow balls of this
    // update.
    for (std::int64_t k = 0; k < cones; ++k)
        if (!SpawnTravellingCone(Progress(time, dt, k, kConeTick))) return false;
    const std::int64_t streaks = EmissionTicks(time, dt, kStreakTick);
    for (std::int64_t k = 0; k < streaks; ++k)
        SpawnWindStreak(Progress(time, dt, k, kStreakSpacing));
    // Tests the end of the update, so one that ends at 0.3 s or later starts no columns, even for
    // ticks that fell before it.
    if (time < kColumnsUntil) {
        for (std::int64_t n = EmissionTicks(time, dt, kColumnTick); n > 0; --n)
            if (!SpawnRisingColumn()) return false;
    }
    const std::int64_t glows = EmissionTicks(time, dt, kGlowTick);
    for (std::int64_t k = 0; k < glows; ++k) SpawnGlowBalls(Progress(time, dt, k, kGlowSpacing));
    // Checked after the emissions, so the update that passes the end still emits its ticks, with
    // progress capped at 1.
    return time < kDuration;
}

void CSkillHit10::SpawnBaseWaves() {
    for (int j = 0; j < 2; ++j) {
        SEffectModelParam param;
        // The offset is a fixed 0.8 units and does not grow with the size.
        for (int i = 0; i < 3; ++i) param.position[i] = position[i] + 0.8f * direction[i];
        param.scale = {0, -2, 0};
        param.topColour = param.bottomColour = 0x64c83232;
        param.uvRect = {0, 0, 4, 1};
        CEffectModel* cone =
            NewEffectTube(0.42, param, kPartLayer, 16, 1.4f, 0.1f, "effect06", direction);
        // Unlike a travelling cone, a missing base cone is skipped and the effect goes on; the
        // sounds below play either way.
        if (cone == nullptr) continue;
        // Opens from no width to the full reach while the height factor stays at -2.
        SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {reach, -2, reach});
        const float twist = U() * (kPi / 4);
        // The two cones turn opposite ways, each by its own random angle scaled by an eighth of a
        // turn.
        SetChannel(cone->angleChannel, TweenFloatTo, EaseLinear, {j == 0 ? twist : -twist});
        SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.4f});
        SetTubeRings(*cone, kWhite, Bytes(200, 50, 50), 0x64, 0x32);
    }
    if (loud != 0)
        for (const char* sound : {"se910", "se911", "ef060", "ef073", "ef704"})
            PlaySoundEffect(sound, 100, 0);
}

// Places a cone up to 0.9 of the reach along the direction and narrows it by sqrt(1 - f). With
// size 1 and reach 12, f = 0.75 puts it 8.1 units out, opens it to 6 instead of 12 and its ring to
// 3.6 instead of 7.2. A refused ring does not count as failure.
bool CSkillHit10::SpawnTravellingCone(float f) {
    const float a = kTwoPi * U();
    float at[3];
    for (int i = 0; i < 3; ++i) at[i] = position[i] + 0.9f * f * reach * direction[i];
    SEffectModelParam param;
    std::copy_n(at, 3, param.position.begin());
    param.scale = {0, -1, 0};
    param.angle = a;
    param.topColour = param.bottomColour = 0x641e91ff;
    param.uvRect = {0, 0, 6, 1};
    CEffectModel* cone =
        NewEffectTube(0.37, param, kPartLayer, 16, 1.0f, 0.4f, "effect06", direction);
    if (cone == nullptr) return false;
    const float shrink = std::sqrt(1 - f);
    const float w = shrink * reach;
    SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {w, -1, w});
    SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.35f}, {0.4f});
    SetTubeRings(*cone, kWhite, Bytes(30, 145, 255), 0x64, 0x96);

    float ringAt[3];
    // Sets the ring slightly behind the cone's position, by a distance that follows the size.
    for (int i = 0; i < 3; ++i) ringAt[i] = at[i] - 0.2f * size * direction[i];
    if (CPrimitive* ring = NewRing("circle_11", 0.37, ringAt, 0xc83232c8, direction)) {
        const float s = 7.2f * size * shrink;
        SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {s, s});
        Envelope(*ring, 0.35f, 0.4f);
    }
    return true;
}

void CSkillHit10::SpawnWindStreak(float f) {
    const float a = kTwoPi * U();
    // Streaks further along live shorter, down to nothing at f = 1; at f = 0.75 the life is
    // halved.
    const double life = (0.3 + 0.7 * RandomUnit()) * std::sqrt(1.0 - f);
    // Gives 100 to 149, which fits the top byte it is shifted into below.
    const std::uint32_t alpha = 100 + vessik::core::random_u32() % 50;
    float at[3];
    for (int i = 0; i < 3; ++i) at[i] = position[i] + 0.9f * f * reach * direction[i];
    CPrimitive* streak =
        Register("wind_00", new CPrimitive(Start(at, 0, 0, a, alpha << 24 | 0xc83232), kPartLayer,
                                           1, direction.data(), life));
    if (streak == nullptr) return;
    SetChannel(streak->sizeChannel, TweenVec2To, EaseSqrt, {0.75f * reach, 0.75f * reach});
    Envelope(*streak, 0.2f, 0.45f);
}

// Stays at the base instead of travelling. The tube starts flat and wide and ends tall with no
// width: a reach of 12 takes it from a width factor of 4.2 and height 0 to width 0 and height 24.
bool CSkillHit10::SpawnRisingColumn() {
    SEffectModelParam param;
    param.position = position;
    param.scale = {0.35f * reach, 0, 0.35f * reach};
    param.angle = kTwoPi * U();
    param.topColour = param.bottomColour = 0x3287cdeb;
    param.uvRect = {0, 0, 3, 0.8f};
    CEffectModel* column =
        NewEffectTube(0.29, param, kPartLayer, 16, 1.0f, 1.0f, "effect01", direction);
    if (column == nullptr) return false;
    SetChannel(column->scaleChannel, TweenVec3To, EaseSqrt, {0, 2 * reach, 0});
    // The colour tween serves here because a texture rectangle is also four floats.
    SetChannel(column->uvRectChannel, TweenColorTo, EaseSqrt, {0, 0, 1, 1});
    SetChannel(column->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.6f});
    SetTubeRings(*column, Bytes(200, 80, 50), Bytes(135, 205, 235), 0x32, 0x64);

    if (CPrimitive* ring = NewRing("Circle_11", 0.29, position.data(), 0x64c89664, direction)) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {0.4f * reach, 0.4f * reach});
        Envelope(*ring, 0.2f, 0.3f);
    }
    return true;
}

// Throws eight balls from one point of the travel. Their size follows the reach, but the throw
// distance stays in fixed units, so larger bursts get larger balls that overlap more.
void CSkillHit10::SpawnGlowBalls(float f) {
    float at[3];
    for (int i = 0; i < 3; ++i) at[i] = position[i] + 0.9f * f * reach * direction[i];
    for (int i = 0; i < 8; ++i) {
        const double life = 0.2 + 0.15 * RandomUnit();
        SpawnGlowBall(at, 0xffc86432, life, 0.5f * reach, 0.25f + 0.1f * U(), true);
    }
}

}  // namespace efEffect

// Sits outside efEffect, where the directive at the top of the file does not apply, so it needs
// its own. The alpha in `colour` is ignored: a random one of 128 to 254 replaces it.
CBillboard* SpawnGlowBall(const float* position, std::uint32_t colour, double life, float size,
                          float distance, bool depthTest) {
    using namespace particle_recipe;
    const std::uint32_t alpha = 128 + vessik::core::random_u32() % 127;
    const char* texture = RawBit() ? "ball_05" : "ball_03";
    CBillboard* ball = Register(
        texture, new CBillboard(life, Start(position, size, 0, WithAlpha(colour, alpha)), 5));
    if (ball == nullptr) return nullptr;
    // Hidden until its first update sets the envelope's alpha.
    ball->colour = WithAlpha(ball->colour, 0);
    const float e = kTwoPi * U();
    const float t = kTwoPi * U();
    // A vector of length 1, so the ball ends exactly `reach` away from its start.
    const float u[3] = {std::cos(t) * std::cos(e), std::sin(e), std::sin(t) * std::cos(e)};
    const float reach = (0.8f + 0.4f * U()) * distance;
    SetChannel(
        ball->positionChannel, TweenVec3To, EaseSqrt,
        {position[0] + reach * u[0], position[1] + reach * u[1], position[2] + reach * u[2]});
    Envelope(*ball, 0.4f, 0.65f);
    ball->zEnable = depthTest ? 1 : 0;
    return ball;
}

void SpawnSkillHitColumn(const float* position, float size, double delay) {
    for (int i = 0; i < 2; ++i)
        if (CBillboard* puff =
                SpawnPrimitivePuff("circle_04", position, 0.4, 2 * size, 0x64ffffff, nullptr))
            puff->time = -(0.08 * i + delay);
    constexpr float kUp[3] = {0, 1, 0};
    auto* column = new efEffect::CSkillHit10(position, kUp, 0.1f * size, 1);
    column->time = -delay;
}

void SpawnSkillHitColumnRing(const float* position, float size) {
    for (int i = 0; i < 6; ++i) {
        // The step is pi / 3, so six columns close the circle.
        const float a = float(i) * 1.0471976f;
        const float at[3] = {position[0] + size * std::cos(a), position[1],
                             position[2] + size * std::sin(a)};
        // Each call makes a loud column with its own puffs. For a size of 10 the outer columns get
        // a reach of 8.4 and the central one 12.
        SpawnSkillHitColumn(at, 0.7f * size, 0.3);
    }
    SpawnSkillHitColumn(position, size, 0);
    PlaySoundEffect("ef933", 100, 0);
    for (const char* sound : {"ef933", "ef073", "ef704"}) PlaySoundEffect(sound, 100, 0.3);
    for (int i = 0; i < 2; ++i)
        if (CBillboard* puff =
                SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x64c86432, nullptr))
            puff->time = -0.08 * i;
    SpawnPrimitivePuff("circle_04", position, 0.4, 4 * size, 0x64ffffff, nullptr);
}

void SpawnSkillHitColumnRow(const float* position, float size) {
    SpawnSkillHitColumn(position, size, 0);
    constexpr float kUp[3] = {0, 1, 0};
    constexpr float kFactors[3] = {0.8f, 0.7f, 0.6f};
    for (int k = 1; k <= 3; ++k) {
        for (const float side : {1.0f, -1.0f}) {
            const float at[3] = {position[0] + side * 5.0f * float(k), position[1], position[2]};
            // Built directly rather than through SpawnSkillHitColumn, so the side columns get no
            // puffs and can be silent. The 5-unit steps ignore the size, while the reach shrinks
            // outwards: for size 10 it is 9.6, 8.4 and 7.2 against 12 in the middle.
            auto* column =
                new efEffect::CSkillHit10(at, kUp, 0.1f * size * kFactors[k - 1], k == 1 ? 1 : 0);
            column->time = -0.15 * k;
        }
    }
    PlaySoundEffect("ef933", 100, 0);
}
