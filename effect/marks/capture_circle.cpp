/*
 * Shows a coloured magic circle on the ground with light falling and flying into it.
 * CaptureCircleRow turns the request's variant into a colour, then starts two CHokaku circles and
 * two waves of sparks. A CHokaku draws nothing itself: it drops a new short-lived ring every 0.1
 * s, and the overlap of those rings makes the turning circle. SpawnHokakuSparks creates a whole
 * wave in one call and spreads it over time with negative start times, so the sparks go on after
 * the circles have ended.
 */
#include "effect/marks/capture_circle.h"

#include <array>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "platform/gpu/math.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr double kRingInterval = 0.1;
constexpr std::int32_t kSparkPairs = 60;

constexpr std::array<std::uint32_t, 7> kCaptureColours = {
    0x6EFA5032, 0x823C3CFA, 0x6432C832, 0x64789632, 0x785032A0, 0x6EC88232, 0x6E64A0DC};
constexpr std::uint32_t kGrey = 0x64787878;

// A ball dropping from high above a random foot point inside the circle.
void FallingBall(const float* p, std::uint32_t colour, std::uint32_t start, float s, double t) {
    const float a = U() * kTwoPi;
    const float r = U() * s;
    const float foot[3] = {p[0] + std::cos(a) * r, p[1], p[2] + std::sin(a) * r};
    const float e = (2 + 0.5f * U()) * s * 4;
    const float w = (0.2f + 0.2f * U()) * s;
    const float top[3] = {foot[0], foot[1] + e, foot[2]};
    CBillboard* ball =
        Register("ball_02", new CBillboard(0.7, Start(top, w, 2 * w, 0, start), kLayer));
    if (ball == nullptr) return;
    SetChannel(ball->positionChannel, TweenVec3To, EaseSqrt, {foot[0], foot[1], foot[2]});
    // Both sides grow threefold, so the ball keeps its shape, twice as high as wide, while it
    // falls.
    SetChannel(ball->sizeChannel, TweenVec2To, EaseLinear, {3 * w, 6 * w});
    const std::array<float, 4> to = ColourFractions(colour);
    // The ball begins at the dimmed `start` alpha and reaches the full colour at the end of its
    // fall; the streaks have no colour channel and keep `start` as their base colour.
    SetChannel(ball->colourChannel, TweenVec4To, EaseLinear, {to[0], to[1], to[2], to[3]});
    Envelope(*ball, 0.1f, 0.9f);
    ball->zEnable = 1;
    // `t` is zero or negative here, the latter making the piece wait before it starts.
    ball->time = t;
}

// A streak flying in from above and outside the circle to a random point
// of its rim, stretched along its flight.
void InwardStreak(const float* p, std::uint32_t start, float s, double t) {
    const float k = (0.2f + 0.2f * U()) * s;
    const float m = (0.9f + 0.10000002f * U()) * s;
    const float b = U() * kTwoPi;
    const float rim[3] = {p[0] + std::cos(b) * m, p[1], p[2] + std::sin(b) * m};
    float outer[3] = {p[0] + std::cos(b) * 1.25f * m, p[1], p[2] + std::sin(b) * 1.25f * m};
    outer[1] += (1.8f + 0.9000001f * U()) * s;
    float from[3];
    // Extends the line from rim to outer point to four times its length. Horizontally the outer
    // point lies 0.25 m beyond the rim, where m is the rim distance, so the flight begins at m + 4
    // * 0.25 m = 2 m from the centre, and at four times the outer point's height.
    for (int i = 0; i < 3; ++i) from[i] = outer[i] + 3 * (outer[i] - rim[i]);
    // A unit vector from the rim back to the start. It becomes the quad's axis, so the long side
    // of 2 * k, twenty times the short one, lies along the flight path.
    const gpu::Vector3 along =
        gpu::Vec3Normalize({from[0] - rim[0], from[1] - rim[1], from[2] - rim[2]});
    const float axis[3] = {along.x, along.y, along.z};
    auto* streak = Register(
        "ball_03", new CPrimitive(Start(from, 0.1f * k, 2 * k, 0, start), kLayer, 1, axis, 0.7));
    if (streak == nullptr) return;
    SetChannel(streak->positionChannel, TweenVec3To, EaseSqrt, {rim[0], rim[1], rim[2]});
    Envelope(*streak, 0.2f, 0.8f);
    streak->faceEye = 1;
    streak->zEnable = 1;
    streak->time = t;
}

}  // namespace

std::uint32_t CaptureColour(std::int32_t kind) {
    // Kinds count from 1, the table from 0. The range test comes first, so 0, negative and too
    // large kinds give grey instead of reading outside the table.
    return kind >= 1 && kind <= 7 ? kCaptureColours[static_cast<std::size_t>(kind - 1)] : kGrey;
}

namespace efEffect {

CHokaku::CHokaku(const float* position_, std::uint32_t colour_, float spin_, double duration_,
                 float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      position{position_[0], position_[1], position_[2]},
      size(size_),
      colour(colour_),
      spin(spin_) {}

bool CHokaku::Update(double dt) {
    const float at[3] = {position[0], position[1] + 0.3f, position[2]};
    // A new ring starts at the angle the circle has turned to by now. With a spin of 1, the ring
    // made at 0.3 s starts at 0.3 rad and turns on to 0.5 rad during its life.
    const float angle = static_cast<float>(time) * spin;
    for (std::int64_t n = EmissionTicks(time, dt, kRingInterval); n > 0; --n) {
        // A ring lives 0.5 s and one comes every 0.1 s, so about five overlap at a time, and the
        // last ones outlive the effect by up to half a second.
        auto* ring = Register("s_ring0", new CPrimitive(Start(at, size, angle, colour), kLayer,
                                                        /*lieAcrossAxis=*/0, kUpAxis, 0.5));
        // A refused ring is skipped without ending the circle; later ticks try again.
        if (ring == nullptr) continue;
        SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {angle + 0.2f * spin});
        Envelope(*ring, 0.1f, 0.7f);
        ring->zEnable = 1;
    }
    return duration > time;
}

}  // namespace efEffect

void SpawnHokakuSparks(const float* p, std::uint32_t colour, float s, double delay) {
    // 0.6 of the colour's alpha, cut to a whole number: 100 becomes 60.
    const auto alpha = static_cast<std::uint32_t>(0.6f * static_cast<float>(colour >> 24));
    const std::uint32_t start = WithAlpha(colour, alpha);
    for (std::int32_t i = 0; i < kSparkPairs; ++i) {
        // One ball and one streak share each start time; the 60 pairs begin 0.01 s apart, the last
        // 0.59 s after the first.
        const double t = -(0.01 * i + delay);
        FallingBall(p, colour, start, s, t);
        InwardStreak(p, start, s, t);
    }
}

namespace effect_rows {

CEffect* CaptureCircleRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const std::uint32_t colour = CaptureColour(r.variant);
    // Half the alpha for the outer circle, 1.3 times as large and turning the opposite way.
    const std::uint32_t faint = WithAlpha(colour, (colour >> 24) / 2);
    PlaySoundEffect("ef805", 100, 0);
    PlaySoundEffect("ef70z2", 100, 0);
    new efEffect::CHokaku(p, faint, -1.0f, 1.0, 1.3f * r.scale);
    new efEffect::CHokaku(p, colour, 1.0f, 1.0, r.scale);
    SpawnHokakuSparks(p, colour, r.scale, 0.0);
    // The second wave begins at 0.5 s, before the first has started its last pairs at 0.59 s, so
    // the stream of sparks has no gap.
    SpawnHokakuSparks(p, colour, r.scale, 0.5);
    // The circles and sparks are already started, so there is no single effect to hand back, and
    // callers must accept null as the normal result.
    return nullptr;
}

}  // namespace effect_rows
