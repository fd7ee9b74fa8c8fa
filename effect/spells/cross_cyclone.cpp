/*
 * Builds two large spells, a wind column with spirals of crosses and a five-pointed star of
 * pillars inside a ring, from many small effects. Each spawn function creates all its parts in one
 * call; a part that should appear later gets a negative time, so the build-up over time comes from
 * the parts' own clocks and not from later calls. The row functions at the end unpack a request
 * into position and scale and return null.
 */
#include "effect/spells/cross_cyclone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/random_uniform_int.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/healing/cure_bad_status.h"
#include "effect/hits/upper_pillar.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

constexpr double kPiDouble = std::numbers::pi;

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// One spinning streak of the wind column, lying flat.
void WindStreak(const float* at, float w, double delay) {
    auto* streak =
        Register("wind_00", new CPrimitive(Start(at, w, kTwoPi * U(), 0x3cffffff), /*layer=*/2,
                                           /*lieAcrossAxis=*/1, kUpAxis, /*life=*/0.5));
    if (streak == nullptr) return;
    const float rate = 0.5f + 0.5f * U();
    // A random bit picks the direction of spin, so neighbouring streaks don't all turn the same
    // way.
    SetChannel(streak->angleChannel, TweenFloatBy, EaseLinear, {RawBit() ? rate : -rate});
    SetChannel(streak->sizeChannel, TweenVec2To, EaseSqrt, {4 * w, 4 * w});
    Envelope(*streak, 0.2f, 0.6f);
    streak->zEnable = 1;
    streak->time = -delay;
}

void WindColumn(const float* p, float s) {
    for (int i = 0; i < 100; ++i) {
        const float w = (4 + 2 * U()) * s;
        const float at[3] = {p[0], p[1] + 12.0f * static_cast<float>(i) / 100, p[2]};
        // The delay grows with height, so the column rises in about a second: i = 50 sits 6 units
        // up and starts at 0.5 s, with a second streak at 0.8 s. Only the width follows s; the
        // height stays 12.
        for (int j = 0; j < 2; ++j) WindStreak(at, w, i / 100.0 + 0.3 * j);
    }
}

// One cross of a spiral, at `delay` q, sinking while it spins and flickers.
void SpiralCross(const float* p, float a0, float r, double q, int m) {
    // Later crosses start higher, 12 units up at q = 1.7, so the delay alone makes the spiral
    // climb.
    const auto h = static_cast<float>(q / 1.7 * 12);
    // Only m turns the angle, not the spiral's own start delay: over m = 0 to 49 it sweeps about
    // 47 degrees.
    const auto a = static_cast<float>(a0 + (0.003 * m / 1.7) * 3 * kPiDouble);
    float o[3] = {std::cos(a) * r, 0, std::sin(a) * r};
    // Half of the crosses are moved to the opposite side of the axis, so one spiral shows as two
    // arms.
    if ((vessik::core::random_uniform_int({0, 2147483647}) & 1) != 1)
        for (float& c : o) c = -c;
    const float x[3] = {p[0] + o[0], p[1] + h + o[1], p[2] + o[2]};
    const double life = (0.5 + 0.3 * U()) * 2;
    const float z = (0.4f + 0.6f * U()) * 0.6f;
    const float b = kTwoPi * U();
    auto* cross = Register("cross_00", new CBillboard(life, Start(x, z, b, 0xc86464c8), 5));
    if (cross == nullptr) return;
    const float sink = 1 + U();
    SetChannel(cross->positionChannel, TweenVec3To, EaseSquare, {x[0], x[1] - sink, x[2]});
    const float sigma = RawBit() ? -1.0f : 1.0f;
    // Turns by between half and a full turn, either way.
    SetChannel(cross->angleChannel, TweenFloatTo, EaseLinear, {b + sigma * (kTwoPi - kPi * U())});
    const std::uint32_t n = vessik::core::random_u32();
    // 128 to 254 scaled by 200 / 255 in whole numbers gives 100 to 199, which stays below the
    // starting alpha of 200.
    const std::uint32_t target = (128 + n % 127) * 200 / 255;
    SetChannel(cross->alphaChannel, TweenFloatTo, EaseAbsSinFive,
               {static_cast<float>(target) / 255.0f});
    cross->zEnable = 1;
    cross->speed = 1.5;
    cross->time = -q;
}

void CrossSpirals(const float* p) {
    for (int k = 0; k < 30; ++k) {
        const double e = 0.05 * k;
        // Angle and radius are drawn once per spiral, so its 50 crosses follow one curve. The
        // radius runs from 8.8 to 13.2 whatever the spell's scale.
        const float a0 = kTwoPi * U();
        const float r = (0.8f + 0.4f * U()) * 11;
        for (int m = 0; m < 50; ++m) SpiralCross(p, a0, r, 0.007 * m + e, m);
    }
}

void Pillar(const float* at, float s, std::uint32_t colour, double delay) {
    auto* pillar = new efEffect::CUpper(at, s, colour, 1.0f, /*playSounds=*/false,
                                        /*particleLayer=*/5);
    pillar->time = -delay;
}

void MagicCircle(const float* p, float s) {
    // The size of 16 * s matches the distance of the outermost pillars and must change with it.
    auto* circle = Register("magic_00", new CPrimitive(Start(p, 16 * s, 0, 0xc8c83232), 5,
                                                       /*lieAcrossAxis=*/1, kUpAxis, 2.5));
    if (circle == nullptr) return;
    SetChannel(circle->colourChannel, TweenVec4To, EaseLinear,
               {50 / 255.0f, 200 / 255.0f, 50 / 255.0f, 200 / 255.0f});
    Envelope(*circle, 0.4f, 0.8f);
    circle->zEnable = 1;
}

}  // namespace

std::uint32_t ColourFromFractions(float alpha, float red, float green, float blue) {
    const auto byte = [](float f) {
        // Rounds to the nearest byte before clamping: 200 / 255 gives back 200, and 1.2 gives 306,
        // held at 255. Without the clamp an overflow would spill into the neighbouring channel.
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>(f * 255 + 0.5f), 0, 255));
    };
    return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

void SpawnCrossCyclone(const float* position, float scale) {
    WindColumn(position, scale);
    CrossSpirals(position);
    for (int i = 0; i < 2; ++i) {
        const float at[3] = {position[0], position[1] + 3.6f * static_cast<float>(i), position[2]};
        auto* cure = new efEffect::CCureBadStatus(at, 2 * scale, 0x78ffffff, 16 * scale);
        // The second, 3.6 units higher, starts half a second after the first.
        cure->time = -0.5 * i;
    }
    PlaySounds({"ef048", "ef071", "ef075"}, 0);
    PlaySounds({"ef108", "ef112"}, 0.3);
    PlaySounds({"ef121"}, 0);
}

void SpawnPentagramPillars(const float* p, float s) {
    MagicCircle(p, s);
    // The star's points in drawing order.
    const double rays[5] = {0.5 * kPiDouble, 1.7 * kPiDouble, 0.9 * kPiDouble, 2.1 * kPiDouble,
                            1.3 * kPiDouble};
    // The rays lie 72 degrees apart and grow outward together, 0.05 s a step. At i = 0 the
    // distance is 0, so all five pillars stand on the centre.
    for (int i = 0; i <= 10; ++i) {
        const float f = static_cast<float>(i) / 10;
        const float d = 16 * s * f;
        const std::uint32_t c =
            ColourFromFractions(200 / 255.0f, 200 / 255.0f, (50 + 30 * f) / 255.0f, 50 / 255.0f);
        for (const double ray : rays) {
            const auto a = static_cast<float>(ray);
            const float at[3] = {p[0] + std::cos(a) * d, p[1], p[2] + std::sin(a) * d};
            Pillar(at, s, c, 0.05 * i);
        }
    }
    for (int k = 0; k <= 50; ++k) {
        const float g = static_cast<float>(k) / 50;
        const std::uint32_t c = ColourFromFractions(200 / 255.0f, (200 - 150 * g) / 255.0f,
                                                    (50 + 150 * g) / 255.0f, 50 / 255.0f);
        // The two opposite points close the ring after half the steps, about 1 s; the remaining
        // steps go over it again in later colours. k = 50 returns to the place of k = 0.
        const auto a = static_cast<float>(k * 2 * kPiDouble / 50 + kPiDouble / 2);
        const float dx = std::cos(a) * 16 * s;
        const float dz = std::sin(a) * 16 * s;
        const float ahead[3] = {p[0] + dx, p[1], p[2] + dz};
        const float behind[3] = {p[0] - dx, p[1], p[2] - dz};
        Pillar(ahead, s, c, 0.04 * k);
        Pillar(behind, s, c, 0.04 * k);
    }
    for (int n = 0; n < 2; ++n) PlaySounds({"ef064", "ef109", "ef802"}, 0.15 * n);
    PlaySounds({"ef104"}, 0);
    PlaySounds({"ef104"}, 0.5);
}

namespace effect_rows {

CEffect* CrossCycloneRow(const EffectRequest& r) {
    SpawnCrossCyclone(r.position.data(), r.scale);
    return nullptr;
}

CEffect* PentagramPillarsRow(const EffectRequest& r) {
    SpawnPentagramPillars(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
