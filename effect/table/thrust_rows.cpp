/*
 * Starts spear thrusts, alone, as a flurry, or framed by rings and spark bursts. The direction
 * reaches the spawners in three forms: the plain first angle, the level vector made by Bearing, or
 * the request's three angles used directly as a vector. Which form a call expects depends on the
 * spawner, so they cannot be exchanged freely.
 */
#include "effect/table/thrust_rows.h"

#include <array>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/hits/thrust_hit.h"
#include "effect/hits/thrust_spawners.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

// The result has length 1 and no vertical part: angle 0 gives (0, 0, 1) and a quarter turn gives
// (1, 0, 0).
std::array<float, 3> Bearing(const EffectRequest& r) {
    return {std::sin(r.angles[0]), 0, std::cos(r.angles[0])};
}

}  // namespace

CEffect* effect_rows::RedThrustRow(const EffectRequest& r) {
    SpawnThrustHit3AtAngle(r.position.data(), r.scale, r.angles[0]);
    return nullptr;
}

CEffect* effect_rows::RedThrustFlurryRow(const EffectRequest& r) {
    using particle_recipe::kTwoPi;
    using particle_recipe::U;
    for (int i = 0; i < 10; ++i) {
        const float a = U() * kTwoPi;
        const float b = U() * kTwoPi;
        const float k = 0.5f * r.scale;
        // The angle a sets the height and b the turn about the vertical, which puts the point on a
        // sphere of radius k round the target: a scale of 4 puts it 2 away.
        const float at[3] = {r.position[0] + k * std::cos(a) * std::cos(b),
                             r.position[1] + k * std::sin(a),
                             r.position[2] + k * std::cos(a) * std::sin(b)};
        // The last of the ten starts 0.9 s late. All share one direction, whatever their offset.
        SpawnThrustHit3(at, r.scale, 0.1 * i, Bearing(r));
    }
    return nullptr;
}

CEffect* effect_rows::BlueThrustRow(const EffectRequest& r) {
    SpawnThrustHit3BlueAtAngle(r.position.data(), r.scale, r.angles[0]);
    return nullptr;
}

CEffect* effect_rows::LightningThrustRow(const EffectRequest& r) {
    SpawnLightningThrust(r.position.data(), r.scale, r.angles[0]);
    return nullptr;
}

CEffect* effect_rows::RedThrustBurstRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const std::array<float, 3> v = Bearing(r);
    SpawnPrimitivePuff("circle_11", p, 0.4, 2 * r.scale, 0x64ff6446, v.data());
    // An identical second ring as an echo; the spawner may return null, so the clock is set only
    // on a real one.
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", p, 0.4, 2 * r.scale, 0x64ff6446, v.data()))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", p, 0.4, 4 * r.scale, 0x64c86432, v.data());
    SpawnSparkBallBurstEx(p, 0, 2 * r.scale);
    SpawnSparkBallBurstEx(p, 0xc83232, r.scale);
    new efEffect::CHitThrust3(p, v.data(), /*blue=*/0, 0.5f * r.scale);
    for (const char* name : {"ef704", "ef933", "ef061", "sb006"}) PlaySoundEffect(name, 100, 0);
    return nullptr;
}

CEffect* effect_rows::BlueThrustHitRow(const EffectRequest& r) {
    // The angles go in as the direction itself, without the sine and cosine of Bearing. The hit
    // gets half the scale, as in RedThrustBurstRow.
    new efEffect::CHitThrust3(r.position.data(), r.angles.data(), /*blue=*/1, 0.5f * r.scale);
    PlaySoundEffect("ef704", 100, 0);
    PlaySoundEffect("ef044", 100, 0);
    return nullptr;
}

CEffect* effect_rows::BlueThrustAlongAnglesRow(const EffectRequest& r) {
    SpawnThrustHit3Blue(r.position.data(), r.scale, r.angles);
    return nullptr;
}
