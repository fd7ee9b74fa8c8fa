/*
 * Makes short-lived pieces for a flying arrow: a wisp that drifts backwards, a tube laid along the
 * flight, and a burst of sparks with a light. The two trail pieces take a flight direction that
 * must have unit length, since it is used unscaled both for turning and for distances. They return
 * the object, or null when it could not be made, whereas the burst skips refused sparks and
 * returns nothing.
 */
#include "effect/toolkit/arrow_spawners.h"

#include <algorithm>
#include <cmath>

#include "effect/toolkit/effect_lights.h"
#include "effect/toolkit/particle_recipe.h"
#include "graphics/device/model_geometry.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;

// Clamping comes before the cast because converting a negative or too large float to an unsigned
// integer is undefined. The cast truncates: 0.5 gives 127.
std::uint32_t Channel(float fraction) {
    return static_cast<std::uint32_t>(std::clamp(fraction * 255.0f, 0.0f, 255.0f));
}

std::uint32_t Argb(float a, float r, float g, float b) {
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

// The turn of the local Y axis onto the unit direction D.
gpu::Matrix TurnUpOnto(const EffectVector& direction) {
    gpu::Vector3 axis;
    float angle = 0;
    // Rotating about the axis between the two vectors carries circles around Y into circles around
    // the direction, which the wisp relies on.
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, {direction[0], direction[1], direction[2]});
    return gpu::MatrixRotationAxis(axis, angle);
}

}  // namespace

CPrimitive* SpawnTrailWisp(EffectVector point, EffectVector direction, EffectColour colour,
                           float spread, float size) {
    const double life = (0.4 + 0.2 * Unit()) * 0.35;
    const float halfWidth = (0.02f + 0.04f * U()) * size;
    const float halfLength = (0.8f + 0.8f * U()) * size;
    const float c = 0.7f + 0.2f * U();
    const gpu::Matrix turn = TurnUpOnto(direction);
    const float theta = U() * kTwoPi;
    // A unit vector in the XZ plane is turned along with Y, so w is a random direction at right
    // angles to the flight.
    const gpu::Vector3 w = gpu::Vec3TransformNormal({std::cos(theta), 0, std::sin(theta)}, turn);
    const float alpha = 0.6f + 0.4f * U();
    const float at[3] = {point[0] + w.x * c * spread, point[1] + w.y * c * spread,
                         point[2] + w.z * c * spread};
    auto* wisp =
        Register("effect06", new CPrimitive(Start(at, halfWidth, halfLength, 0,
                                                  Argb(alpha, colour[0], colour[1], colour[2])),
                                            kLayer, 0, kUpAxis, life));
    if (wisp == nullptr) return nullptr;
    const float back = (2 + U()) * size;
    // The wisp moves outwards to 1.25 times its starting distance while falling back by at least 2
    // * size: with c = 0.8 and spread 1 it goes from 0.8 to 1.0 off the flight line.
    const float to[3] = {point[0] + 1.25f * c * spread * w.x - back * direction[0],
                         point[1] + 1.25f * c * spread * w.y - back * direction[1],
                         point[2] + 1.25f * c * spread * w.z - back * direction[2]};
    SetChannel(wisp->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*wisp, 0.2f, 0.8f);
    // The quad is aligned with the wisp's real path, which slants outwards, and not with the
    // flight direction. Start and end must differ for this to have a direction.
    const gpu::Vector3 along = gpu::Vec3Normalize({to[0] - at[0], to[1] - at[1], to[2] - at[2]});
    wisp->axis = {along.x, along.y, along.z};
    wisp->lieAcrossAxis = 1;
    wisp->faceEye = 1;
    return wisp;
}

CEffectModel* SpawnTrailTube(EffectVector point, EffectVector direction, EffectColour colour,
                             float size) {
    const float theta = U() * kTwoPi;
    const std::uint32_t argb = Argb(colour[3], colour[0], colour[1], colour[2]);
    SEffectModelParam param;
    param.position = point;
    // The tube starts with no thickness and opens to half of size while its length triples.
    param.scale = {0, size, 0};
    param.angle = theta;
    param.topColour = param.bottomColour = argb;
    param.uvRect = {0, 0.98f, 3.0f, 0};
    auto* tube = new CEffectModel(0.225, param, kLayer);
    if (!tube->mesh.CreateCylinder(20, 1.0f, 0.9f)) {
        // Nothing else has been set up yet, so a failed mesh just discards the tube; callers must
        // expect null.
        delete tube;
        return nullptr;
    }
    GetEffectTexture(tube->texture, "effect09");
    SetChannel(tube->scaleChannel, TweenVec3To, EaseSqrt, {0.5f * size, 3 * size, 0.5f * size});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.35f}, {0.4f});
    const float from[4] = {1, 1, 1, 0};
    const float to[4] = {30 / 255.0f, 145 / 255.0f, 1.0f, 0};
    tube->mesh.SetColourGradient(from, to, EaseLinear);
    // Replaces the alpha taken from colour[3] with fixed values, 150 at the top and 100 at the
    // bottom.
    tube->param.topColour = WithAlpha(tube->param.topColour, 150);
    tube->param.bottomColour = WithAlpha(tube->param.bottomColour, 100);
    tube->axis = direction;
    tube->lieAcrossAxis = 1;
    return tube;
}

// Size scales the sparks' reach and the light, but not the sparks themselves.
void SpawnSparkBurst(const float* position, std::uint32_t colour, float size) {
    for (int i = 0; i < 24; ++i) {
        const double life = 0.3 + 0.2 * U();
        const float half = (0.3f + 0.4f * U()) * 0.7f;
        // The remainder is at most 126, so alpha runs from 128 to 254 and stays within its byte.
        const std::uint32_t alpha = 128 + vessik::core::random_u32() % 127;
        CBillboard* spark = Register(
            "ball_03",
            new CBillboard(life, Start(position, half, 0, WithAlpha(colour, alpha)), kLayer));
        const float reach = (0.6f + 0.6f * U()) * size;
        float d[3];
        RandomDirection(d);
        // Reach and direction are drawn before this test, so a refused spark still makes its
        // random draws.
        if (spark == nullptr) continue;
        // The absolute value sends sparks upwards even when the drawn direction points down.
        // Height is stretched five times as much as the sides: with reach 1, (1, 0, 0) travels 0.6
        // sideways and (0, -1, 0) rises 3.
        SetChannel(spark->positionChannel, TweenVec3To, EaseSqrt,
                   {position[0] + d[0] * reach * 0.6f, position[1] + std::fabs(d[1] * reach * 3.0f),
                    position[2] + d[2] * reach * 0.6f});
        Envelope(*spark, 0.2f, 0.8f);
        spark->zEnable = 0;
    }
    // The light is made once per burst, whether or not any spark was registered.
    const std::array<float, 4> light = ColourFractions(colour);
    efEffect::CreatePointLight(position, light.data(), 3 * size, 0.05, 0.3, 0.2);
}
