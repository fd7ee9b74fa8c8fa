/*
 * Spawns poison bubbles, a twisting column and blood sprites, mostly as animated sheet sprites
 * sharing one life and cell setup. The bubble effect is the one piece here that stays alive and
 * emits over time: it computes a rotation once when built and uses it to spread bubbles in a cone
 * along its direction. The column and the blood effects are built in one call and rely on negative
 * start times for their sequence.
 */
#include "effect/spells/poison_blood.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kSpriteLayer = 2;
constexpr std::int32_t kGlowLayer = 5;
constexpr double kBubbleInterval = 0.1;
constexpr double kBubbleEnd = 1.0;
// Serves as both the sprite's life and its cell cycle, so the animation ends as the sprite does.
// Four cells over 0.7 s come to 0.175 s a cell.
constexpr double kSpriteLife = 0.7;

// Every sprite here holds its last cell and runs four cells in 0.7 s; the
// bubble sheet is 2 x 2 cells, the blood sheets 4 x 4.
void SetCells(CBBSprite& sprite, float cell, std::int32_t columns) {
    sprite.cells.loopMode = 2;
    sprite.cells.cycleTime = kSpriteLife;
    sprite.cells.cellWidth = sprite.cells.cellHeight = cell;
    sprite.cells.columns = columns;
    sprite.cells.cellCount = 4;
    sprite.cells.firstCell = 0;
    sprite.cells.curve = EaseLinear;
}

// A white blood sprite on the sprite layer growing linearly to twice its
// size, drawn over everything; null when refused.
CBBSprite* BloodSprite(const char* texture, const float* at, float w) {
    auto* sprite =
        Register(texture, new CBBSprite(kSpriteLife, Start(at, w, 0, 0xffffffff), kSpriteLayer));
    if (sprite == nullptr) return nullptr;
    SetCells(*sprite, 0.25f, 4);
    SetChannel(sprite->sizeChannel, TweenVec2To, EaseLinear, {2 * w, 2 * w});
    Envelope(*sprite, 0.1f, 0.8f);
    sprite->zEnable = 0;
    return sprite;
}

}  // namespace

// Builds the rotation that carries the up axis onto the direction, turning about their cross
// product. The direction should have unit length, because the length of that product is read as
// the sine of the angle.
gpu::Matrix TurnUpOnto(const float* direction) {
    const gpu::Vector3 up{0, 1, 0};
    const gpu::Vector3 d{direction[0], direction[1], direction[2]};
    gpu::Vector3 axis = gpu::Vec3Cross(up, d);
    const float sine = gpu::Vec3Length(axis);
    const bool down = gpu::Vec3Dot(up, d) < 0;
    float angle;
    // Along the up axis the cross product vanishes and gives no axis, so a fixed horizontal one is
    // used: no turn for up, half a turn for down. A zero direction also lands here and gives no
    // turn.
    if (sine < 0.000001f) {
        axis = {-1, 0, 0};
        angle = down ? kPi : 0.0f;
    } else {
        // A direction a little longer than 1 must not take asin past 1.
        angle = std::asin(std::min(sine, 1.0f));
        // The arcsine stops at a quarter turn, so a downward direction needs the supplement. For
        // (0.6, -0.8, 0) the sine is 0.6, the arcsine is about 37 degrees and the angle becomes
        // about 143.
        if (down) angle = kPi - angle;
    }
    return gpu::MatrixRotationAxis(axis, angle);
}

namespace efEffect {

CBubblePoison::CBubblePoison(const float* position_, const float* direction_, float size_,
                             std::uint32_t colour_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      colour(colour_),
      turn(TurnUpOnto(direction_)) {
    std::copy_n(position_, 3, position.begin());
    std::copy_n(direction_, 3, direction.begin());
    for (const char* sound : {"ef807z", "ef703", "ef061"}) PlaySoundEffect(sound, 100, 0);
}

bool CBubblePoison::Update(double dt) {
    const std::int64_t ticks = EmissionTicks(time, dt, kBubbleInterval);
    // Ten bubbles per tick, with a tick each 0.1 s until 1.0 s, make about a hundred in total.
    for (std::int64_t n = 0; n < ticks * 10; ++n) {
        const float w = 0.6f + 0.39999998f * U();
        auto* bubble = Register(
            "bubble_00",
            new CBBSprite(kSpriteLife, Start(position.data(), w, 0, colour), kSpriteLayer));
        if (bubble == nullptr) continue;
        SetCells(*bubble, 0.5f, 2);
        const float phi = kTwoPi * U();
        // A random horizontal unit vector, turned by the stored rotation, becomes a sideways
        // vector at right angles to the direction.
        const gpu::Vector3 across =
            gpu::Vec3TransformCoord({std::cos(phi), 0, std::sin(phi)}, turn);
        const float rho = 0.6f * U();
        const float k = (0.8f + 0.4f * U()) * size;
        // A bubble travels 0.8 to 1.2 times the size along the direction and up to 0.6 of that
        // distance sideways, a cone of about 31 degrees to either side. The bubble's own width
        // does not depend on the size.
        SetChannel(bubble->positionChannel, TweenVec3To, EaseSqrt,
                   {position[0] + k * (direction[0] + rho * across.x),
                    position[1] + k * (direction[1] + rho * across.y),
                    position[2] + k * (direction[2] + rho * across.z)});
        Envelope(*bubble, 0.1f, 0.7f);
        bubble->zEnable = 0;
    }
    // Ends the emission; bubbles already spawned play out their own 0.7 s.
    return time < kBubbleEnd;
}

}  // namespace efEffect

void SpawnTwistColumn(const EffectRequest& request) {
    const float* p = request.position.data();
    const float s = request.scale;
    const float foot[3] = {p[0], p[1] - s, p[2]};
    for (int i = 0; i < 20; ++i) {
        const double life = 0.4 + 0.1 * Unit();
        // Later streaks are wider: at scale 1 the base goes from 1.0 for the first to 1.95 for the
        // twentieth, which starts 0.95 s late. The fixed 0.05 step does not scale, so it matters
        // more in small columns.
        const float w = (0.9f + 0.2f * U()) * (0.05f * static_cast<float>(i) + s);
        SBillboardParam param = Start(foot, 0.5f * w, 0, 0, 0xc86464c8);
        param.anchor = {0, -1};
        CBillboard* streak = NewBillboard("ball_02", life, param, kGlowLayer);
        if (streak == nullptr) continue;
        SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {1.25f * w, 5 * w});
        SetChannel(streak->angleChannel, TweenFloatTo, EaseSqrt, {i % 2 != 0 ? kPi : -kPi});
        SetChannel(streak->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.4f}, {0.9f});
        streak->time = -0.05 * i;
    }
    for (const float k : {2.5f * s, 5 * s}) {
        CBillboard* glow = NewBillboard("ball_03", 1.5, Start(p, 0, 0, 0xff6464c8), kGlowLayer);
        if (glow == nullptr) continue;
        SetChannel(glow->sizeChannel, TweenVec2To, EaseSqrt, {k, 2 * k});
        Envelope(*glow, 0.1f, 0.8f);
    }
    PlaySoundEffect("ef104", 100, 0);
}

namespace battle_effects {

void SpawnBloodSplash(const float* position, float size) {
    // The figures below are tuned for size 3, where q is 1: drops are 0.5 to 1 wide and lie within
    // 3.8 units.
    const float q = size / 3;
    for (int i = 0; i < 24; ++i) {
        float d[3];
        RandomDirection(d);
        // The square root pushes drops outwards: half of them land beyond 0.71 of the radius,
        // where a plain random factor would crowd the middle.
        const float rho = std::sqrt(U()) * 3.8f * q;
        const float w = (0.5f + 0.5f * U()) * q;
        const float at[3] = {position[0] + rho * d[0], position[1] + rho * d[1],
                             position[2] + rho * d[2]};
        // The drops follow the central splash, starting 0.28 s to 0.74 s after it.
        if (CBBSprite* drop = BloodSprite("blood_00", at, w)) drop->time = -(0.28 + 0.02 * i);
    }
    BloodSprite("blood_00", position, 2.8f * q);
    for (const char* sound : {"ef098", "sb022", "sb023"}) PlaySoundEffect(sound, 100, 0);
}

}  // namespace battle_effects

void SpawnBloodBlot(const float* position, float size) {
    // The same width as the splash's central sprite: at size 3 it starts 2.8 wide and doubles to
    // 5.6.
    BloodSprite("blood_01", position, 2.8f * size / 3);
    PlaySoundEffect("se089", 100, 0);
}
