/*
 * Makes turning rings with wind streaks, and cones that thrust along a direction. The ring hit
 * places its rings once, in its constructor, and then adds streaks from Update until its duration
 * is over; the rings have a fixed life of 0.6 s and can outlast it. The cone functions describe a
 * course as start and end values and pass it to one builder, which hands the motion to the model's
 * channels. The ring and streak spawners also serve effects other than the ring hit.
 */
#include "effect/hits/rotate_hit.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kStreakInterval = 0.025;
constexpr float kRingSpinRate = 0.9424778f;  // 0.3 pi radians a second
constexpr std::uint32_t kConeColour = 0xffff6446;
// The cones run from a warm white at the wide end to red at the tip.
constexpr float kConeWide[4] = {1.0f, 0.9019608f, 0.7058824f, 0};
// The bytes 200, 50 and 50 as fractions of 255; the wide end is 255, 230 and 180.
constexpr float kConeTip[4] = {0.7843138f, 0.19607845f, 0.19607845f, 0};

void PlaySounds(std::initializer_list<const char*> names, double delay = 0) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

std::array<float, 3> Offset(const float* position, const gpu::Vector3& d, float k) {
    return {position[0] + d.x * k, position[1] + d.y * k, position[2] + d.z * k};
}

// One thrust cone: wide end at the model's position (the negative height
// puts it behind), narrowing as its tip shoots along the unit axis.
struct ConeCourse {
    // The callers fill this struct by position, so the order of its fields cannot change without
    // changing them too.
    std::array<float, 3> from, to;
    std::array<float, 3> scaleFrom, scaleTo;
    double life;
    gpu::Vector3 axis;
    // The starting clock value; a negative one delays the cone.
    double time;
};

void SpawnCone(const ConeCourse& c) {
    SEffectModelParam param;
    param.position = c.from;
    param.scale = c.scaleFrom;
    param.topColour = param.bottomColour = kConeColour;
    param.uvRect = {0, 0, 3, 1};
    auto* cone = new CEffectModel(c.life, param, kPartLayer);
    // Unlike SpawnSpinCone, which returns a model without a mesh, this deletes it, so a failed
    // cone leaves nothing behind.
    if (!cone->mesh.CreateCylinder(32, 1.2f, 0)) {
        delete cone;
        return;
    }
    GetEffectTexture(cone->texture, "effect06");
    SetChannel(cone->positionChannel, TweenVec3To, EaseSqrt, {c.to[0], c.to[1], c.to[2]});
    SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt,
               {c.scaleTo[0], c.scaleTo[1], c.scaleTo[2]});
    SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.7f});
    cone->mesh.SetColourGradient(kConeWide, kConeTip, EaseLinear);
    // Replaces the full alpha of `kConeColour` with 0 at one end and 150 at the other, so the cone
    // fades along its length.
    cone->param.topColour = WithAlpha(cone->param.topColour, 0);
    cone->param.bottomColour = WithAlpha(cone->param.bottomColour, 150);
    cone->axis = {c.axis.x, c.axis.y, c.axis.z};
    cone->lieAcrossAxis = 1;
    cone->time = c.time;
}

// The unit vector of `v`, or nothing when it has no length or is not finite.
bool UnitOf(const float* v, gpu::Vector3& out) {
    // Three floats are read, so the caller must rule out null first. `out` is written only on
    // success, and a component that is NaN or infinite fails the length test before the vector is
    // normalised.
    const gpu::Vector3 raw{v[0], v[1], v[2]};
    const float length = gpu::Vec3Length(raw);
    if (!std::isfinite(length) || length == 0) return false;
    out = gpu::Vec3Normalize(raw);
    return true;
}

}  // namespace

namespace efEffect {

CRotateHit::CRotateHit(const float* position_, float size_, std::uint32_t colour_, double duration_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      colour(colour_),
      duration(duration_) {
    std::copy_n(position_, 3, position.begin());
    // These run on their own clock: with a hit of 0.3 s the streaks stop at half the rings' life.
    SpawnTurningRings(position.data(), size, colour, 1.4f, 50);
}

bool CRotateHit::Update(double dt) {
    const std::int64_t ticks = EmissionTicks(time, dt, kStreakInterval);
    // The streaks start at one fixed height, 1 above the hit point, unlike the climbing ones of
    // CRotateBlow.
    const float above[3] = {position[0], position[1] + 1, position[2]};
    for (std::int64_t i = 0; i < ticks; ++i) {
        // The random values are drawn in separate statements, which fixes their order; written as
        // arguments of one call, C++ would leave that order open.
        const std::uint32_t v = vessik::core::random_u32();
        const double life = Unit() * 0.15000000000000002 + 0.35;
        const float endSize = (U() * 0.90000004f + 0.8f) * size;
        const float angle = U() * kTwoPi;
        SpawnWindStreak(above, 1.0f, endSize, angle, (100 + v % 50) << 24 | 0xffffff, kUpAxis,
                        life);
    }
    return time < duration;
}

}  // namespace efEffect

void SpawnTurningRings(const float* position, float size, std::uint32_t colour, float reach,
                       std::uint8_t bottomAlpha) {
    // Builds the same ring twice with opposite turns. If a mesh fails, that ring is dropped and
    // the loop still tries the other.
    for (const float spin : {kRingSpinRate, -kRingSpinRate}) {
        SEffectModelParam param;
        std::copy_n(position, 3, param.position.begin());
        // The width starts at 0 and grows to `reach` times `size`, while the height stays as it
        // is: size 9 and reach 1.4 give 12.6 and 1.35.
        param.scale = {0, 0.15f * size, 0};
        param.topColour = param.bottomColour = colour;
        param.uvRect = {0, 0.01f, 6, 1};
        auto* ring = new CEffectModel(0.6, param, kPartLayer);
        if (!ring->mesh.CreateCylinder(32, 1.2f, 0.65f)) {
            delete ring;
            continue;
        }
        GetEffectTexture(ring->texture, "effect01");
        SetChannel(ring->scaleChannel, TweenVec3To, EaseLinear,
                   {reach * size, 0.15f * size, reach * size});
        SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0}, {0.35f});
        SetChannel(ring->angleChannel, TweenFloatBy, EaseLinear, {spin});
        // The alpha passed in with `colour` is overwritten at both ends, 255 at the top and
        // `bottomAlpha` below.
        ring->param.topColour = WithAlpha(ring->param.topColour, 255);
        ring->param.bottomColour = WithAlpha(ring->param.bottomColour, bottomAlpha);
    }
}

CPrimitive* SpawnWindStreak(const float* position, float startSize, float endSize, float angle,
                            std::uint32_t colour, const float* direction, double life) {
    // A direction of no length would leave the streak without a plane to
    // turn onto: it counts as none.
    gpu::Vector3 unused;
    // The null test has to come first because UnitOf reads the vector. Its yes or no is what
    // counts: a good direction is passed on as the caller gave it, not normalised, and otherwise
    // `kUpAxis` stands in with the flag at 0.
    const bool directed = direction != nullptr && UnitOf(direction, unused);
    auto* streak =
        Register("wind_00", new CPrimitive(Start(position, startSize, angle, colour), kPartLayer,
                                           directed ? 1 : 0, directed ? direction : kUpAxis, life));
    if (streak == nullptr) return nullptr;
    SetChannel(streak->sizeChannel, TweenVec2To, EaseSquare, {endSize, endSize});
    Envelope(*streak, 0.3f, 0.7f);
    streak->zEnable = 1;
    return streak;
}

void SpawnRedRotateHit(const float* position) {
    PlaySounds({"ef073", "ef810"});
    new efEffect::CRotateHit(position, 9.0f, 0xc8c83232, 0.3);
}

void SpawnThrustCones(const float* position, const float* direction, double delay) {
    gpu::Vector3 n;
    // A direction without length gives no cones, but the sound below still plays.
    if (UnitOf(direction, n)) {
        // Both cones move from 7.5 to 30 along `n` while their length grows from 7.5 to 30 and
        // their radius scale shrinks from 4.5 to 0. With a `delay` of 0.2 their clocks start at
        // -0.2 and -0.3.
        for (int i = 0; i < 2; ++i)
            SpawnCone({Offset(position, n, 7.5f),
                       Offset(position, n, 30),
                       {4.5f, -7.5f, 4.5f},
                       {0, -30, 0},
                       0.25,
                       n,
                       -(0.1 * i) - delay});
    }
    PlaySounds({"ef044"}, delay);
}

void SpawnConeBlast(const float* position, float yaw) {
    PlaySounds({"ef073", "ef810", "ef703"});
    // Sine and cosine already give a vector of length 1, so UnitOf is not needed. A yaw of 0
    // points along +z, pi / 2 along +x.
    const gpu::Vector3 d{std::sin(yaw), 0, std::cos(yaw)};
    // The reverse of the thrust: the cones open from no radius to a scale of 3.6 while their
    // length falls from 24 to 6. Starting 0.08 s apart, the last begins at 0.24 s and ends at 0.54
    // s.
    for (int i = 0; i < 4; ++i)
        SpawnCone({Offset(position, d, 6),
                   Offset(position, d, 18),
                   {0, -24, 0},
                   {3.6f, -6, 3.6f},
                   0.3,
                   d,
                   -0.08 * i});
    PlaySounds({"ef044"});
    new efEffect::CRotateHit(position, 12.0f, 0xc8c83232, 0.3);
}
