/*
 * Emits smoke over time from two timed effects. Each Update asks EmissionTicks how many emissions
 * fall due in the step, makes that many around the emitter's position, and then reports whether
 * its life goes on. The puffs run by themselves once made, so an emitter keeps just its settings
 * and, for the ball, which colour comes next. The two free functions construct a CSmoke and then
 * set its time, which decides how much of the emission is left.
 */
#include "effect/toolkit/smoke_effects.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace efEffect {

using namespace particle_recipe;

namespace {

constexpr std::int32_t kPuffLayer = 2;

}  // namespace

CSmoke::CSmoke(const float* position_, float sizeFactor_, float startSpread_, float spread_,
               std::uint32_t colour_, const float* drift_, double interval_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      sizeFactor(sizeFactor_),
      interval(interval_),
      startSpread(startSpread_),
      spread(spread_),
      colour(colour_),
      alpha(static_cast<std::int32_t>(colour_ >> 24)),
      hasDrift(drift_ != nullptr ? 1 : 0) {
    std::copy_n(position_, 3, position.begin());
    if (drift_ != nullptr) std::copy_n(drift_, 3, drift.begin());
    LoadTextureList(textures, {"smoke"});
}

// Early puffs start near the centre and fly fast; late ones start on the
// full spread, slower, pulled back and lifted.
bool CSmoke::Update(double dt) {
    const std::int64_t due = EmissionTicks(time, dt, interval);
    if (due <= 0) return time < kLife;
    // h is the used part of the life, held to 1 because sqrt(1 - h * h) has no real value beyond
    // it. With startSpread 0 and spread 2, time 0.3 gives h = 0.5, q = 1, r about 1.81, pull about
    // 0.18 and lift about 0.03; at h = 1 they are 2, 0.6, 0.5 and 0.5.
    const float h = static_cast<float>(std::min(time, kLife) / kLife);
    const float q = startSpread + (spread - startSpread) * h;
    const float r = (0.3f + 0.7f * std::sqrt(1 - h * h)) * spread;
    const float pull = 0.25f * spread * std::pow(h, 1.5f);
    const float lift = 0.25f * spread * std::pow(h, 4.0f);
    for (std::int64_t n = 0; n < due; ++n) {
        const float bearing = U() * kTwoPi;
        const float spreadPart = (1.2f * spread + 0.25f * q) * (0.6f + 0.4f * U());
        const float s = spreadPart * sizeFactor * (0.2f + 0.1f * U());
        // An alpha of 240 with U() at 1 would come to 288, so the result is held to 255, the most
        // an alpha byte can carry.
        const auto shown = static_cast<std::uint32_t>(
            std::min(255, static_cast<std::int32_t>(float(alpha) * (0.8f + 0.4f * U()))));
        const double life = 0.7 + 0.2 * Unit();
        const float darken = 0.5f + 0.3f * U();
        const float c = std::cos(bearing), sn = std::sin(bearing);
        const float at[3] = {position[0] + q * c, position[1], position[2] + q * sn};
        CBillboard* puff = Register(
            "smoke", new CBillboard(life, Start(at, s, 0, WithAlpha(colour, shown)), kPuffLayer));
        // A refused puff is skipped, and the loop goes on with the next one due.
        if (puff == nullptr) continue;
        float velocity[3] = {r * c, 0, r * sn};
        if (hasDrift != 0)
            for (int axis = 0; axis < 3; ++axis) velocity[axis] += drift[std::size_t(axis)];
        // The puff flies outward at r, plus any drift, while the second vector draws it back
        // towards the centre by pull and upwards by lift.
        SetChannel(puff->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {velocity[0], velocity[1], velocity[2]}, {-pull * c, lift, -pull * sn});
        SetChannel(puff->sizeChannel, TweenVec2To, EaseLinear, {2 * s, 2 * s});
        Envelope(*puff, 0.15f, 0.7f);
        // The end colour is the smoke's own with its first three parts darkened; the fourth comes
        // from colour, not from the varied alpha in shown.
        const std::array<float, 4> to = ColourFractions(colour);
        SetChannel(puff->colourChannel, TweenVec4To, EaseSquare,
                   {to[0] * darken, to[1] * darken, to[2] * darken, to[3]});
    }
    return time < kLife;
}

CSmokeBall::CSmokeBall(const float* position_, double speedFactor_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      speedFactor(speedFactor_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(textures, {"smoke_00"});
    PlaySoundEffect("ef072", 100, 0);
}

bool CSmokeBall::Update(double dt) {
    // Interval and life both divide by speedFactor, so about 50 trios come out at any speed: at 2,
    // one every 0.01 s for 0.5 s. This needs a speedFactor above 0.
    for (std::int64_t n = EmissionTicks(time, dt, 0.02 / speedFactor); n > 0; --n) {
        float dir[3];
        RandomDirection(dir);
        const float m = 4 - 3 * U();
        const float size = 1.5f + 1.5f * U();
        const std::uint32_t alpha = 70 + vessik::core::random_u32() % 70;
        const float rise = 3 + 2 * U();
        const float at[3] = {position[0] + m * dir[0], position[1] + m * dir[1],
                             position[2] + m * dir[2]};
        // Sideways the offset leads half way back to the vertical axis through the centre: a trio
        // placed 2 along x gets -1.
        const float offset[3] = {-0.5f * m * dir[0], rise, -0.5f * m * dir[2]};
        const std::uint32_t rgb = toggle != 0 ? lightColour : darkColour;
        SpawnSmokeTrio(at, WithAlpha(rgb, alpha), size, offset, 0, float(speedFactor));
        // The toggle is kept in the object, so dark and light go on alternating from one update to
        // the next.
        toggle ^= 1;
    }
    return 1 / speedFactor > time;
}

}  // namespace efEffect

efEffect::CSmoke* SpawnSmokeBurst(const float* position, std::uint32_t colour, float spread) {
    auto* smoke = new efEffect::CSmoke(position, 1.0f, 0, spread, colour, nullptr, 0.012);
    // The life starts a third used (0.2 / 0.6), so the first puffs appear at about a third of the
    // spread and not at the centre. The 0.4 s left have room for about 33 puffs.
    smoke->time = 0.2;
    return smoke;
}

bool SpawnSmokeEffect(const float* position, std::uint32_t colour, float size, const float* drift,
                      double startTime) {
    const float raised[3] = {position[0], position[1] + 0.25f * size, position[2]};
    auto* smoke = new efEffect::CSmoke(raised, 1.0f, 0, size, colour, drift, 0.015);
    // With a startTime of 0 the whole 0.6 s is used, about 40 puffs at this interval; a later
    // start leaves fewer.
    smoke->time = startTime;
    return true;
}
