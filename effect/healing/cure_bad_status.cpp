/*
 * Emits pairs of spinning sparkles for a short time and, for the stronger cure, lets a curtain of
 * streaks fall first. CCureBadStatus::Update turns elapsed time into a number of pairs and
 * SparklePair places them; `spread` picks both the rate and the shape. The two spawners differ in
 * the spread, size and start time they give the same class.
 */
#include "effect/healing/cure_bad_status.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr double kAfterInterval = 1.0 / 17;
constexpr std::uint32_t kWhite = 0x78ffffff;

}  // namespace

namespace efEffect {

// `coloured` looks at the colour bytes alone, so a white or tinted colour counts whatever its
// alpha, and black does not.
CCureBadStatus::CCureBadStatus(const float* position_, float size, std::uint32_t colour_,
                               float spread_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      unit(size / 4),
      spread(spread_),
      colour(colour_),
      coloured((colour_ & 0x00FFFFFFu) != 0 ? 1 : 0) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(resources, {"ball_03", "cross_00"});
    PlaySoundEffect("ef109", 100, 0);
}

bool CCureBadStatus::Update(double dt) {
    const std::int64_t perTick = spread > 1.0f ? 3 : 1;
    for (std::int64_t n = EmissionTicks(time, dt, kTick) * perTick; n > 0; --n) SparklePair();
    // The life is tested after emitting, so the last frame still gives out the pairs of its whole
    // span.
    return time < kLife;
}

// The two members share a life and a base size, but each draws its own place, so the glow does not
// sit on its star.
void CCureBadStatus::SparklePair() {
    const double life = (0.4 + 0.2 * Unit()) / 1.7;
    const float base = (0.5f + 0.2f * U()) * unit;
    for (int member = 0; member < 2; ++member) {
        const bool star = member == 0;
        float at[3];
        if (spread > 1.0f) {
            // A disc, the heights weighted low.
            const float a = kTwoPi * U();
            const float out = std::sqrt(U()) * spread;
            // Two draws are multiplied, so heights stay below 4 units and average about a third of
            // that.
            const float up = 4 * unit * U();
            const float h = up * std::sqrt(U());
            at[0] = position[0] + std::cos(a) * out;
            at[1] = position[1] + h;
            at[2] = position[2] + std::sin(a) * out;
        } else {
            const float pitch = kTwoPi * U();
            // Four units equal the full size, so the ball's radius is `size`. For size 4 the unit
            // is 1, and the lift below puts the ball's centre 2.8 above the position.
            const float reach = std::sqrt(U()) * 4 * unit;
            const float yaw = kTwoPi * U();
            at[0] = position[0] + std::cos(yaw) * std::cos(pitch) * reach;
            at[1] = position[1] + std::sin(pitch) * reach;
            at[2] = position[2] + std::sin(yaw) * std::cos(pitch) * reach;
        }
        at[1] += 2.8f * unit;
        const float half = star ? 2 * base : base / 2;
        auto* sparkle = Register(star ? "cross_00" : "ball_03",
                                 new CBBAfter(life, Start(at, half, 0, colour), coloured ? 5 : 2));
        // A refused star does not stop its glow from being tried.
        if (sparkle == nullptr) continue;
        sparkle->zEnable = 0;
        sparkle->afterInterval = kAfterInterval;
        sparkle->afterLife = life;
        const float rise = (4 + 2 * U()) * unit;
        SetChannel(sparkle->positionChannel, TweenVec3To, EaseSquare, {at[0], at[1] + rise, at[2]});
        SetChannel(sparkle->angleChannel, TweenFloatTo, EaseSquare, {3 * kTwoPi});
        Envelope(*sparkle, 0.2f, 0.7f);
    }
}

}  // namespace efEffect

void SpawnWhiteCure(const float* position, float size) {
    // A spread of exactly 1 is not above 1, so this takes the ball branch with one pair a tick.
    new efEffect::CCureBadStatus(position, size, kWhite, /*spread=*/1.0f);
}

void SpawnFallingLightCure(const float* position, float size) {
    constexpr int kStreaks = 60;
    for (int i = 0; i < kStreaks; ++i) {
        const float out = std::sqrt(U()) * size;
        const float a = kTwoPi * U();
        const float ground[3] = {position[0] + std::cos(a) * out, position[1],
                                 position[2] + std::sin(a) * out};
        const float h = (1.2f + 0.3f * U()) * size;
        const float w = (0.02f + 0.02f * U()) * size;
        const float at[3] = {ground[0], ground[1] + h, ground[2]};
        auto* streak = Register("ball_02", new CPrimitive(Start(at, w, 2 * w, 0, 0x786464c8), 5,
                                                          /*lieAcrossAxis=*/1, kUpAxis, 0.7));
        if (streak == nullptr) continue;
        streak->faceEye = 1;
        SetChannel(streak->positionChannel, TweenVec3To, EaseSquare,
                   {ground[0], ground[1], ground[2]});
        SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {3 * w, 12 * w});
        // The same blue as the starting colour, with alpha going from 120 to 200.
        SetChannel(streak->colourChannel, TweenVec4To, EaseLinear,
                   {100 / 255.0f, 100 / 255.0f, 200 / 255.0f, 200 / 255.0f});
        Envelope(*streak, 0.1f, 0.7f);
        streak->time = -0.01 * i;
    }
    // The constructor divides by 4 again: size 8 gives a fountain of size 2, a unit of 0.5 and a
    // disc of radius 8. The lower bound keeps sparkles of a small cure visible. If `size` is 1 or
    // less, the ball branch is used instead of the disc.
    auto* fountain = new efEffect::CCureBadStatus(position, std::max(1.0f, size / 4), kWhite, size);
    fountain->time = -0.6;
}
