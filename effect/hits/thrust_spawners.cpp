/*
 * Composes the thrust hits from CHitThrust3, which is silent, by adding sounds, puffs and sparks
 * around it. SpawnThrustHit3 and SpawnThrustHit3Blue do the work; the AtAngle forms only turn an
 * angle into a direction through Bearing, and the lightning form puts a strike in front of the
 * blue thrust. Nothing is returned, so a caller cannot adjust a hit once it has started.
 */
#include "effect/hits/thrust_spawners.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/thrust_hit.h"
#include "effect/thunder_shots/lightning_volt.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

// A unit vector in the x-z plane: angle 0 gives (0, 0, 1) and a quarter turn gives (1, 0, 0).
std::array<float, 3> Bearing(float angle) {
    return {std::sin(angle), 0, std::cos(angle)};
}

}  // namespace

void SpawnThrustHit3(const float* position, float size, double delay,
                     std::array<float, 3> direction) {
    auto* hit = new efEffect::CHitThrust3(position, direction.data(), /*blue=*/0, 0.5f * size);
    // Set before the first update so that the hit's clock has to climb to 0 first: with a delay of
    // 0.2 the cones come at about 0.205 s. The sounds get the same delay to stay in step.
    hit->time = -delay;
    PlaySoundEffect("ef704", 100, delay);
    PlaySoundEffect("ef044", 100, delay);
}

void SpawnThrustHit3AtAngle(const float* position, float size, float angle) {
    SpawnThrustHit3(position, size, 0, Bearing(angle));
}

void SpawnThrustHit3Blue(const float* position, float size, std::array<float, 3> direction) {
    const float* across = direction.data();
    SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x646464c8, across);
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x646464c8, across))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, 4 * size, 0x64ffffff, across);
    SpawnSparkBallBurstEx(position, 0, size);
    new efEffect::CHitThrust3(position, across, /*blue=*/1, 0.5f * size);
    for (const char* name : {"ef704", "ef933", "ef061", "ef806"}) PlaySoundEffect(name, 100, 0);
}

void SpawnThrustHit3BlueAtAngle(const float* position, float size, float angle) {
    SpawnThrustHit3Blue(position, size, Bearing(angle));
}

void SpawnLightningThrust(const float* position, float size, float angle) {
    EffectRequest strike;
    std::copy_n(position, 3, strike.position.begin());
    strike.angles[0] = angle;
    strike.scale = 0.3f * size;
    // `value` is an integer field that carries a float's bits; a plain conversion would store 2
    // instead of 0x40000000 for a size of 1.
    strike.value = std::bit_cast<std::uint32_t>(2 * size);
    SpawnEffect103(strike, /*registered=*/1);
    SpawnThrustHit3Blue(position, size, Bearing(angle));
}

void SpawnSparkBallBurstEx(const float* position, std::uint32_t colour, float size) {
    // Because 0 means white, black needs a bit set above the RGB: 0xff000000 is not 0 and leaves
    // an RGB of 0.
    const std::uint32_t rgb = colour == 0 ? 0xffffff : colour & 0xffffff;
    for (int i = 0; i < 24; ++i) {
        const double life = 0.4 + 0.1 * Unit();
        const float height = 1.5f * (1.6f + U()) * 0.35f * size;
        const float angle = kTwoPi * U();
        const float width = (0.002f + 0.018f * U()) * height;
        const std::uint32_t alpha = 160 + vessik::core::random_u32() % 80;
        const float travel = 2.7f + 0.5f * U();
        if (CBillboard* spark =
                SpawnSparkBall(position, alpha << 24 | rgb, life, height, width, angle, travel))
            spark->time = -0.2 * Unit();
    }
}
