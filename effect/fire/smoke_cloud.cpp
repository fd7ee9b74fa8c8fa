/*
 * Builds the whole cloud in one call: the smoke ball first, then the puffs step by step around a
 * disc turned towards the eye. Nothing is kept or updated here afterwards, because each puff gets
 * its start time and tweens when it is made. The spiral tween is separate from the cloud and
 * stateless, computing a position from its arguments alone.
 */
#include "effect/fire/smoke_cloud.h"

#include <cmath>
#include <cstdint>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/model_geometry.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 2;
constexpr int kSteps = 200;

// The offset is built with y as the disc's normal, 10 units up, and then turned by `facing`, so
// the lift points at the eye. `reach` has no square root, so puffs crowd towards the middle.
void CloudPuff(const float* position, const gpu::Matrix& facing, float spread, float growth,
               int step) {
    const float a = kTwoPi * U();
    const float reach = U() * spread;
    const gpu::Vector3 offset =
        gpu::Vec3TransformCoord({reach * std::cos(a), 10, reach * std::sin(a)}, facing);
    const float at[3] = {position[0] + offset.x, position[1] + offset.y, position[2] + offset.z};
    const std::uint32_t alpha = 140 + vessik::core::random_u32() % 60;
    // The three puffs of a step share one grey, and neighbouring steps alternate dark and light.
    const std::uint32_t grey = step % 2 == 0 ? 0xb4b4b4u : 0xf0f0f0u;
    const float size = (0.4f + 0.20000001788139343f * U()) * 5 * growth;
    const float angle = kTwoPi * U();
    const double life = (0.8 + 0.3999999999999999 * Unit()) / 0.7;
    CBillboard* puff = Register(
        "smoke_00", new CBillboard(life, Start(at, size, angle, alpha << 24 | grey), kLayer));
    if (puff == nullptr) return;
    const float heading = kTwoPi * U();
    const float speed = 5 * (0.75f + 0.5f * U());
    SetChannel(puff->positionChannel, TweenVec3Ballistic, EaseLinear,
               {speed * std::cos(heading), 0, speed * std::sin(heading)}, {0, 15, 0});
    SetChannel(puff->sizeChannel, TweenVec2To, EaseLinear, {2.4f * size, 2.4f * size});
    SetChannel(puff->angleChannel, TweenFloatTo, EaseLinear,
               {angle + 1.5707964f * U() - 0.7853982f});
    Envelope(*puff, 0.2f, 0.7f);
    // Clearing the top byte makes the puff start at alpha 0 instead of its drawn 140 to 199.
    puff->colour &= 0x00FFFFFFu;
    puff->zEnable = 0;
    puff->time = -0.5 - 0.005 * step;
}

}  // namespace

bool TweenSpiralRise(float* out, const float* from, double time, double life, EaseFunction curve,
                     const float* argA, const float*) {
    const float c = curve(TweenProgress(time, life));
    // Squaring makes both climb and turn gather speed. With a linear curve at half life q is 0.25:
    // a quarter of the height and 3/8 of a turn. `from` is the axis, so the path starts a radius
    // away from it.
    const float q = c * c;
    const float theta = argA[0] + 9.424778f * q;
    out[0] = from[0] + argA[1] * std::sin(theta);
    out[1] = from[1] + argA[2] * q;
    out[2] = from[2] + argA[1] * std::cos(theta);
    return true;
}

void SpawnSmokeCloud(const float* position) {
    new efEffect::CSmokeBall(position, 1.0);
    // The disc's up axis turned onto the way back towards the eye.
    const gpu::Vector3& view = EffectCamera().viewDir;
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, {-view.x, -view.y, -view.z});
    const gpu::Matrix facing = gpu::MatrixRotationAxis(axis, angle);
    for (int step = 0; step < kSteps; ++step) {
        const float f = static_cast<float>(step) / kSteps;
        // The root lets the disc's area grow evenly with the steps: step 50 has f = 0.25, a spread
        // of 15 and puffs 1.25 times as large.
        const float spread = std::sqrt(f) * 30;
        for (int puff = 0; puff < 3; ++puff) CloudPuff(position, facing, spread, 1 + f, step);
    }
}
