/*
 * Composes larger hits from ready-made effects: petal falls, knife slashes, flashes, puffs and
 * sparks. The public functions loop over cuts, layers or heights and turn the loop index into a
 * start delay, so the whole show is created in one call and then plays by itself. Some effects
 * take the delay as an argument, while others have their time set below zero after construction.
 * The maple burst is the shared piece, used by both the maple hit and the maple storm.
 */
#include "effect/spells/petal_bursts.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/gathering_fire.h"
#include "effect/hits/knife_flurries.h"
#include "effect/hits/knife_skills.h"
#include "effect/hits/rotate_attack.h"
#include "effect/spells/sakura.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;

// The flurry's four colours by cut: pink, violet, red, white.
constexpr std::array<std::uint32_t, 4> kPetalColours{0xf0c86496, 0xf0643296, 0xf0c83232,
                                                     0xf0ffffff};
// The same colours as the petals but with alpha 0x96 in place of 0xf0; keep the two tables in the
// same order, since one cut index picks from both.
constexpr std::array<std::uint32_t, 4> kKnifeColours{0x96c86496, 0x96643296, 0x96c83232,
                                                     0x96ffffff};

// A "hit1" flash that grows from nothing to 16 square, waiting `delay`.
void CutFlash(const float* at, std::uint32_t colour, double delay) {
    CBillboard* flash = NewBillboard("hit1", 0.2, Start(at, 0, 0, colour), kLayer);
    if (flash == nullptr) return;
    SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {16, 16});
    // The flash is at full strength from the start and fades from 0.7 of its life, that is over
    // its last 0.06 s.
    SetChannel(flash->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0}, {0.7f});
    flash->time = -delay;
}

// The cut index sets both delay and colour: cut 23 starts at 0.69 s and takes entry 3, white. It
// must not be negative, because the remainder is used as an array index.
void SakuraKnifeCut(const float* position, int cut) {
    const double t = 0.03 * cut;
    const std::uint32_t petal = kPetalColours[std::size_t(cut % 4)];
    const std::uint32_t knife = kKnifeColours[std::size_t(cut % 4)];
    const float a = kTwoPi * U();
    // The cut lies on a circle of radius 11.2 around the point, raised by 5.6. The flash, sparks,
    // slash and blossoms share this spot so that they read as one cut.
    const float at[3] = {position[0] + 11.2f * std::cos(a), position[1] + 5.6f,
                         position[2] + 11.2f * std::sin(a)};
    CutFlash(at, petal, t);
    CutFlash(at, petal, t + 0.05);
    SpawnHitSparks(at, 0xc8c86432, 0.1f, 8.0f, 1.0, t);
    SpawnArcHitSparks(at, knife, 6.4f, 16, 0.7f, 0.8, t);
    auto* slash = new efEffect::CKnifeSkill(at, 60.0f, knife, kTwoPi * U(), 0.7f);
    slash->time = -t;
    const float petals[3] = {at[0], at[1] + 1.6f, at[2]};
    // Blossoms start 1.6 above the cut and fall to 8 below it, which is 2.4 below the spell's
    // point. Their delay goes in through the constructor, unlike that of the slash.
    new efEffect::CSakura("sakura", petals, petal, 16.0f, 20, at[1] - 8.0f, kLayer, 0, 2.0, t,
                          0.4f);
    PlaySoundEffect("ef908", 100, t);
}

// One of the storm's leaves: from a ring about 18 units out it swirls in
// and up to 12 units above the point, fluttering as it tumbles. The bulge
// is taken relative to the point so that the path is the same wherever the
// spell stands.
void FlyingLeaf(const float* position, int k) {
    using vessik::core::random_uniform_double;
    using vessik::core::random_uniform_float;
    const double life = 0.7 * random_uniform_double({0.9, 1.1});
    const float a = kTwoPi * U();
    const float m = random_uniform_float({0.9f, 1.1f});
    const float v = random_uniform_float({-0.2f, 0.2f});
    // The start lies 16.2 to 19.8 units out and at most 1.2 units above or below the point.
    const float d[3] = {18 * m * std::cos(a), 6 * v, 18 * m * std::sin(a)};
    const float at[3] = {position[0] + d[0], position[1] + d[1], position[2] + d[2]};
    const float size = 6 * random_uniform_float({0.075f, 0.125f});
    const std::uint32_t colour = k % 2 == 0 ? 0xc8ffffffu : 0xffc83232u;
    CPrimitive* leaf = Register(
        "maple", new CPrimitive(Start(at, size, kTwoPi * U(), colour), 3, 0, kUpAxis, life));
    if (leaf == nullptr) return;
    // The bulge is the negated sum of the start and end offsets from the point. With a start
    // offset of (18, 0, 0) and an end offset of (0, 12, 0) it is (-18, -12, 0). If the target
    // height of 12 changes, the 12 in the bulge must change with it.
    SetChannel(leaf->positionChannel, TweenVec3Parabola, EaseSqrt,
               {position[0], position[1] + 12, position[2]}, {-d[0], -d[1] - 12, -d[2]});
    const float startAngle = (0.6f * U() - 0.3f) * kPi;
    // The flutter covers up to four whole turns in either direction.
    const float span = (16 * U() - 8) * kPi;
    SetChannel(leaf->sizeChannel, TweenSizeTwoPhase, EaseLinear, {0, size}, {startAngle, span});
    Envelope(*leaf, 0.03f, 0.9f);
    leaf->time = -0.005 * k;
}

}  // namespace

void SpawnRedKnifeFlurry(const float* position) {
    SpawnKnifeSkillHit(position, 24, 8.0f, true, 0xc8c83232, 0.03);
}

void SpawnSakuraBlow(const float* position) {
    SpawnPrimitivePuff("circle_11", position, 0.4, 22.5f, 0x64c86496, nullptr);
    // A second copy of the first puff, 0.08 s later, gives a double beat; the pointer is needed
    // just to set that delay.
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", position, 0.4, 22.5f, 0x64c86496, nullptr))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, 45.0f, 0x64ffffff, nullptr);
    new efEffect::CRotateBlow(position, 2.0f, 6.0f, 0, 0.9);
    for (int i = 0; i < 8; ++i) {
        // Each fall ends 6 units below its own start, so the stack keeps its spacing. The last
        // one, i = 7, starts 6.3 up, ends 0.3 above the point and waits 0.49 s.
        const float rise = 0.9f * i;
        const float at[3] = {position[0], position[1] + rise, position[2]};
        new efEffect::CSakura("sakura", at, 0xf0c86496, 14.4f, 40, position[1] + rise - 6.0f,
                              kLayer, 0, 1.5, 0.07 * i, 0.3996000289916992f);
    }
    for (const char* sound : {"ef909", "ef933", "ef044", "ef703", "ef061", "ef810"})
        PlaySoundEffect(sound, 100, 0);
    PlaySoundEffect("ef810", 100, 0.3);
}

void SpawnSakuraKnifeFlurry(const float* position) {
    for (int cut = 0; cut < 24; ++cut) SakuraKnifeCut(position, cut);
}

void SpawnMapleBurst(const float* position, float size, double delay) {
    struct Shower {
        std::uint32_t colour;
        std::int32_t layer;
    };
    constexpr Shower kShowers[4] = {
        {0xc8ffffff, 3}, {0xc8ffffff, 5}, {0xffc83232, 3}, {0xffc83232, 5}};
    for (const Shower& shower : kShowers)
        new efEffect::CSakura("maple", position, shower.colour, 2.4f * size, 30, position[1] - size,
                              shower.layer, 0, 1.5, delay, 0.08f * size);
}

void SpawnMapleHit(const float* position, float size) {
    SpawnRedHitFlash(position, 0.7f * size);
    SpawnRingBurst(position, 0xf0c85032, 0.7f * size, 1, 1.0f, 0);
    SpawnMapleBurst(position, size, 0);
}

void SpawnMapleStorm(const float* position) {
    SpawnGatheringFire(position, 6.0f);
    for (int i = 0; i < 5; ++i) {
        const float at[3] = {position[0], position[1] + 1.2f * i, position[2]};
        // The fifth burst starts 4.8 units up and 1.2 s late; with size 6 its petals fall to 1.2
        // below the storm's point.
        SpawnMapleBurst(at, 6.0f, 0.6 + 0.15 * i);
    }
    for (int k = 0; k < 100; ++k) FlyingLeaf(position, k);
}
