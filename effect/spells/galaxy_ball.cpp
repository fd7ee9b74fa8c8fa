/*
 * Schedules a whole spell in one call: sparks gather at a point above the target, a crackling ball
 * with spinning discs grows there, then shock waves, focus lines and sixteen lightning strikes go
 * off. Nearly everything is made at once with its own delay; only the ball needs updates, to make
 * its discs in step with itself and to throw bolts while it lasts. The moments gather and strike,
 * both derived from the duration, hold the parts together, so a change to either must fit the
 * sparks' own timing. The variant picks the colours and the bolt texture.
 */
#include "effect/spells/galaxy_ball.h"

#include <algorithm>
#include <cmath>

#include "core/random_uniform_int.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/hold_tweens.h"
#include "effect/engine/sound_effect.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/wave_models.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr float kBallHeight = 12;  // world units above the target, not scaled

struct GalaxyColours {
    std::uint32_t sparks, core, waveInner, waveOuter;
    std::array<std::uint32_t, 4> discs;
};

// By variant: 0 the fire ball, 1 the blue one.
constexpr GalaxyColours kColours[2] = {
    {0xB4C8B450,
     0xA0969632,
     0xC8DC644B,
     0xC8964B4B,
     {0xC8000000, 0xB4FFD700, 0xA0C86432, 0x8C969632}},
    {0xB46450DC,
     0xF06464C8,
     0xC84B4BDC,
     0xC8644B96,
     {0xC8000000, 0xB46464C8, 0xB4643296, 0xB43232C8}},
};

const GalaxyColours& ColoursOf(std::uint8_t variant) {
    return kColours[variant != 0 ? 1 : 0];
}

// The core colour with its alpha byte a replaced by a * num / den.
std::uint32_t CoreAlpha(std::uint32_t core, std::uint32_t num, std::uint32_t den) {
    // Multiplying before dividing keeps the precision: 4/6 of alpha 160 is 640 / 6 = 106. The
    // fraction must not exceed 1, or the result may no longer fit the alpha byte.
    return WithAlpha(core, (core >> 24) * num / den);
}

// A bolt of this spell through the midpoint `through`, end caps on; the fire
// variant swaps the texture. Its segments are 4 to 7, drawn after the
// jitter.
void Bolt(const float* from, const float* through, const float* to, float width, float unit,
          double life, double delay, std::uint8_t variant) {
    const float jitter = (1.8f + 0.4f * U()) * unit;
    // The draw is not negative, so the remainder is 0 to 3 and the bolt gets 4 to 7 segments.
    const std::int32_t segments = 4 + vessik::core::random_uniform_int({0, 2147483647}) % 4;
    auto* bolt = new CLightningVolt(from, through, to, width, jitter, segments, life);
    bolt->taperEnds = 1;
    bolt->time = -delay;
    if (variant == 0) GetEffectTexture(bolt->texture, "thunder_04");
}

void GatheringSparks(const float* ball, float scale, double duration, double gather,
                     std::uint32_t colour) {
    for (int i = 0; i < 100; ++i) {
        float direction[3];
        RandomDirection(direction);
        const float distance = (5 + 2.5f * U()) * scale;
        const float size = (0.3f + 0.3f * U()) * scale;
        const float at[3] = {ball[0] + direction[0] * distance, ball[1] + direction[1] * distance,
                             ball[2] + direction[2] * distance};
        CBillboard* spark = NewBillboard("ball_05", gather, Start(at, size, 0, colour), kLayer);
        if (spark == nullptr) continue;
        SetChannel(spark->positionChannel, TweenVec3To, EaseSquare, {ball[0], ball[1], ball[2]});
        Envelope(*spark, 0.2f, 0.98f);
        // The starts are spread over two thirds of the duration. With a duration of 3 s a spark
        // flies for 0.7 s and the last one leaves at 1.98 s, so it arrives at 2.68 s, just before
        // the strike at 2.7 s.
        spark->time = -(i * duration / 150);
    }
}

// The glow lying on the target itself, growing to full size at 60 % of the
// spell.
void CoreGlow(const float* position, float scale, double duration, double delay,
              std::uint32_t colour) {
    auto* core = Register("ball_05", new CPrimitive(Start(position, 0, 0, colour), kLayer,
                                                    /*lieAcrossAxis=*/0, kUpAxis, duration));
    if (core == nullptr) return;
    SetChannel(core->sizeChannel, TweenVec2ToHold, EaseLinear, {7.5f * scale, 7.5f * scale},
               {0.6f, 0});
    Envelope(*core, 0.6f, 0.98f);
    core->zEnable = 1;
    core->time = -delay;
}

// One strike: three bolts from the ball to the ground point, a puff and a
// thunder ball where they land.
void Strike(const float* ball, const float* ground, float scale, double delay,
            std::uint8_t variant) {
    // The bend lies straight above the ground point at 70 % of the ball's height of 12, so a bolt
    // runs outwards first and then drops steeply. Like that height it does not follow scale;
    // change the two together.
    const float through[3] = {ground[0], ground[1] + 8.4f, ground[2]};
    for (int k = 0; k < 3; ++k)
        Bolt(ball, through, ground, (k == 0 ? 1.0f : 0.5f) * 1.5f * scale, 1.5f * scale, 0.7, delay,
             variant);
    const std::uint32_t twoThirds = CoreAlpha(ColoursOf(variant).core, 4, 6);
    if (CBillboard* puff =
            SpawnBillboardPuff("circle_11", ground, double(0.7f), 9 * scale, twoThirds, kLayer))
        puff->time = -delay;
    CThunderBall::Create(ground, 9 * scale, 1.2f * scale, variant, 1.1)->time = -delay;
}

}  // namespace

namespace efEffect {

CGalaxyBall::CGalaxyBall(const float* centre_, float scale, double duration_, std::uint8_t variant_,
                         double delay)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/-delay, /*mode=*/1),
      duration(duration_),
      radius(5 * scale),
      variant(variant_) {
    std::copy_n(centre_, 3, centre.begin());
}

bool CGalaxyBall::Update(double dt) {
    const double t = time;
    // True in the one step that crosses 0.01 s, so the discs are made once, after the ball's start
    // delay has passed.
    if (t >= 0.01 && t - dt < 0.01) Discs();
    // The crackling stops 0.2 s before the fade. A bolt lives 0.4 s, so the last ones die out
    // about 0.2 s into it.
    if (t < static_cast<double>(fadeStart) * duration - 0.2) {
        const auto g =
            static_cast<float>(std::min(1.0, t / (static_cast<double>(growEnd) * duration)));
        // As g goes from 0 to 1 the bolts grow and come faster: with scale 1 the radius is 5, so
        // ballRadius rises from 0.25 to 1.75 while the interval falls from 0.3 to 0.15 s.
        const float ballRadius = (0.05f + 0.3f * g) * radius;
        const float interval = 0.3f - 0.15f * g;
        for (std::int64_t n = EmissionTicks(t, dt, interval); n > 0; --n) Crackle(ballRadius);
    }
    return t < duration;
}

void CGalaxyBall::Discs() {
    const GalaxyColours& colours = ColoursOf(variant);
    const SpinningDiscs discs{colours.discs, radius, duration, growEnd, fadeStart, 0};
    for (CBillboard* disc : SpawnSpinningDiscs(centre.data(), discs))
        if (disc != nullptr) disc->time = time;  // in step with the ball
}

void CGalaxyBall::Crackle(float ballRadius) {
    for (int k = 0; k < 3; ++k) {
        float direction[3];
        RandomDirection(direction);
        float from[3], to[3], through[3];
        for (int c = 0; c < 3; ++c) {
            from[c] = centre[c] + direction[c] * 0.5f * ballRadius;
            to[c] = centre[c] + direction[c] * 2.2f * ballRadius;
            // The midpoint puts no bend into the bolt, so its crooked shape comes from the jitter
            // alone.
            through[c] = (from[c] + to[c]) / 2;
        }
        Bolt(from, through, to, (k == 0 ? 1.0f : 0.5f) * ballRadius, ballRadius, 0.4, 0, variant);
    }
}

}  // namespace efEffect

// The result keeps a null where a disc could not be made, so callers must test each entry. The
// discs start at time 0; a caller that makes them late has to set their time itself.
std::array<CBillboard*, 4> SpawnSpinningDiscs(const float* position, const SpinningDiscs& discs) {
    static constexpr float kSizes[4] = {1.0f, 0.8f, 1.0f, 1.2f};
    static constexpr float kTurns[3] = {1.0f, -0.8f, 0.6f};
    std::array<CBillboard*, 4> made{};
    for (std::size_t i = 0; i < 4; ++i) {
        const float angle = static_cast<float>(i) * kPi / 4;
        CBillboard* disc =
            Register(i == 0 ? "circle_02" : "galaxy01",
                     new CBillboard(discs.life, Start(position, 0, angle, discs.colours[i]),
                                    i == 0 ? 2 : kLayer));
        if (disc == nullptr) continue;
        const float full = discs.size * kSizes[i];
        SetChannel(disc->sizeChannel, TweenVec2ToHold, EaseLinear, {full, full},
                   {discs.growEnd, 0});
        // The dark first disc does not turn, which is why kTurns has three entries and is read at
        // i - 1. The others make 2 turns, 1.6 turns backwards and 1.2 turns over their life.
        if (i > 0)
            SetChannel(disc->angleChannel, TweenFloatTo, EaseLinear,
                       {angle + kTurns[i - 1] * 2 * kTwoPi});
        Envelope(*disc, 0, discs.fadeStart);
        disc->zEnable = discs.depthTest;
        made[i] = disc;
    }
    return made;
}

void SpawnGalaxyBall(const float* position, std::uint8_t variant, float scale, double duration) {
    const GalaxyColours& colours = ColoursOf(variant);
    const float ball[3] = {position[0], position[1] + kBallHeight, position[2]};
    const double gather = duration / 3 * 0.7;
    // Two thirds of the duration after gather, which is 0.9 of the duration in all: for 3 s the
    // ball starts at 0.7 s and the strike falls at 2.7 s. The ball itself lasts until 3.7 s, so it
    // is still there when the bolts leave it.
    const double strike = duration / 150 * 100 + gather;
    GatheringSparks(ball, scale, duration, gather, colours.sparks);
    CoreGlow(position, scale, duration, gather, colours.core);
    new efEffect::CGalaxyBall(ball, scale, duration, variant, gather);
    for (int i = 0; i < 3; ++i) {
        if (CEffectModel* wave = SpawnWaveModelOnTop(ball, colours.waveInner, 32 * scale,
                                                     colours.waveOuter, 0.3f, 0.5))
            wave->time = -(strike + 0.05 * i);
    }
    // One set of lines is white, the other has the core colour at half its alpha: 80 for the fire
    // ball, 120 for the blue one.
    for (const std::uint32_t colour : {0x78FFFFFFu, CoreAlpha(colours.core, 1, 2)}) {
        auto* lines =
            new efEffect::CConcentrate(ball, 24 * scale, 0.2f, colour, kLayer, 0.15, 0.005);
        lines->time = -strike;
    }
    for (int j = 0; j < 8; ++j) {
        for (int h = 0; h < 2; ++h) {
            const double delay = strike + 0.2 * Unit();
            // The strikes land on two staggered rings: h = 0 gives radius 10 at 0, 45, 90 degrees
            // and so on, h = 1 gives radius 20 at 22.5, 67.5 and so on. The radii do not follow
            // scale, and the random delay spreads the strikes over 0.2 s.
            const float angle = (static_cast<float>(j) + 0.5f * static_cast<float>(h)) * kPi / 4;
            const float r = (0.5f * static_cast<float>(h) + 0.5f) * 20;
            const float ground[3] = {position[0] + std::cos(angle) * r, position[1],
                                     position[2] + std::sin(angle) * r};
            Strike(ball, ground, scale, delay, variant);
        }
    }
    for (const char* sound : {"ef075", "ef104", "ef077"}) PlaySoundEffect(sound, 100, 0);
    PlaySoundEffect("ef940", 100, gather + 0.1);
    for (const char* sound : {"ef146b", "ef930", "ef931", "ef933"})
        PlaySoundEffect(sound, 100, strike);
}
