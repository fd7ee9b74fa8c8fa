/*
 * Draws a turning floor emblem with rings, streaks and motes around it, built from overlapping
 * short-lived particles. Update counts the emissions due for each of the four kinds and calls the
 * matching method once per emission. Rings, streaks and motes alternate between a dark and a light
 * form through one toggle per kind, which lives in the object and so carries on from frame to
 * frame. Update returns true, so the effect does not end itself.
 */
#include "effect/marks/yinyang.h"

#include <cmath>

#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

using namespace particle_recipe;

namespace {

constexpr std::uint32_t kGrey = 0x808080;

// The layer of an element of the kind `toggle` names: 0 dark, 1 light.
std::int32_t KindLayer(std::uint8_t toggle) {
    return toggle == 0 ? 6 : 5;
}

std::uint32_t Grey(std::uint32_t alpha) {
    // Expects alpha in 0 to 255: 224 gives 0xE0808080.
    return alpha << 24 | kGrey;
}

// An angle uniform in [0, 2 pi).
float Bearing() {
    return kTwoPi * U();
}

}  // namespace

CYinyang::CYinyang(const float* position_, float size_)
    : CPointEffect(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/1),
      size(size_) {}

bool CYinyang::Update(double dt) {
    std::int64_t o = 0;
    // Each emblem takes its angle from its own place in the frame, so long frames do not stack
    // copies at one angle. With time 1.0 and dt 0.06 the two due get 0.47 and 0.485.
    for (std::int64_t n = EmissionTicks(time, dt, 0.03); n > 0; --n, ++o)
        Emblem(static_cast<float>(0.5 * (double(o) * 0.03 + time - dt)));
    for (std::int64_t n = EmissionTicks(time, dt, 0.7); n > 0; --n) Ring();
    for (std::int64_t n = EmissionTicks(time, dt, 0.05); n > 0; --n) Streak();
    for (std::int64_t n = EmissionTicks(time, dt, 0.05); n > 0; --n) Mote();
    return true;
}

void CYinyang::Emblem(float angle) {
    const float half = 0.9f * size;
    // At a life of 0.5 s and a period of 0.03 s some sixteen faint copies overlap, which is why
    // the alpha is as low as 0x24.
    auto* emblem = Register(
        "yinyang",
        new CPrimitive(Start(position.data(), half, angle, 0x24ffffff), 2, 0, kUpAxis, 0.5));
    if (emblem == nullptr) return;
    emblem->faceEye = 0;
    emblem->zEnable = 1;
    SetChannel(emblem->angleChannel, TweenFloatTo, EaseLinear, {angle + 0.1f});
    Envelope(*emblem, 0.3f, 0.7f);
}

void CYinyang::Ring() {
    const std::uint32_t alpha = ringToggle == 0 ? 224 : 112;
    const std::int32_t layer = KindLayer(ringToggle);
    // Flipped before the ring is made, so the alternation goes on even when Register yields null.
    // Alpha and layer must be read first.
    ringToggle ^= 1;
    auto* ring =
        Register("circle_04", new CPrimitive(Start(position.data(), 0.8f * size, 0, Grey(alpha)),
                                             layer, 0, kUpAxis, 2.4));
    if (ring == nullptr) return;
    ring->faceEye = 0;
    ring->zEnable = 1;
    SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.2f * size, 1.2f * size});
    Envelope(*ring, 0.1f, 0.7f);
}

void CYinyang::Streak() {
    const std::uint32_t alpha = streakToggle == 0 ? 240 : 96;
    const float m = (0.2f + 0.2f * U()) * size;
    // Gives a start distance of 0.81 to 0.9 of the size.
    const float rho = (0.9f + 0.10000002f * U()) * 0.90000004f * size;
    const float b = Bearing();
    const std::int32_t layer = KindLayer(streakToggle);
    streakToggle ^= 1;
    const float c = std::cos(b), s = std::sin(b);
    const float* p = position.data();
    const float from[3] = {p[0] + rho * c, p[1], p[2] + rho * s};
    const float rise = (1.8f + 0.9000001f * U()) * 0.5f * size;
    // Moves outwards by an eighth of the distance while rising 0.9 to 1.35 sizes, so the streak
    // leans away from the centre.
    const float to[3] = {p[0] + 1.125f * rho * c, p[1] + rise, p[2] + 1.125f * rho * s};
    auto* streak = Register("ball_03", new CPrimitive(Start(from, 0.1f * m, 2 * m, 0, Grey(alpha)),
                                                      layer, 0, kUpAxis, 1.2));
    if (streak == nullptr) return;
    streak->zEnable = 1;
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*streak, 0.2f, 0.8f);
    const float along[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    // The axis becomes the unit direction of travel. A size of 0 makes start and end coincide, and
    // the up axis then avoids a division by zero.
    for (std::size_t i = 0; i < 3; ++i)
        streak->axis[i] = length > 0 ? along[i] / length : kUpAxis[i];
    streak->lieAcrossAxis = 1;
    streak->faceEye = 1;
}

void CYinyang::Mote() {
    const std::uint32_t alpha = moteToggle == 0 ? 90 : 60;
    const float b = Bearing();
    const float d = U() * size;
    const float m = (0.2f + 0.2f * U()) * size;
    // Dark motes pair alpha 90 with "ball_03", light ones alpha 60 with "ball_02"; the toggle
    // flips after the last of these reads.
    const char* texture = moteToggle == 0 ? "ball_03" : "ball_02";
    const std::int32_t layer = KindLayer(moteToggle);
    moteToggle ^= 1;
    const float* p = position.data();
    const float at[3] = {p[0] + d * std::cos(b), p[1], p[2] + d * std::sin(b)};
    auto* mote = Register(texture, new CBillboard(1.4, Start(at, m, 2 * m, 0, Grey(alpha)), layer));
    if (mote == nullptr) return;
    mote->zEnable = 1;
    // Rises 2 to 2.5 sizes in its 1.4 s, higher than the streaks.
    const float rise = (2.0f + 0.5f * U()) * size;
    SetChannel(mote->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + rise, at[2]});
    Envelope(*mote, 0.1f, 0.7f);
}

}  // namespace efEffect

efEffect::CYinyang* SpawnYinyang(const float* position, float size) {
    return new efEffect::CYinyang(position, size);
}
