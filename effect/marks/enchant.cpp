/*
 * Makes short-lived sparkles and hands them over at once; what lasts between calls is the index of
 * the colour cycle. SpawnEffect687 draws on that cycle when its colour has no RGB, and the aura at
 * the end calls it on a timer, so auras and single sparks without a colour share one sequence. The
 * flash and the burst are one-shot and stagger their parts through negative times.
 */
#include "effect/marks/enchant.h"

#include <array>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;

constexpr std::array<std::uint32_t, 7> kEnchantCycle = {0xc83232, 0xc86432, 0x969632, 0x32c832,
                                                        0x5fbeff, 0x3232c8, 0x643296};
std::int32_t g_enchantIndex = 0;

std::uint32_t CycleColour(std::uint32_t colour) {
    // RGB 0 is the request for a cycle colour, so plain black cannot be had: 0x80000000 at index 0
    // becomes 0x80c83232.
    if ((colour & 0x00FFFFFFu) != 0) return colour;
    const std::uint32_t rgb = kEnchantCycle[std::size_t(g_enchantIndex)];
    g_enchantIndex = (g_enchantIndex + 1) % std::int32_t(kEnchantCycle.size());
    return (colour & 0xFF000000u) | rgb;
}

}  // namespace

std::int32_t EnchantColourIndex() {
    return g_enchantIndex;
}

void reset_enchant_colour_cycle_for_testing() {
    g_enchantIndex = 0;
}

float EaseRiseHoldFall(double x) {
    // Takes x from 0 to 1; the pieces meet at 1, so the value does not jump. It gives 0.5 at
    // 0.0375 and again at 0.8.
    if (x < 0.15) return static_cast<float>(std::sqrt(x / 0.15));
    if (x < 0.6) return 1.0f;
    return static_cast<float>(1 - (x - 0.6) / 0.4);
}

void SpawnEffect687(const float* position, std::uint32_t colour, float radius, float size) {
    const float w = (0.4f + 0.4f * U()) * size;
    const float f = 0.5f + 0.3f * U();
    const float bearing = kTwoPi * U();
    const float c[3] = {std::cos(bearing), 0, std::sin(bearing)};
    const float lift = 0.5f * U() * radius;
    const float from[3] = {position[0] + f * radius * c[0], position[1] + lift,
                           position[2] + f * radius * c[2]};
    // The cycle moves on here, before the spark is made, so a refused spark still uses up a
    // colour.
    const std::uint32_t shown = CycleColour(colour);
    const float aimLift = (1 + 0.5f * U()) * radius;
    const float aim[3] = {position[0] + 1.25f * f * radius * c[0], position[1] + aimLift,
                          position[2] + 1.25f * f * radius * c[2]};
    float to[3], along[3];
    for (int i = 0; i < 3; ++i) {
        // The flight overshoots the aim by 0.8 of the way: with radius 1 and f 0.8 the spark goes
        // outwards from 0.8 past 1.0 to 1.16.
        to[i] = aim[i] + 0.8f * (aim[i] - from[i]);
        along[i] = to[i] - from[i];
    }
    auto* spark = Register(
        "ball_02", new CPrimitive(Start(from, 0.8f * w, 2 * w, 0, shown), kLayer, 0, kUpAxis, 0.4));
    if (spark == nullptr) return;
    SetChannel(spark->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*spark, 0.3f, 0.7f);
    const float length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    // A radius of 0 makes start and end coincide; the test avoids dividing by zero and leaves the
    // up axis in place.
    if (length > 0)
        for (int i = 0; i < 3; ++i) spark->axis[std::size_t(i)] = along[i] / length;
    spark->lieAcrossAxis = 1;
    spark->faceEye = 1;
}

void SpawnEffect177(const float* position, std::uint32_t colour, float size) {
    struct Part {
        const char* texture;
        double life;
        float startX, startY, endX, endY, angle;
        std::uint32_t colour;
        float fadeIn, fadeOut;
        double delay;
    };
    const std::uint32_t alpha = colour >> 24;
    const Part parts[] = {
        {"cross_01", 1.0, 0, 0, 1.2f * size, 1.2f * size, kPi / 4, colour, 0.1f, 0.6f, 0},
        {"shine_00", 1.0, 0, 0, 0.3f * size, size, kPi / 4, colour, 0.1f, 0.6f, 0},
        {"shine_00", 1.0, 0, 0, 0.3f * size, size, -kPi / 4, colour, 0.1f, 0.6f, 0},
        {"circle_01", 1.0, 0.2f * size, 0.2f * size, 0.3f * size, 0.3f * size, 0,
         WithAlpha(colour, alpha / 3), 0.1f, 0.6f, 0},
        {"ring00", 0.9, 0.8f * size, 0.8f * size, 0.9f * size, 0.9f * size, 0,
         WithAlpha(0xffffff, alpha / 2), 0.3f, 0.6f, 0.05},
    };
    for (const Part& part : parts) {
        CBillboard* made = NewBillboard(
            part.texture, part.life,
            Start(position, part.startX, part.startY, part.angle, part.colour), kLayer);
        if (made == nullptr) continue;
        // The ease falls back to 0, so endX and endY are the sizes held in the middle, not the
        // last ones.
        SetChannel(made->sizeChannel, TweenVec2To, EaseRiseHoldFall, {part.endX, part.endY});
        Envelope(*made, part.fadeIn, part.fadeOut);
        // The ring waits 0.05 s and lives 0.9 s, so it is gone before the parts that live 1 s.
        made->time = -part.delay;
    }
    PlaySoundEffect("ef906", 100, 0);
}

void SpawnEffect407(const float* position, std::int32_t type) {
    static constexpr std::array<std::uint32_t, 6> kByType = {0x64c85050, 0x646464c8, 0x5064fa14,
                                                             0x64969632, 0x78643296, 0x64c86432};
    const std::uint32_t c = type >= 1 && type <= 6 ? kByType[std::size_t(type - 1)] : 0xc8ffffffu;
    for (int i = 0; i < 3; ++i) {
        for (const float finalSize : {26.6f, 13.3f}) {
            if (CBillboard* puff =
                    SpawnBillboardPuff("circle_04", position, 0.4, finalSize, c, kLayer))
                puff->time = -0.06 * i;
        }
    }
    // Each emitter registers itself and runs 0.15 s at one ray per 0.005 s, about thirty rays; two
    // are white and the third has the type's colour.
    for (const std::uint32_t lines : {0x78ffffffu, 0x78ffffffu, c})
        new efEffect::CConcentrate(position, 63, 0.2f, lines, kLayer, 0.15, 0.005);
    PlaySoundEffect("ef906", 88, 0);
    PlaySoundEffect("ef802", 100, 0);
}

namespace efEffect {

CEffectEnchant::CEffectEnchant(const float* position_, float size_, std::uint32_t colour_)
    : CPointEffect(position_, /*layer=*/5, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/0),
      size(size_),
      colour(colour_) {}

bool CEffectEnchant::Update(double dt) {
    // With RGB 0 each spark takes the next colour, so a lone aura runs through all seven in 0.35
    // s.
    for (std::int64_t n = EmissionTicks(time, dt, 0.05); n > 0; --n)
        SpawnEffect687(position.data(), colour, size, size);
    return true;
}

}  // namespace efEffect
