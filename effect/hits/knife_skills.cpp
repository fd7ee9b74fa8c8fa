/*
 * Makes knife cuts and the bursts around them. A CKnifeSkill stamps its flashes over several
 * updates, while the spawners lay rings, stars, sparks and balls round it in one call and keep no
 * handle. The ring bursts build on each other: the blue and orange forms turn degrees into radians
 * and call SpawnKnifeRingBurst, which adds rings and sounds to SpawnKnifeBurst, which adds a cut
 * to BurstParts. One given colour feeds them all, with the fainter shades derived from its alpha.
 */
#include "effect/hits/knife_skills.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr double kFlashInterval = 0.04;
constexpr std::int32_t kFlashes = 3;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr std::uint32_t kBlue = 0xc86464c8;
constexpr std::uint32_t kOrange = 0xdcc85032;
constexpr std::uint32_t kSparkColour = 0xc8c86432;
constexpr std::uint32_t kCrossColour = 0xc8643296;

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// A puff whose start is put off by `delay` seconds.
void Puff(const char* texture, const float* position, double life, float size, std::uint32_t colour,
          std::int32_t layer, double delay) {
    CBillboard* puff = SpawnBillboardPuff(texture, position, life, size, colour, layer);
    if (puff != nullptr) puff->time = -delay;
}

// The puffs of the ring bursts: three "circle_11" 0.05 s apart and two
// "circle_04" 0.08 s apart.
void ScreenRings(const float* position, float size) {
    // The last of these rings starts at 0.1 s and the last white one below at 0.08 s, so with
    // lives of 0.4 s the set is gone after half a second.
    for (int i = 0; i < 3; ++i)
        Puff("circle_11", position, 0.4, 2.2f * size, 0x50644bc8, kLayer, 0.05 * i);
    for (int i = 0; i < 2; ++i)
        Puff("circle_04", position, 0.4, 2.6f * size, 0x50ffffff, kLayer, 0.08 * i);
}

// The ring set shared by the cross hit and the shockwave.
void WideRings(const float* position, float size) {
    // Each "circle_11" gets a "circle_02" of the same size and start on layer 6 instead of kLayer.
    // The sixth pair starts at 0.25 s, close to the fourth white ring at 0.24 s.
    for (int i = 0; i < 6; ++i) {
        Puff("circle_11", position, 0.4, 2.2f * size, 0x50644bc8, kLayer, 0.05 * i);
        Puff("circle_02", position, 0.4, 2.2f * size, 0x80808080, 6, 0.05 * i);
    }
    for (int i = 0; i < 4; ++i)
        Puff("circle_04", position, 0.4, 2.6f * size, 0x50ffffff, kLayer, 0.08 * i);
}

// What differs between the bursts: the arc sparks and the balls are coloured separately, and the
// delay in seconds is added to the start of each part.
struct BurstColours {
    std::uint32_t arcs;
    std::uint32_t balls;
    double delay;
};

// The glitter, puffs, arc sparks and 32 balls round a cut.
void BurstParts(const float* position, float size, const BurstColours& c) {
    SpawnGlitterFlash(position, kSparkColour, size, c.delay);
    for (int i = 0; i < 3; ++i)
        Puff("circle_30", position, 0.3, 1.6f * size, 0x64c86496, kLayer, 0.05 * i + c.delay);
    SpawnArcHitSparks(position, c.arcs, 1.4f * size, 24, 1.0f, 1.2, c.delay);
    for (int i = 0; i < 32; ++i) {
        const float e = U() * kTwoPi;
        const float t = U() * kTwoPi;
        // Two random angles give a vector of length 1, with sin(e) as its height. Even draws of e
        // crowd the directions towards straight up and straight down.
        const float u[3] = {std::cos(t) * std::cos(e), std::sin(e), std::sin(t) * std::cos(e)};
        const float r = U();
        // The draw that sets the distance also sets the size, so far balls are the big ones. For r
        // = 1 and size 1, d is 0.8 and w 1.2: the ball moves from 0.4 to 0.72 off the centre while
        // growing from 0.6 to 1.2.
        const float d = std::sqrt(r) * size * 0.8f;
        const float w = 0.15f + 1.05f * r;
        const float from[3] = {position[0] + 0.5f * d * u[0], position[1] + 0.5f * d * u[1],
                               position[2] + 0.5f * d * u[2]};
        CBillboard* ball = NewBillboard("ball_02", 0.4, Start(from, 0.5f * w, 0, c.balls), kLayer);
        if (ball == nullptr) continue;
        SetChannel(ball->positionChannel, TweenVec3To, EaseLinear,
                   {position[0] + 0.9f * d * u[0], position[1] + 0.9f * d * u[1],
                    position[2] + 0.9f * d * u[2]});
        SetChannel(ball->sizeChannel, TweenVec2To, EaseSqrt, {w, w});
        Envelope(*ball, 0.1f, 0.7f);
        ball->time = vessik::core::RandomRange(0, -0.2) - c.delay;
    }
}

}  // namespace

namespace efEffect {

// Three floats are copied from the caller's pointer, since the flashes are made in later updates.
// A caller wanting a late cut sets `time` negative after construction.
CKnifeSkill::CKnifeSkill(const float* position_, float size_, std::uint32_t colour_, float angle_,
                         float stretch_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      colour(colour_),
      angle(angle_),
      stretch(stretch_) {
    std::copy_n(position_, 3, position.begin());
}

bool CKnifeSkill::Update(double dt) {
    // Counts the 0.04 s marks passed in this step, so a long frame can stamp several flashes at
    // once and a short one none.
    const std::int64_t ticks = EmissionTicks(time, dt, kFlashInterval);
    for (std::int64_t i = 0; i < ticks; ++i) {
        // The flash begins as an upright sliver without width and ends as a line without height.
        // Size 7.5 and stretch 1 give a start of 0 by 0.375 and an end of 7.5 by 0.
        CBillboard* flash = NewBillboard(
            "ball_03", 0.2, Start(position.data(), 0, size * stretch / 20, angle, colour), kLayer);
        if (flash != nullptr) {
            SetChannel(flash->sizeChannel, TweenVec2To, EaseLinear, {size, 0});
            Envelope(*flash, 0.1f, 0.7f);
        }
        // Counted even when no billboard was made, so the effect still ends. Returning inside the
        // loop drops leftover ticks of a long frame and holds the cut to three flashes.
        if (++flashCount >= kFlashes) return false;
    }
    return true;
}

}  // namespace efEffect

// For kBlue, alpha 200 becomes 100, which gives 0x646464c8, the arc colour SpawnKnifeBurstDelayed
// writes out as a constant.
std::uint32_t KnifeRingColour(std::uint32_t colour) {
    return WithAlpha(colour, (colour >> 24) >> 1);
}

// Dividing first drops the remainder: alpha 200 gives 160, but 204 also gives 160, and anything
// below 5 gives 0.
std::uint32_t KnifeStarColour(std::uint32_t colour) {
    return WithAlpha(colour, 4 * ((colour >> 24) / 5));
}

// Rounds down in the same way as the stars: alpha 200 gives 120 and kOrange's 220 gives 132.
std::uint32_t KnifeFlashColour(std::uint32_t colour) {
    return WithAlpha(colour, 3 * ((colour >> 24) / 5));
}

// The order matters: -30 becomes 330, and a negative facing then mirrors it to 30 degrees, about
// 0.52 rad. 360 is added only once, so -400 ends as -40. A facing of 0 does not mirror.
float KnifeAimAngle(float degrees, float facing) {
    if (degrees < 0) degrees += 360;
    if (facing < 0) degrees = 360 - degrees;
    return degrees * kDegreesToRadians;
}

void SpawnKnifeHit(const float* position, std::uint32_t colour, float size) {
    // All parts use the reduced size, so the cut is 7.5 x 0.8 = 6 times the given size long.
    const float s = 0.8f * size;
    for (int i = 0; i < 2; ++i)
        Puff("circle_11", position, 0.4, 2 * s, KnifeRingColour(colour), kLayer, 0.05 * i);
    for (int j = 0; j < 2; ++j) {
        CBillboard* star =
            NewBillboard("hit1", 0.2, Start(position, 0, 0, KnifeStarColour(colour)), kLayer);
        if (star == nullptr) continue;
        SetChannel(star->sizeChannel, TweenVec2To, EaseSqrt, {2 * s, 2 * s});
        Envelope(*star, 0, 0.7f);
        star->time = -0.05 * j;
    }
    SpawnHitSparks(position, kSparkColour, 0.1f, s, 1.0, 0);
    // The tilt of -0.1 rad, about 6 degrees, keeps the cut from lying quite level.
    new efEffect::CKnifeSkill(position, 7.5f * s, KnifeFlashColour(colour), -0.1f, 1.0f);
    PlaySounds({"ef908", "sb020"});
}

void SpawnKnifeHitBlue(const float* position, float size) {
    SpawnKnifeHit(position, kBlue, size);
}

void SpawnKnifeBurst(const float* position, std::uint32_t colour, float size, float knifeSize,
                     float knifeAngle) {
    BurstParts(position, size, {KnifeRingColour(colour), colour, 0});
    new efEffect::CKnifeSkill(position, knifeSize, KnifeFlashColour(colour), knifeAngle, 1.0f);
}

void SpawnKnifeBurstDelayed(const float* position, float size, double delay) {
    // No colour can be chosen here: the arcs take the half-alpha blue that KnifeRingColour would
    // give for kBlue, and the balls take kBlue itself.
    BurstParts(position, size, {0x646464c8, kBlue, delay});
}

void SpawnKnifeRingBurst(const float* position, std::uint32_t colour, float size,
                         float knifeAngle) {
    ScreenRings(position, size);
    PlaySounds({"ef909", "ef933", "ef044", "ef703"});
    SpawnKnifeBurst(position, colour, size, 7.5f * size, knifeAngle);
}

void SpawnKnifeRingBurstBlue(const float* position, float size, float degrees, float facing) {
    SpawnKnifeRingBurst(position, kBlue, size, KnifeAimAngle(degrees, facing));
}

void SpawnKnifeRingBurstOrange(const float* position, float size, float degrees, float facing) {
    SpawnKnifeRingBurst(position, kOrange, size, KnifeAimAngle(degrees, facing));
}

void SpawnKnifeCrossHit(const float* position, float size) {
    // Calls SpawnKnifeBurst below rather than SpawnKnifeRingBurst, so the rings and sounds are
    // made once for the whole hit and not once per burst.
    WideRings(position, size);
    for (int i = 0; i < 2; ++i)
        SpawnKnifeBurst(position, kCrossColour, size, 7.5f * size, -1.6707964f);
    PlaySounds({"sb006", "ef908", "ef909", "ef933", "ef044", "ef703"});
}

void SpawnShockwaveHit(const float* position, float size) {
    WideRings(position, size);
    // Both rounds start at the same moment, so the second thickens the first instead of following
    // it. Their sizes, 0.6 and 0.72 x size, are well below the 2.2 and 2.6 x size of the rings.
    for (int i = 0; i < 2; ++i) {
        SpawnBallGlitter(position, kSparkColour, 0.6f * size);
        SpawnRingBurst(position, 0xf0c83232, 0.6f * size, 2, 1.4f, 0);
        SpawnArcHitSparks(position, 0xf0c83232, 0.72f * size, 12, 1.0f, 0.8, 0);
    }
    PlaySounds({"sb005", "sb001", "sb006", "ef933", "ef044", "ef703"});
}
