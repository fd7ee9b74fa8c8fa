/*
 * Emits short-lived primitives around a point on fixed ticks until a flag or a built-in limit
 * stops the emission. One effect lays down level rings whose starting angle follows its own clock,
 * so that a row of still stamps reads as one turning mark. The other runs two tick rates side by
 * side, for streaks and for pulses, and ends with its last pulse. Both Update methods test the
 * flag set by SetParam3 before they emit, and they read the position anew for each particle, so
 * new particles follow a moved holder while those already out stay behind.
 */
#include "effect/marks/magic_squares.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
// The count that ends CSkill: at 0.1 s / speedFactor apart, a factor of 2 spends the four pulses
// in about 0.2 s.
constexpr std::int32_t kPulses = 4;

}  // namespace

CMagicSquare::CMagicSquare(const float* position_, float size_, std::uint32_t colour_,
                           float spinRate_, double duration_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/1),
      duration(duration_),
      size(size_),
      colour(colour_),
      spinRate(spinRate_) {}

void CMagicSquare::SetParam3(std::uint32_t value) {
    // With a nonzero value Update ignores the duration and keeps stamping. A later 0 brings the
    // limit back, and if the duration has passed by then, the next update ends the effect.
    autoFinish = value == 0 ? 1 : 0;
}

bool CMagicSquare::Update(double dt) {
    if (autoFinish != 0 && time >= duration) return false;
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        const float at[3] = {position[0], position[1] + 0.3f, position[2]};
        // Taken from the effect's clock, not from the tick, so several ticks made up in one long
        // step share an angle. With spinRate 2 a ring stamped at 1.5 s starts at 3 rad.
        const float angle = static_cast<float>(time) * spinRate;
        auto* ring = Register(
            "s_ring0", new CPrimitive(Start(at, size, angle, colour), kLayer, 0, kUpAxis, 0.5));
        if (ring == nullptr) continue;
        ring->faceEye = 0;
        ring->zEnable = 1;
        // Each ring also turns a little by itself: spinRate 2 gives it 0.4 rad over its 0.5 s
        // life.
        SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {angle + 0.2f * spinRate});
        Envelope(*ring, 0.1f, 0.7f);
    }
    return true;
}

CSkill::CSkill(const float* position_, float radius_, float height_, std::uint32_t colour_,
               double speedFactor_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/1),
      radius(radius_),
      height(height_),
      colour(colour_),
      speedFactor(speedFactor_) {}

void CSkill::SetParam3(std::uint32_t value) {
    finish = value == 0 ? 1 : 0;
}

// speedFactor must be above 0, since it divides both tick periods here and the lives in Streak and
// Pulse.
bool CSkill::Update(double dt) {
    if (finish != 0) return false;
    for (std::int64_t n = EmissionTicks(time, dt, 0.02 / speedFactor); n > 0; --n) Streak();
    // The count is tested before each pulse, so one long step holding many ticks still stops at
    // four. The update that makes the fourth pulse returns false at once.
    for (std::int64_t n = EmissionTicks(time, dt, 0.1 / speedFactor); n > 0 && pulseCount < kPulses;
         --n)
        Pulse();
    return pulseCount < kPulses;
}

// A streak flying up and out along its own length.
void CSkill::Streak() {
    const double life = (0.4 + 0.2 * Unit()) * 0.3 / speedFactor;
    const float w = (0.02f + 0.04f * U()) * radius;
    const float h = (0.8f + 0.8f * U()) * radius;
    const float r = 0.7f + 0.2f * U();
    const float bearing = U() * kTwoPi;
    const float c = std::cos(bearing), s = std::sin(bearing);
    const float from[3] = {position[0] + r * radius * c, position[1], position[2] + r * radius * s};
    const float rise = (2 + U()) * radius;
    // The end point keeps the bearing and lies 1.25 times as far out, which makes the path lean
    // outwards. With radius 2 and r 0.8 it runs from 1.6 to 2.0 out while rising at least 4.
    const float to[3] = {position[0] + 1.25f * r * radius * c, position[1] + rise,
                         position[2] + 1.25f * r * radius * s};
    auto* streak = Register(
        "effect06",
        new CPrimitive(Start(from, w, h, 0, WithAlpha(colour, 0x78)), kLayer, 0, kUpAxis, life));
    if (streak == nullptr) return;
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*streak, 0.2f, 0.8f);
    const float along[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    // The quad's axis becomes the unit vector of its path. A radius of 0 makes both ends equal,
    // and the up axis then stands in for a division by zero.
    for (int axis = 0; axis < 3; ++axis)
        streak->axis[std::size_t(axis)] = length > 0 ? along[axis] / length : kUpAxis[axis];
    streak->lieAcrossAxis = 1;
    streak->faceEye = 1;
}

// A ring pop and a cylinder that widens and flattens.
void CSkill::Pulse() {
    const float at[3] = {position[0], position[1] + 0.3f, position[2]};
    const double life = 0.3 / speedFactor;
    SpawnPrimitivePop("circle_18", at, life, 1.6f * radius, WithAlpha(colour, 0x78), kLayer);
    const float turn = U() * kTwoPi;
    SEffectModelParam param;
    std::copy_n(at, 3, param.position.begin());
    param.scale = {0.7f * radius, height, 0.7f * radius};
    param.angle = turn;
    param.topColour = param.bottomColour = WithAlpha(colour, 0x64);
    param.uvRect = {0, 0, 3, 1};
    auto* model = new CEffectModel(life, param, kLayer);
    // Clears the alpha of the top colour and leaves the bottom at 0x64, so the cylinder fades out
    // towards its upper edge.
    model->param.topColour &= 0x00FFFFFFu;
    if (model->mesh.CreateCylinder(12, 1.5f, 1.0f)) {
        GetEffectTexture(model->texture, "effect09");
        // The width grows from 0.7 of the radius to the full radius while the height shrinks to 0.
        SetChannel(model->scaleChannel, TweenVec3To, EaseLinear, {radius, 0, radius});
        SetChannel(model->angleChannel, TweenFloatBy, EaseLinear, {turn + kPi / 20});
        SetChannel(model->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
    }
    // Counted even when the cylinder could not be created, because CSkill::Update relies on this
    // count to end the effect.
    ++pulseCount;
}

}  // namespace efEffect
