/*
 * Spawns status pictures from bubbles, smoke and wind streaks that run by themselves once made.
 * SpawnBubbleBurst is the shared core: the green burst calls it with 60 bubbles, while CBatBlind
 * calls it again and again with a count of 0, which leaves just the smoke. Staggering is done by
 * giving a particle a negative time, so a whole burst or column is created in one call and unfolds
 * later. SpawnWindVortex likewise lays out its entire column at once through SpawnWindMark.
 */
#include "effect/marks/bubble_wind_marks.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr double kBlindTick = 0.1;
constexpr double kBubbleStagger = 0.02;
constexpr std::uint32_t kWindColour = 0x50c86432;

// A smoke ring of the bursts: grows from the point to `endRadius`, one
// puff per 0.015 s, started 0.4 s into its 0.6 s course.
void SmokeRing(const float* position, float raise, float endRadius, std::uint32_t colour) {
    const float at[3] = {position[0], position[1] + raise, position[2]};
    auto* ring = new efEffect::CSmoke(at, /*sizeFactor=*/1.0f, /*startSpread=*/0, endRadius, colour,
                                      /*drift=*/nullptr, /*interval=*/0.015);
    // Set after construction, since the ring is built with its clock at the start; this skips the
    // early part, in which the ring is still small.
    ring->time = 0.4;
}

void Bubble(const float* position, std::uint32_t colour, float size, std::int32_t index,
            std::int32_t count) {
    const float third = size / 3;
    const float height = 2.5f * U() * third;
    const float a = kTwoPi * U();
    // The square root spreads the bubbles evenly over the disc's area.
    const float rho = 4 * std::sqrt(float(index) / float(count));
    const float at[3] = {position[0] + std::cos(a) * rho * third, position[1] + height,
                         position[2] + std::sin(a) * rho * third};
    const float half = (0.15f + 0.1f * U()) * third;
    auto* bubble = Register("bubble_00", new CBBSprite(1.0, Start(at, half, 0, colour), kLayer));
    if (bubble == nullptr) return;
    bubble->zEnable = 0;
    // The sheet's cycle equals the bubble's life of 1 s, so the last frame is reached just as the
    // bubble ends. Change both together.
    AnimateBubbleSheet(*bubble, /*cycleTime=*/1.0, EaseLinear);
    const float rise = (1.5f + U()) * size / 6;
    SetChannel(bubble->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + rise, at[2]});
    Envelope(*bubble, 0.1f, 0.7f);
    // Number 59 of a burst of 60 waits 1.18 s before it shows.
    bubble->time = -kBubbleStagger * index;
}

}  // namespace

namespace efEffect {

CBatBlind::CBatBlind(const float* position_, float size_, std::uint32_t colour_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/5),
      size(size_),
      colour(colour_) {
    std::copy_n(position_, 3, position.begin());
}

bool CBatBlind::Update(double dt) {
    // The first update bursts without waiting for a tick; `count` being 0 marks it. Later frames
    // with no tick leave here and keep the effect alive.
    if (count != 0 && EmissionTicks(time, dt, kBlindTick) == 0) return true;
    SpawnBubbleBurst(position.data(), colour, size, /*count=*/0);
    // Counts the burst just made, so the tenth gives 10 < 10 and ends the effect, about 0.9 s
    // after the first.
    return ++count < kBursts;
}

}  // namespace efEffect

void AnimateBubbleSheet(CBBSprite& bubble, double cycleTime, EaseFunction curve) {
    bubble.cells.loopMode = 2;
    bubble.cells.cycleTime = cycleTime;
    // Cell size, columns and cell count describe one layout: two columns of width 0.5 and two rows
    // make four cells. They have to change together.
    bubble.cells.cellWidth = bubble.cells.cellHeight = 0.5f;
    bubble.cells.columns = 2;
    bubble.cells.cellCount = 4;
    bubble.cells.firstCell = 0;
    bubble.cells.curve = curve;
}

void SpawnBubbleBurst(const float* position, std::uint32_t colour, float size, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) Bubble(position, colour, size, i, count);
    SpawnSmokePuffs(position, colour, size, /*drift=*/nullptr, /*startTime=*/0);
    SmokeRing(position, 0.15f * size, 0.6f * size, colour);
    SmokeRing(position, 0.2f * size, 0.8f * size, colour);
    // The last two rings share the widest course, so the outer edge gets twice the puffs of the
    // inner rings.
    SmokeRing(position, 0.25f * size, size, colour);
    SmokeRing(position, 0.25f * size, size, colour);
}

void SpawnGreenBubbleBurst(const float* position, float size) {
    SpawnBubbleBurst(position, 0xa032c832, size, 60);
    for (const char* sound : {"ef072", "ef807z", "ef098", "ef077b"}) PlaySoundEffect(sound, 100, 0);
}

bool SpawnWindMark(const float* position, float startSize, float endSize, float orbitRadius,
                   float startYaw, double life, double delay) {
    const float a = kTwoPi * U();
    // Each bit flips the texture across one axis.
    const float b = RawBit() ? 0.0f : 1.0f;
    const float c = RawBit() ? 0.0f : 1.0f;
    SBillboardParam param = Start(position, startSize, a, kWindColour);
    param.uvRect = {1 - b, 1 - c, b, c};
    auto* streak =
        Register("wind_00", new CPrimitive(param, kLayer, /*lieAcrossAxis=*/0, kUpAxis, life));
    if (streak == nullptr) return false;
    streak->colour = kWindColour & 0x00FFFFFFu;  // unseen until its first update
    // 8 pi is four turns, so a life of 1.2 s makes 4.8 orbits. The two ends of the channel differ
    // in yaw alone, which keeps the radius constant.
    const float turns = 8 * kPi * float(life);
    SetChannel(streak->positionChannel, AnimOrbit, EaseLinear, {startYaw, 0, orbitRadius},
               {startYaw + turns, 0, orbitRadius});
    SetChannel(streak->sizeChannel, TweenVec2To, EaseSquare, {endSize, endSize});
    SetChannel(streak->angleChannel, TweenFloatTo, EaseLinear, {a + kTwoPi * float(life)});
    Envelope(*streak, 0.2f, 0.8f);
    streak->time = -delay;
    return true;
}

// Both streaks of a pair share size, radius, yaw and life and differ only in height, one counted
// from the foot and the other from the top. For i = 30 they meet at half height with yaw 2 pi and
// the greatest radius, a fifth of `size`. All streaks get the same delay, so the column appears as
// a whole.
void SpawnWindVortex(const float* position, float size, float height, double delay) {
    constexpr int kPairs = 60;
    for (int i = 0; i < kPairs; ++i) {
        const float f = float(i) / kPairs;
        // Size grows with f, so the rising set is widest at the top and the falling set at the
        // foot; the pair for i = 0 has size 0 and shows nothing.
        const float w = (1.1f + 0.3f * U()) * size * f;
        const float radius = std::sin(kPi * f) * size / 5;
        const float yaw = 4 * kPi * f;
        const double life = 1.2 + 0.3 * U();
        const float rising[3] = {position[0], position[1] + f * height, position[2]};
        const float falling[3] = {position[0], position[1] + (1 - f) * height, position[2]};
        SpawnWindMark(rising, w, w, radius, yaw, life, delay);
        SpawnWindMark(falling, w, w, radius, yaw, life, delay);
    }
    for (const char* sound : {"ef073", "ef810", "ef098"}) PlaySoundEffect(sound, 100, delay);
}
