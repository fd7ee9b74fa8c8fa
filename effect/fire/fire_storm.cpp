/*
 * Runs two timed spells, a storm column and a directed power, plus the flame burst that the storm
 * scatters round itself. Each spell is an effect whose Update turns the time just passed into a
 * number of ticks and spawns that many particles, so the output follows the clock and not the
 * frame rate. Counters kept in the effect cap the output and, for the power, decide when it ends.
 * The power lays out its charging tubes in the constructor and leaves the impact to Update.
 * Spawned particles run on clocks of their own and are not tracked afterwards.
 */
#include "effect/fire/fire_storm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/sword_skills.h"
#include "effect/hits/thrust_hit.h"
#include "effect/hits/thrust_spawners.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kSpellLayer = 16;
constexpr std::int32_t kPartLayer = 5;
// Five steps every 0.02 s build the column at 250 steps a second. The end time in
// CFireStorm::Update is worked out from the same two constants, so the column and the effect's
// life change together.
constexpr double kColumnTick = 0.02;
constexpr std::uint32_t kStepsPerTick = 5;
constexpr double kBurstTick = 0.1;
constexpr std::uint32_t kBurstCount = 6;
constexpr double kEndAfterColumn = 0.4;

// The colours of one scheme of the fire storm.
struct StormScheme {
    std::uint32_t waveStart, waveEnd;
    std::uint32_t innerSwirl, middleSwirl, outerSwirl;
    std::uint32_t smoke;
    std::uint32_t tongue;
    // Carries no alpha: SpawnFlameBurst ORs a random alpha into the top byte, which must therefore
    // be zero here.
    std::uint32_t sparkRgb;
};
constexpr StormScheme kRedScheme{0xc8c86432, 0xc8c83232, 0x46c86432, 0x55c85032,
                                 0x64c83232, 0x64c85032, 0x64c86432, 0xc86432};
constexpr StormScheme kBlueScheme{0xc86464c8, 0xc83232c8, 0x466464c8, 0x555fbeff,
                                  0x643232c8, 0x645fbeff, 0x646464c8, 0x6464c8};

const StormScheme& SchemeOf(std::uint8_t blue) {
    return blue != 0 ? kBlueScheme : kRedScheme;
}

// The ticks of period `period` crossed by the update that ended at `time`.
// Signed, so that a start delay (time below 0) never wraps into a huge count.
std::int64_t TicksCrossed(double time, double dt, double period) {
    // Relies on `time` already including `dt`. A long update catches up: time 0.05, dt 0.04 and
    // period 0.02 give floor(2.5) - floor(0.5) = 2 ticks.
    return static_cast<std::int64_t>(std::floor(time / period)) -
           static_cast<std::int64_t>(std::floor((time - dt) / period));
}

float Angle() {
    return kTwoPi * U();
}

// A point on the ground ring of radius `rho` around `centre` at bearing `a`.
std::array<float, 3> OnRing(const std::array<float, 3>& centre, float rho, float a) {
    return {centre[0] + rho * std::cos(a), centre[1], centre[2] + rho * std::sin(a)};
}

// A tube of the god power: the cylinder band every tube shares, textured,
// fading in and out and laid along `axis` (a negative length lays it behind
// its point); null when the mesh cannot be made.
CEffectModel* NewPowerTube(double life, const float* at, float width, float length,
                           const float* axis) {
    SEffectModelParam param;
    std::copy_n(at, 3, param.position.begin());
    param.scale = {width, length, width};
    param.topColour = param.bottomColour = 0xffffffff;
    param.uvRect = {0, 0, 3, 1};
    auto* tube = new CEffectModel(life, param, kPartLayer);
    // The tube is not yet in the caller's hands, so a failed mesh has to be cleaned up here;
    // callers only need to test for null.
    if (!tube->mesh.CreateCylinder(32, 1.2f, 0.6f)) {
        delete tube;
        return nullptr;
    }
    GetEffectTexture(tube->texture, "effect06");
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.7f});
    // The top edge is made fully transparent and the bottom partly so, which makes the tube fade
    // out along its length.
    tube->param.topColour = WithAlpha(tube->param.topColour, 0);
    tube->param.bottomColour = WithAlpha(tube->param.bottomColour, 150);
    std::copy_n(axis, 3, tube->axis.begin());
    tube->lieAcrossAxis = 1;
    return tube;
}

}  // namespace

namespace efEffect {

// Balls take these in order and start again after the twelfth; the modulus in CGodPower::Update
// must match the length of this table.
const std::array<std::uint32_t, 12> kGodPowerBallColours = {
    0x64ffffff, 0x6464fa14, 0x6432c832, 0x646464c8, 0x643232c8, 0x64643296,
    0x64969632, 0x64c86432, 0x64c85032, 0x64c83232, 0x64c86496, 0x64ffffff};

// The number of column steps is three per unit of height, cut to a whole number: size 1 gives
// radius 6, height 12 and 36 steps. A negative height is held at 0 before the unsigned cast.
// `stepsTotal` reads `height`, so `height` must stay declared before it in the class.
CFireStorm::CFireStorm(const float* position_, float size_, std::uint8_t blue_)
    : CEffect(kSpellLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      radius(6 * size_),
      height(12 * size_),
      stepsTotal(static_cast<std::uint32_t>(std::max(0.0f, std::trunc(height * 3)))),
      blue(blue_) {
    std::copy_n(position_, 3, position.begin());
}

bool CFireStorm::Update(double dt) {
    const StormScheme& scheme = SchemeOf(blue);
    const float s = size, r = radius, h = height;
    // Opening waves and sounds happen once, on the first update; the waves are staggered by 0.1 s.
    if (started == 0) {
        started = 1;
        for (int i = 0; i < 3; ++i) {
            CEffectModel* wave = SpawnWaveModel(position.data(), scheme.waveStart, 15 * s,
                                                scheme.waveEnd, /*repeat=*/1.0f, /*life=*/0.4);
            if (wave != nullptr) wave->time = -0.1 * i;
        }
        for (const char* sound : {"ef077", "ef933", "ef803", "ef063", "ef064", "ef072"})
            PlaySoundEffect(sound, 100, 0);
    }

    const std::int64_t columnTicks = TicksCrossed(time, dt, kColumnTick);
    // The check against `stepsTotal` caps the column and also guards the division below: with no
    // steps to make, the body is never entered.
    for (std::int64_t k = 0; k < kStepsPerTick * columnTicks && stepsMade != stepsTotal; ++k) {
        const float f = static_cast<float>(stepsMade) / static_cast<float>(stepsTotal);
        const float w = 0.5f * r * (0.9f + 0.20000005f * U());
        const float q[3] = {position[0], position[1] + f * h, position[2]};
        // Two full turns over the column's height. With 36 steps, step 18 has f = 0.5 and stands
        // one turn round, halfway up.
        const float phi = 12.566371f * f;
        const double g = 0.7 + 0.19999999f * U();
        // The three swirls share place, width and angle; they differ in colour and in the last
        // argument, about a third, two thirds and the whole of `g`.
        SpawnTornadoSwirl(q, scheme.innerSwirl, w, 2 * w, r / 20, phi, kPartLayer, 0.33 * g);
        SpawnTornadoSwirl(q, scheme.middleSwirl, w, 2 * w, r / 20, phi, kPartLayer, 0.66 * g);
        SpawnTornadoSwirl(q, scheme.outerSwirl, w, 2 * w, r / 20, phi, kPartLayer, g);
        ++stepsMade;
    }

    // Smoke has no cap of its own: it keeps coming after the column is complete, until the effect
    // ends. The puffs rise from between 0.2 and 0.5 of the radius, inside the column.
    for (std::int64_t k = 0; k < 3 * columnTicks; ++k) {
        const float m = (0.4f + 0.099999994f * U()) * r;
        const float a = Angle();
        const float rho = 0.5f * m + U() * 0.5f * m;
        SpawnRisingSmokePuff(OnRing(position, rho, a).data(), scheme.smoke, 0.4, m / 3, h, 4.0f);
    }

    const std::int64_t burstTicks = TicksCrossed(time, dt, kBurstTick);
    // Bursts stand outside the column, at 1 to 1.4 times its radius, one every 0.1 s up to the
    // cap.
    for (std::int64_t k = 0; k < burstTicks && burstsMade < kBurstCount; ++k) {
        const float d = 2 * r;
        const float u = (0.2f + 0.2f * U()) * d;
        const float v = (0.4f + 0.4f * U()) * d;
        const float a = Angle();
        const float rho = r + U() * 0.4f * r;
        SpawnFlameBurst(OnRing(position, rho, a).data(), blue, u, v, 1.0);
        ++burstsMade;
    }

    // The time the column takes to build plus 0.4 s: 36 steps give 0.144 + 0.4 = 0.544 s.
    return time < static_cast<double>(stepsTotal) * kColumnTick / kStepsPerTick + kEndAfterColumn;
}

// Charging tubes start 0.15 s apart and live 0.3 s, so neighbours overlap. With a count of 4 they
// start at 0, 0.15, 0.3 and 0.45 s, and the impact falls at 0.6 s. Their delays are fixed here on
// their own clocks; changing this effect's time later would not move them.
CGodPower::CGodPower(const float* position_, const float* direction_, std::int32_t count,
                     float size_)
    : CEffect(kSpellLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(count * 0.15),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    const gpu::Vector3 d = gpu::Vec3Normalize({direction_[0], direction_[1], direction_[2]});
    direction = {d.x, d.y, d.z};
    const float s = size;
    for (std::int32_t i = 0; i < count; ++i) {
        CEffectModel* tube = NewPowerTube(0.3, position.data(), 3.6f * s, -2.0f, direction.data());
        if (tube == nullptr) continue;
        SetChannel(tube->positionChannel, TweenVec3To, EaseSqrt,
                   {position[0] + 0.6f * s * direction[0], position[1] + 0.6f * s * direction[1],
                    position[2] + 0.6f * s * direction[2]});
        // The tube narrows to a sixth of its width while it stretches; the lengths do not scale
        // with `size`.
        SetChannel(tube->scaleChannel, TweenVec3To, EaseSqrt, {0.6f * s, -8.0f, 0.6f * s});
        tube->time = -0.15 * i;
        PlaySoundEffect("ef109", 100, 0.15 * i);
        PlaySoundEffect("ef70z", 100, 0.15 * i);
    }
}

bool CGodPower::Update(double dt) {
    if (time < duration) return true;
    const float s = size;
    // True only on the update that carries the time across `duration`, so the impact happens once.
    if (time - dt < duration) {
        SpawnSparkBallBurstEx(position.data(), /*colour=*/0, s);
        new CHitThrust2(position.data(), direction.data(), /*blue=*/1, 0.5f * s);
        for (const char* sound : {"ef044", "ef048", "ef082", "ef703", "ef931", "ef933"})
            PlaySoundEffect(sound, 100, 0);
    }

    const std::int64_t ballTicks = TicksCrossed(time, dt, 0.02);
    for (std::int64_t k = 0; k < ballTicks && ballsMade < kBallCount; ++k) {
        const std::uint32_t colour = kGodPowerBallColours[static_cast<std::size_t>(ballsMade % 12)];
        // Counted before Register can return null, so a failed ball still uses its turn and the
        // effect can reach its end.
        ++ballsMade;
        CBillboard* ball = Register(
            "ball_02", new CBillboard(0.4, Start(position.data(), s, 0, colour), kPartLayer));
        if (ball == nullptr) continue;
        SetChannel(ball->positionChannel, TweenVec3To, EaseLinear,
                   {position[0] + 5 * s * direction[0], position[1] + 5 * s * direction[1],
                    position[2] + 5 * s * direction[2]});
        Envelope(*ball, 0.1f, 0.7f);
        ball->zEnable = 0;
    }

    const std::int64_t ringTicks = TicksCrossed(time, dt, 0.1);
    for (std::int64_t k = 0; k < ringTicks && ringsMade < kRingCount; ++k) {
        ++ringsMade;  // a tube whose mesh failed counts as made
        std::array<float, 3> from = position;
        // Rings start a little ahead and draw back to the position. A direction pointing exactly
        // straight up gets no offset, so those rings stay in place.
        if (direction[1] != 1.0f)
            for (int c = 0; c < 3; ++c) from[c] += 0.8f * s * direction[c];
        CEffectModel* tube = NewPowerTube(0.4, from.data(), 0.8f * s, -8.0f, direction.data());
        if (tube == nullptr) continue;
        SetChannel(tube->positionChannel, TweenVec3To, EaseSquare,
                   {position[0], position[1], position[2]});
        // The reverse of the charging tubes: these widen sixfold while they shorten.
        SetChannel(tube->scaleChannel, TweenVec3To, EaseSquare, {4.8f * s, -2.0f, 4.8f * s});
    }
    // Balls and rings run at different rates, so the effect lives until the slower of the two has
    // reached its count.
    return ballsMade < kBallCount || ringsMade < kRingCount;
}

CFireStorm* SpawnFireStorm(const EffectRequest& request) {
    // A request scale of 7 gives size 1, a storm of radius 6 and height 12.
    return new CFireStorm(request.position.data(), request.scale / 7, /*blue=*/0);
}

}  // namespace efEffect

// The tongue starts flat and twice `width` wide, then narrows to nothing as it shoots up to
// `height`. `life` applies to the tongue alone; the sparks draw their own, 0.8 to 1.2 s.
void SpawnFlameBurst(const float* position, std::uint8_t blue, float width, float height,
                     double life) {
    const StormScheme& scheme = SchemeOf(blue);
    SBillboardParam param = Start(position, 2 * width, 0, 0, scheme.tongue);
    param.anchor = {0, 1};
    if (CBillboard* tongue = Register("ball_05", new CBillboard(life, param, kPartLayer))) {
        SetChannel(tongue->sizeChannel, TweenVec2To, EaseRoot4, {0, height});
        Envelope(*tongue, 0, 0.7f);
    }

    // Launch speeds are scaled against a burst of height 18, where k is 1.
    const float k = height / 18;
    for (int i = 0; i < 8; ++i) {
        const float z = (0.1f + 0.4f * U()) * width;
        // From 140 to 254, so it fits the top byte once shifted by 24.
        const std::uint32_t alpha = 140 + vessik::core::random_u32() % 115;
        const double sparkLife = 0.8 + 0.3999999999999999 * RandomUnit();
        CBillboard* spark =
            Register("ball_02",
                     new CBillboard(sparkLife, Start(position, z, 0, alpha << 24 | scheme.sparkRgb),
                                    kPartLayer));
        if (spark == nullptr) continue;
        float d[3];
        const float a = Angle();
        const float b = Angle();
        DirectionFromAngles(a, b, d);
        const float q = 5 - 4 * U();
        const float p = (1 + U()) * k;
        const float up = (20 + 20 * U()) * k;
        // The upward launch, 20 to 40 times k, far outweighs the sideways part. The downward pull
        // of 30 does not scale, so taller bursts throw their sparks higher.
        SetChannel(spark->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {q * d[0] * p, up + q * d[1], q * d[2] * p}, {0, -30, 0});
        Envelope(*spark, 0, 0.7f);
    }
}
