/*
 * Builds the fourth knife skill, the combo, the flurries and the rotating blow out of short-lived
 * billboards, primitives and smaller effects that play by themselves once made. Staggering is
 * settled up front: a piece gets a negative time, or its spawner is handed a delay, so no loop
 * here waits. The flurry spawners only fill in defaults and pass on to SpawnKnifeSkillHit, which
 * stamps CKnifeSkill cuts. CKnifeSkill04 works differently: it is queued with a late start and
 * makes its whole burst in a single Update.
 */
#include "effect/hits/knife_flurries.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/random_engine.h"
#include "effect/engine/pivot_arc.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/knife_skills.h"
#include "effect/hits/rotate_attack.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kKnifeBlue = 0xc86464c8;
constexpr std::uint32_t kFlashBlue = 0xa06464c8;
constexpr std::uint32_t kSparkColour = 0xc8c86432;
// Alpha 0x78 is 120, three quarters of the 160 in kFlashBlue. SpawnKnifeSkillHit works out the
// same ratio for its cuts, so change both together to keep combo and flurry cuts alike.
constexpr std::uint32_t kComboKnife = 0x786464c8;
constexpr float kHalfPi = kPi / 2;

void PlaySounds(std::initializer_list<const char*> names, double delay = 0) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

void Puff(const char* texture, const float* position, double life, float size, std::uint32_t colour,
          double delay) {
    CBillboard* puff = SpawnBillboardPuff(texture, position, life, size, colour, kLayer);
    // A negative time holds the puff back until it has counted up to 0. The null check covers a
    // spawner that made nothing.
    if (puff != nullptr) puff->time = -delay;
}

// The two star flashes of a cut, 0.05 s apart, `delay` s late.
void CutFlashes(const float* position, float size, std::uint32_t colour, double delay) {
    for (int i = 0; i < 2; ++i) {
        CBillboard* flash = NewBillboard("hit1", 0.2, Start(position, 0, 0, colour), kLayer);
        if (flash == nullptr) continue;
        // The flash opens from size 0 to twice `size`, quickly at first and slower towards the end
        // because of the square-root easing.
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {2 * size, 2 * size});
        Envelope(*flash, 0, 0.7f);
        // For a delay of 0.2 the two flashes get times of -0.2 and -0.25.
        flash->time = -(0.05 * i + delay);
    }
}

// Counts and intervals of 0 or less take their defaults.
std::int32_t CountOr(std::int32_t count, std::int32_t fallback) {
    return count <= 0 ? fallback : count;
}
double IntervalOr(double interval, double fallback) {
    return interval <= 0 ? fallback : interval;
}

}  // namespace

namespace efEffect {

// Copies the three floats, because the burst is made in a later Update, when the caller's array
// may be gone.
CKnifeSkill04::CKnifeSkill04(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/-0.15, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
}

// Runs once: the false at the end finishes the effect, so the step length does not matter. The
// delays in the loops count from this call, which puts the "circle_11" rings at 0, 0.05 and 0.1 s.
bool CKnifeSkill04::Update(double) {
    const float* p = position.data();
    const float s = size;
    for (int i = 0; i < 3; ++i) Puff("circle_11", p, 0.4, 2.2f * s, 0x50644bc8, 0.05 * i);
    for (int i = 0; i < 2; ++i) Puff("circle_04", p, 0.4, 2.6f * s, 0x50ffffff, 0.08 * i);
    PlaySounds({"ef909", "ef933", "ef044", "ef703"});
    SpawnGlitterFlash(p, kSparkColour, s, 0);
    for (int i = 0; i < 3; ++i) Puff("circle_30", p, 0.3, 1.6f * s, 0x64c86496, 0.05 * i);
    SpawnArcHitSparks(p, 0x646464c8, 1.4f * s, 24, 1.0f, 1.2, 0);
    for (int i = 0; i < 32; ++i) {
        float u[3];
        RandomDirection(u);
        const float r = U();
        // One random value sets both distance and size, so balls that fly farther are also bigger.
        // For r = 0.25 and s = 2, e is 0.8 and k about 0.41: the ball goes from 0.4 to 0.72 off
        // the centre and grows from about 0.21 to 0.41. Only the distance scales with s; k does
        // not.
        const float e = std::sqrt(r) * s * 0.8f;
        const float k = 0.15f + 1.05f * r;
        const float from[3] = {p[0] + 0.5f * e * u[0], p[1] + 0.5f * e * u[1],
                               p[2] + 0.5f * e * u[2]};
        CBillboard* ball =
            NewBillboard("ball_02", 0.4, Start(from, 0.5f * k, 0, kKnifeBlue), kLayer);
        if (ball == nullptr) continue;
        SetChannel(ball->positionChannel, TweenVec3To, EaseLinear,
                   {p[0] + 0.9f * e * u[0], p[1] + 0.9f * e * u[1], p[2] + 0.9f * e * u[2]});
        SetChannel(ball->sizeChannel, TweenVec2To, EaseSqrt, {k, k});
        Envelope(*ball, 0.1f, 0.7f);
        // Random starts of up to 0.2 s late keep the 32 balls from popping up together.
        ball->time = vessik::core::RandomRange(-0.2, 0);
    }
    return false;
}

}  // namespace efEffect

void SpawnKnifeSkill04(const float* position, float size, float angle) {
    SBillboardParam param = Start(position, 0.3f * size, angle + kHalfPi, kKnifeBlue);
    param.anchor = {kHalfPi, 5 * kHalfPi};
    auto* whirl = Register("wind_00", new CPrimitive(param, kLayer, 0, kUpAxis, 0.3));
    if (whirl != nullptr) {
        SetChannel(whirl->sizeChannel, TweenVec2To, EaseLinear, {size, size});
        // The start angle is angle + pi / 2 and the target lies exactly 2 pi below it, which gives
        // one full backward turn over the 0.3 s life.
        SetChannel(whirl->angleChannel, TweenFloatTo, EaseLinear, {angle + kHalfPi - kTwoPi});
        SetChannel(whirl->anchorChannel, TweenPivotArc, EaseLinear, {0.5f, 0.5f});
        Envelope(*whirl, 0.1f, 0.7f);
        whirl->zEnable = 0;
    }
    // Angle 0 points along +z and pi / 2 along +x. With size 2 the burst sits 1.6 units from the
    // whirl's centre, at the same height.
    const float ahead[3] = {position[0] + 0.8f * size * std::sin(angle), position[1],
                            position[2] + 0.8f * size * std::cos(angle)};
    // The pointer can be dropped because the effect registers itself on construction. `ahead` is a
    // local array, so this also relies on the constructor copying it.
    new efEffect::CKnifeSkill04(ahead, size);
    PlaySounds({"ef907"});
}

void SpawnKnifeSkillCombo(const float* position, std::int32_t count, float size, double interval) {
    count = CountOr(count, 2);
    interval = IntervalOr(interval, 0.2);
    for (std::int32_t k = 0; k < count; ++k) {
        const double d = k * interval;
        CutFlashes(position, size, kFlashBlue, d);
        SpawnHitSparks(position, kSparkColour, 0.1f, size, 1.0, d);
        // The cuts tilt by 45, 135, 225 degrees and so on, which makes the default two cross at
        // right angles.
        auto* cut = new efEffect::CKnifeSkill(position, 7.5f * size, kComboKnife,
                                              kPi / 4 + static_cast<float>(k) * kHalfPi, 0.7f);
        // The constructor starts a cut at time 0, so the delay has to be written afterwards.
        // Flashes, sparks and sound get the same d, which keeps the parts of one cut together.
        cut->time = -d;
        PlaySoundEffect("ef908", 100, d);
    }
}

void SpawnKnifeSkillHit(const float* position, std::int32_t count, float size, bool arcSparks,
                        std::uint32_t colour, double interval) {
    // Multiplying before dividing keeps the rounding loss below one step: alpha 160 gives 480 / 4
    // = 120, and 255 gives 765 / 4 = 191.
    const std::uint32_t knife = WithAlpha(colour, 3 * (colour >> 24) / 4);
    for (std::int32_t k = 0; k < count; ++k) {
        const double d = k * interval;
        // Each cut draws its own place on the ring, so cuts are not evenly spaced and may overlap.
        // The ring has radius 1.4 x size and lies 0.7 x size above the given point.
        const float a = kTwoPi * U();
        const float q[3] = {position[0] + 1.4f * size * std::cos(a), position[1] + 0.7f * size,
                            position[2] + 1.4f * size * std::sin(a)};
        CutFlashes(q, size, colour, d);
        SpawnHitSparks(q, kSparkColour, 0.1f, size, 1.0, d);
        if (arcSparks) SpawnArcHitSparks(q, knife, 0.8f * size, 16, 0.7f, 0.8, d);
        // The tilt is a second random draw, independent of where the cut sits on the ring.
        auto* cut = new efEffect::CKnifeSkill(q, 7.5f * size, knife, kTwoPi * U(), 0.7f);
        cut->time = -d;
        PlaySoundEffect("ef908", 100, d);
    }
}

// The last of the sixteen cuts starts 15 x 0.03 = 0.45 s after the call.
void SpawnKnifeFlurry(const float* position, float size) {
    SpawnKnifeSkillHit(position, 16, size, false, kFlashBlue, 0.03);
}

// The defaults are filled in here because SpawnKnifeSkillHit takes its arguments as they are: a
// count of 0 would draw nothing, and an interval of 0 would start all cuts at once.
void SpawnKnifeFlurrySlow(const float* position, std::int32_t count, float size, double interval) {
    SpawnKnifeSkillHit(position, CountOr(count, 6), size, false, kFlashBlue,
                       IntervalOr(interval, 0.06));
}

void SpawnKnifeFlurryFast(const float* position, std::int32_t count, float size, double interval) {
    SpawnKnifeSkillHit(position, CountOr(count, 16), size, false, kFlashBlue,
                       IntervalOr(interval, 0.03));
}

void SpawnRotateBlowBurst(const float* position, float size) {
    const float s = size;
    SpawnPrimitivePuff("circle_11", position, 0.4, 3.75f * s, 0x64c86432, nullptr);
    if (CBillboard* second =
            SpawnPrimitivePuff("circle_11", position, 0.4, 3.75f * s, 0x64c86432, nullptr))
        second->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, 7.5f * s, 0x64ffffff, nullptr);
    new efEffect::CRotateBlow(position, s, s / 3, 0, 0.9);
    for (int i = 0; i < 40; ++i) {
        const float a = kTwoPi * U();
        // U() = 0 puts the spark on the circle of radius s and U() = 1 at half that radius, so the
        // middle stays free.
        const float rho = s * (1 - 0.5f * U());
        const float from[3] = {position[0] + rho * std::cos(a), position[1],
                               position[2] + rho * std::sin(a)};
        auto* spark =
            Register("ball_03", new CPrimitive(Start(from, 0.03f * s, 0.25f * s, 0, 0xc8c83232),
                                               kLayer, 1, kUpAxis, 0.5));
        if (spark == nullptr) continue;
        // The width stays at 0.03 x s while the height doubles from 0.25 x s, so the spark
        // stretches as it climbs 6 x s in its 0.5 s life.
        SetChannel(spark->sizeChannel, TweenVec2To, EaseLinear, {0.03f * s, 0.5f * s});
        SetChannel(spark->positionChannel, TweenVec3To, EaseLinear,
                   {from[0], from[1] + 6 * s, from[2]});
        Envelope(*spark, 0.2f, 0.7f);
        spark->faceEye = 1;
        spark->zEnable = 0;
        // Random starts spread the sparks over the blow instead of releasing them together: Unit()
        // = 0.5 means 0.4 s late.
        spark->time = -0.8 * Unit();
    }
    for (int i = 0; i < 40; ++i) {
        const double life = 0.3 + 0.15 * Unit();
        const float w = (0.02f + 0.04f * U()) * 0.5f * s;
        const float h = (0.8f + 0.8f * U()) * 0.5f * s;
        const float b = kTwoPi * U();
        // The streaks use a wider band than the sparks, from 1.4 x s down to 0.7 x s, so the two
        // overlap only in part.
        const float rho = s * (1.4f - 0.7f * U());
        const float q[3] = {position[0] + rho * std::cos(b), position[1],
                            position[2] + rho * std::sin(b)};
        // The cap keeps the rounded alpha at 255 or less; a larger value would lose its top bits
        // in the shift by 24 and turn the streak nearly transparent. At U() = 0.5, f is 0.8 and
        // alpha 204.
        const float f = std::min(0.6f + 0.4f * U(), 1.0f);
        const auto alpha = static_cast<std::uint32_t>(std::floor(f * 255 + 0.5f));
        const float rise = (3 + 1.5f * U()) * s;
        auto* streak = Register(
            "effect06",
            new CPrimitive(Start(q, w, h, 0, alpha << 24 | 0xc85032), kLayer, 1, kUpAxis, life));
        if (streak == nullptr) continue;
        SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {q[0], q[1] + rise, q[2]});
        Envelope(*streak, 0.2f, 0.8f);
        streak->faceEye = 1;
        streak->zEnable = 0;
        streak->time = -0.8 * Unit();
    }
    PlaySounds({"ef909", "ef933", "ef044", "ef703", "ef061", "ef810"});
    // The second "ef810" repeats the one just started, 0.3 s into the blow.
    PlaySoundEffect("ef810", 100, 0.3);
    PlaySounds({"ef931", "ef077"});
}
