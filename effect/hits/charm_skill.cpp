/*
 * Draws a piercing thrust from short-lived particles. SpawnCharmSkill7 lays down ring puffs and a
 * line of sparks in one go, then makes a CCharmSkill7, whose constructor adds the cone and the
 * sounds. From then on Update turns elapsed time into streaks and tube pairs, and the tenth pair
 * ends the effect. Both emitters read the position, direction and length copied at construction,
 * so the thrust stays where it was launched. Particles are handed their tweens when they are made
 * and are not touched again here.
 */
#include "effect/hits/charm_skill.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/effect_tube.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr std::uint32_t kFlare = 0xffff6446;

// Maps 0-255 channels to 0-1, so (255, 230, 180) becomes about (1, 0.90, 0.71). The fourth
// component stays 0 because Tube passes the ring alphas to SetTubeRings separately.
constexpr std::array<float, 4> Bytes(int r, int g, int b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 0};
}

// A flared tube along `axis`: pale gold at its top ring to red at its
// bottom, transparent at the top, depth test off. Null when its mesh cannot
// be made.
CEffectModel* Tube(double life, const SEffectModelParam& param, float bottomRadius,
                   const std::array<float, 3>& axis) {
    CEffectModel* tube = NewEffectTube(life, param, kPartLayer, /*segments=*/32,
                                       /*topRadius=*/1.2f, bottomRadius, "effect06", axis);
    if (tube == nullptr) return nullptr;
    SetTubeRings(*tube, Bytes(255, 230, 180), Bytes(200, 50, 50), /*topAlpha=*/0,
                 /*bottomAlpha=*/150);
    tube->zEnable = 0;
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.7f});
    return tube;
}

SEffectModelParam TubeStart(const float* at, const std::array<float, 3>& scale) {
    SEffectModelParam param;
    std::copy_n(at, 3, param.position.begin());
    param.scale = scale;
    param.topColour = param.bottomColour = kFlare;
    param.uvRect = {0, 0, 3, 1};
    return param;
}

// `from` + k x `along`.
std::array<float, 3> Ahead(const float* from, float k, const float* along) {
    return {from[0] + k * along[0], from[1] + k * along[1], from[2] + k * along[2]};
}

}  // namespace

namespace efEffect {

// `turn` is built from the parameter, not from the member `direction`, because the member is only
// filled in the body, after the initialisers have run.
CCharmSkill7::CCharmSkill7(const float* position_, const float* direction_, float length_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      length(length_),
      turn(TurnUpOnto({direction_[0], direction_[1], direction_[2]})) {
    std::copy_n(position_, 3, position.begin());
    std::copy_n(direction_, 3, direction.begin());
    const float* p = position.data();
    const float* d = direction.data();
    const float l = length;

    // The cone's point leads; its open end, stretched by the negative
    // height, trails behind.
    const auto start = Ahead(p, 0.5f * l, d);
    // The distance ahead and the height go from 0.5 l to 2 l under the same easing, so they stay
    // equal throughout; for a length of 30 both go from 15 to 60. The width shrinks from 0.3 l to
    // 0 meanwhile, closing the cone as it flies.
    if (CEffectModel* cone = Tube(0.56, TubeStart(start.data(), {0.3f * l, -0.5f * l, 0.3f * l}),
                                  /*bottomRadius=*/0, direction)) {
        const auto end = Ahead(p, 2 * l, d);
        SetChannel(cone->positionChannel, TweenVec3To, EaseSqrt, {end[0], end[1], end[2]});
        SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {0, -2 * l, 0});
    }
    for (const char* sound : {"ef073", "ef044", "ef082", "ef703", "ef810", "ef933"})
        PlaySoundEffect(sound, 100, 0);
}

// Each loop makes as many parts as its interval fits into this frame, so a slow frame catches up
// instead of thinning the effect. The pair count is tested inside the loop, which keeps a long
// frame from making an eleventh pair. Streaks come first and have no cap of their own; they stop
// when the effect does.
bool CCharmSkill7::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, 0.01); n > 0; --n) Streak();
    for (std::int64_t n = EmissionTicks(time, dt, 0.02); n > 0; --n) {
        if (!TubePair()) return false;
        if (stepsMade >= kTubePairs) return false;
    }
    return true;
}

// Starts a streak on a ring around the thrust's axis and sends it parallel to that axis. For a
// length of 30, s is 9, the ring's radius is 9 to 10.8 and the flight 18 to 27 long.
void CCharmSkill7::Streak() {
    const double life = (0.4 + 0.19999999999999996 * RandomUnit()) * 0.3;
    const float s = 0.3f * length;
    const float w = (0.02f + 0.04f * U()) * s;
    const float h = (0.8f + 0.8f * U()) * s;
    const float k = 1.0f + 0.20000005f * U();
    const float a = kTwoPi * U();
    // The circle is computed flat, in the xz plane, and then turned with the up axis, so the ring
    // stands square to the thrust whichever way it points.
    const gpu::Vector3 across = gpu::Vec3TransformNormal({std::cos(a), 0, std::sin(a)}, turn);
    const float q[3] = {position[0] + k * s * across.x, position[1] + k * s * across.y,
                        position[2] + k * s * across.z};
    auto* streak = Register(
        "effect06", new CPrimitive(Start(q, w, h, 0, 0x78c86432), kPartLayer, 0, kUpAxis, life));
    if (streak == nullptr) return;
    const gpu::Vector3 up = gpu::Vec3TransformNormal({0, 1, 0}, turn);
    const float reach = 0.5f * (4 + 2 * U()) * s;
    const float to[3] = {q[0] + reach * up.x, q[1] + reach * up.y, q[2] + reach * up.z};
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*streak, 0.2f, 0.8f);
    const gpu::Vector3 along = gpu::Vec3Normalize({to[0] - q[0], to[1] - q[1], to[2] - q[2]});
    // The axis is the unit vector of the flight path, so the streak lies along the way it moves.
    streak->axis = {along.x, along.y, along.z};
    streak->lieAcrossAxis = 1;
    streak->faceEye = 1;
}

// Places a large tube and one half its size at the next step, 0.2 x length ahead for the first
// pair and 1.1 x length for the tenth. Each starts 0.4 x length further on and slides back to the
// step while its width grows sixfold and its height drops to a quarter. The heights (8 f to 2 f)
// are absolute and do not follow `length`.
bool CCharmSkill7::TubePair() {
    const float* d = direction.data();
    const auto k = Ahead(position.data(), float(stepsMade + 2) * length / 10, d);
    for (const float f : {0.7f, 0.35f}) {
        const float l = length;
        const auto start = Ahead(k.data(), 0.4f * l, d);
        CEffectModel* tube =
            Tube(0.4, TubeStart(start.data(), {0.2f * l * f, -8 * f, 0.2f * l * f}),
                 /*bottomRadius=*/0.6f, direction);
        if (tube == nullptr) return false;
        SetChannel(tube->positionChannel, TweenVec3To, EaseSqrt, {k[0], k[1], k[2]});
        SetChannel(tube->scaleChannel, TweenVec3To, EaseSqrt, {1.2f * l * f, -2 * f, 1.2f * l * f});
    }
    // Counted only once both tubes exist; a failed mesh returns earlier and makes Update end the
    // effect.
    ++stepsMade;
    return true;
}

}  // namespace efEffect

void SpawnCharmSkill7(const float* position, float angle, bool smoke, float size) {
    // A flat unit vector, as CCharmSkill7 expects: angle 0 points along +z, pi/2 along +x.
    const float d[3] = {std::sin(angle), 0, std::cos(angle)};
    const float s = size == 0 ? 6.0f : size;
    SpawnPrimitivePuff("circle_11", position, 0.4, 3 * s, 0x64ff6446, d);
    // A negative time is a delay, so this second ring follows its twin by 0.08 s.
    if (CBillboard* late = SpawnPrimitivePuff("circle_11", position, 0.4, 3 * s, 0x64ff6446, d))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, 6 * s, 0x64ffffff, d);

    for (int i = 0; i < 256; ++i) {
        // f is i / 256 and runs from 0 to just under 1. With size 6, spark 128 has f = 0.5 and
        // sits 15 units along the 30-unit line.
        const float f = float(i) * 0.00390625f;
        const float reach = 5 * s * f;
        float u[3];
        RandomDirection(u);
        // The square root pushes sparks outwards: a draw of 0.25 already gives half the largest
        // spread, not a quarter.
        const float spread = std::sqrt(U()) * 1.7f * s;
        const float x[3] = {position[0] + reach * d[0] + spread * u[0],
                            position[1] + reach * d[1] + spread * u[1],
                            position[2] + reach * d[2] + spread * u[2]};
        const float g = 0.5f + 1.5f * U();
        if (CBillboard* spark =
                NewBillboard("ball_02", 0.3, Start(x, 0.5f * g, 0, 0xc8c83232), kPartLayer)) {
            const float h = (0.6f + 1.8f * U()) * g;
            const float b = kTwoPi * U();
            const float t = 2 * U();
            SetChannel(spark->positionChannel, TweenVec3To, EaseLinear,
                       {x[0] + t * std::cos(b), x[1] + h, x[2] + t * std::sin(b)});
            SetChannel(spark->sizeChannel, TweenVec2To, EaseSqrt, {g, g});
            Envelope(*spark, 0.1f, 0.7f);
            // The delay grows with the distance, so the sparks light up from the user outwards:
            // about 0 to 0.1 s at the near end, 0.2 to 0.3 s at the far end.
            spark->time = vessik::core::RandomRange(0, -0.1) - 0.2 * f;
        }
        if (smoke && i % 8 == 0) {
            if (CBillboard* puff = SpawnThrownSmoke(x, 0xc8c85032, 0.4, s, /*depthTest=*/0,
                                                    /*startTime=*/0, /*spread=*/5.0f, kPartLayer))
                puff->time = -0.2 * f;
        }
    }
    // The pointer can be dropped because the effect registers itself on construction.
    new efEffect::CCharmSkill7(position, d, 5 * s);
}
