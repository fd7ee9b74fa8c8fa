/*
 * Builds three blessings from shared helpers: LayPillars for the hanging light and Sparkle for one
 * falling cross. CRevival lays its pillars at construction and then works through sparkles,
 * flashes and swirls by its clock, ending on a count of swirls. CFortune waits for its first
 * Update to lay them, since it can be started with a delay, and ends by time. SpawnStarBurst keeps
 * no state: it makes all its particles in one call.
 */
#include "effect/healing/revival.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;

// Pillar sizes: the top sits `top` above the point and the pillar grows
// down from it by `drop`.
struct PillarShape {
    // Both are lengths in world units already multiplied by the size. The revival's 9.6 and 6 at
    // size 1 hang the pillar from 9.6 down to 3.6 above the point.
    float top, drop;
    double life;
    std::uint32_t colour;
};

// Two upright quads that turn about their axis to face the eye, their
// textures scrolling sideways in opposite directions. With `endColour` the
// colour shifts to it over the life.
void LayPillars(const float* at, float size, const PillarShape& shape,
                const std::uint32_t* endColour) {
    const float top[3] = {at[0], at[1] + shape.top, at[2]};
    for (int i = 0; i < 2; ++i) {
        SBillboardParam param = Start(top, 0.5f * size, 0, 0, shape.colour);
        param.anchor = {0, 1};
        param.uvRect = {0, 0.01f, 1, 1};
        auto* quad = new CPrimitive(param, kLayer, /*lieAcrossAxis=*/1, kUpAxis, shape.life);
        quad->faceEye = 1;
        CBillboard* pillar = Register("effect01", quad);
        if (pillar == nullptr) continue;
        // Hanging from its top (pivot at the top edge), the quad spans twice
        // its half height: half the drop makes it reach `drop` below the top
        // and no further, so it stays above the point.
        SetChannel(pillar->sizeChannel, TweenVec2To, EaseRoot4, {1.2f * size, -0.5f * shape.drop});
        // The first and third components move together, so the texture window slides sideways
        // without changing its width.
        const float rate = i == 0 ? 0.5f : -0.5f;
        SetChannel(pillar->uvRectChannel, TweenVec4By, EaseLinear, {rate, 0, rate, 0});
        Envelope(*pillar, 0.2f, 0.8f);
        pillar->zEnable = 0;
        // Without an end colour the channel is left alone and the pillar keeps shape.colour.
        if (endColour != nullptr) {
            const std::array<float, 4> to = ColourFractions(*endColour);
            SetChannel(pillar->colourChannel, TweenVec4To, EaseLinear,
                       {to[0], to[1], to[2], to[3]});
        }
    }
}

// Where a sparkle scatters: `near` + `span` x r times the size from the
// point; `k` scales its size and fall.
struct SparkleShape {
    // A negative span draws sparkles inwards from near: the revival's 0.6 and -0.5 give 0.35 x
    // size for a draw of 0.5.
    float k, near, span;
};

// One falling, spinning, twinkling "cross_00"; `colour` gives its colour
// once the shared draws before it are taken.
template <typename ColourOf>
void Sparkle(const float* at, float size, const SparkleShape& shape, ColourOf colourOf) {
    const double life = 1.2 + 0.6 * RandomUnit();
    const float half = (0.15f + 0.15f * U()) * shape.k * size;
    const float a = kTwoPi * U();
    const float b = kTwoPi * U();
    const float distance = (shape.near + shape.span * U()) * size;
    // Rise and the fall below share the same base of 5 x k x size but are drawn separately, so a
    // sparkle ends near the point's own height, a little above or below it.
    const float rise = (5 + U()) * shape.k * size;
    const float start[3] = {at[0] + std::cos(b) * distance, at[1] + rise,
                            at[2] + std::sin(b) * distance};
    const float fall = (5 + U()) * shape.k * size;
    // Called at this place in the sequence because the callback may itself draw a random number,
    // as the fortune's does; moving it would change which draws the spin and twinkle receive.
    const std::uint32_t colour = colourOf();
    const float spin = RawBit() ? -1.0f : 1.0f;
    const float turn = a + spin * (kTwoPi - kPi * U());
    // Gives 100 to 199 as a fraction of 255, about 0.39 to 0.78.
    const float twinkle = static_cast<float>(100 + vessik::core::random_u32() % 100) / 255;
    CBillboard* made =
        Register("cross_00", new CBillboard(life, Start(start, half, a, colour), kLayer));
    if (made == nullptr) return;
    SetChannel(made->positionChannel, TweenVec3To, EaseSquare,
               {start[0], start[1] - fall, start[2]});
    SetChannel(made->angleChannel, TweenFloatTo, EaseLinear, {turn});
    SetChannel(made->alphaChannel, TweenFloatTo, EaseFastBlink, {twinkle});
    made->zEnable = 1;
}

// The brightened channels may pass 1 and are left so, because CFortune blends them first;
// SparkleChannelByte limits the result afterwards. A red byte of 200 becomes 0.784 + 0.3 = 1.084.
std::array<float, 4> SparkleColour(std::uint32_t argb) {
    const std::array<float, 4> f = ColourFractions(argb);
    return {f[0] + 0.3f, f[1] + 0.3f, f[2] + 0.3f, f[3]};
}

}  // namespace

// Both limits must be tested before the conversion: a value above 1 could spill into the
// neighbouring channel once shifted, and converting a negative float to an unsigned type is
// undefined.
std::uint32_t SparkleChannelByte(float value) {
    if (value >= 1) return 255;
    if (value <= 0) return 0;
    return static_cast<std::uint32_t>(value * 255 + 0.5f);
}

namespace efEffect {

CRevival::CRevival(const float* position_, float size_, std::int32_t flashWaves_, float flashSize_,
                   std::uint8_t pale_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      flashWaves(flashWaves_),
      flashSize(flashSize_),
      pale(pale_) {
    std::copy_n(position_, 3, position.begin());
    LayPillars(position.data(), size,
               {9.6f * size, 6 * size, 1.8, pale != 0 ? 0x50ffffffu : 0x505a5ae6u}, nullptr);
    PlaySoundEffect("ef107", 100, 0);
}

bool CRevival::Update(double dt) {
    if (time <= 1.0) {
        const std::uint32_t colour = pale != 0 ? 0xc86464c8 : 0xc83232c8;
        for (std::int64_t n = EmissionTicks(time, dt, 0.02); n > 0; --n)
            Sparkle(position.data(), size, {1, 0.6f, -0.5f}, [colour] { return colour; });
    }
    // Holds for the one frame that crosses 1.2 s, such as 1.18 to 1.21, so the flashes are made
    // once.
    if (time >= 1.2 && time - dt < 1.2) Flashes();
    if (time >= 1.2) {
        const std::uint32_t colour = pale != 0 ? 0x506464c8 : 0x503232c8;
        const float at[3] = {position[0], position[1] + 0.1f, position[2]};
        for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
            const double life = 0.7 + 0.2 * RandomUnit();
            const float s = 2.5f * size * (0.8f + 0.4f * U());
            SpawnWindSwirl(life, at, 0.4f * s, s, colour, kLayer);
            SpawnWindSwirl(life, at, 0.2f * s, 0.7f * s, colour, kLayer);
            // Leaves in the middle of the loop, so a long frame with ticks to spare still stops at
            // ten pairs.
            if (++swirlCount >= 10) return false;
        }
    }
    return true;
}

void CRevival::Flashes() {
    const float* p = position.data();
    if (flashSize > 0) {
        const float centre[3] = {p[0], p[1] + 0.5f * size, p[2]};
        SpawnCrossFlash(centre, 0xc8ffffff, 1.5, 4 * flashSize, 0, 0);
    }
    // All waves are made in this one call; wave i passes 0.05 x i as its last argument, so i = 3
    // passes 0.15 and no later update has to count waves.
    for (std::int32_t i = 0; i < flashWaves; ++i) {
        for (int j = 0; j < 2; ++j) {
            const float a = kTwoPi * U();
            const float b = kTwoPi * U();
            float d[3];
            DirectionFromAngles(a, b, d);
            const float reach = 3 * (1 + U());
            const float at[3] = {p[0] + reach * d[0], p[1] + 2.5f + reach * d[1],
                                 p[2] + reach * d[2]};
            const double life = 1 + 0.5 * U();
            const float k = j == 0 ? 2.0f : 4.0f;
            const float flash = (0.8f + 0.4f * U()) * 0.3f * k * size;
            SpawnCrossFlash(at, 0xff6464c8, life, flash, 0.7853982f, 0.05 * i);
        }
    }
    if (flashWaves != 0) {
        PlaySoundEffect("ef108", 100, 0);
        PlaySoundEffect("ef112", 100, 0);
    }
}

// The brightened sparkle colours are worked out once here, so each sparkle needs just a blend.
CFortune::CFortune(const float* position_, std::uint32_t firstColour_, std::uint32_t secondColour_,
                   double duration_, float size_, double startTime)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, startTime, /*mode=*/1),
      duration(duration_),
      size(size_),
      firstColour(firstColour_),
      secondColour(secondColour_),
      firstSparkle(SparkleColour(firstColour_)),
      secondSparkle(SparkleColour(secondColour_)) {
    std::copy_n(position_, 3, position.begin());
}

bool CFortune::Update(double dt) {
    // Laying the pillars in the constructor would show them before a delayed start, so the first
    // run does it and the flag keeps later runs from repeating it.
    if (started == 0) {
        started = 1;
        LayPillars(position.data(), size, {2.4f * size, 1.5f * size, duration, firstColour},
                   &secondColour);
        PlaySoundEffect("ef107", 100, 0);
    }
    if (time <= 0.4) {
        const auto colourOf = [this] {
            // One draw serves all three channels, which keeps the result on the straight line
            // between the two colours; separate draws would give unrelated hues.
            const float t = U();
            std::uint32_t colour = 0xc8000000;
            for (int c = 0; c < 3; ++c) {
                const float v = firstSparkle[c] + t * (secondSparkle[c] - firstSparkle[c]);
                // Red goes to bit 16, green to 8 and blue to 0. The alpha stays at the fixed 0xc8,
                // so the alpha of the two colours has no part in the sparkles.
                colour |= SparkleChannelByte(v) << (16 - 8 * c);
            }
            return colour;
        };
        for (std::int64_t n = EmissionTicks(time, dt, 0.02); n > 0; --n)
            Sparkle(position.data(), size, {0.25f, 1.2f, -1.0f}, colourOf);
    }
    return time < std::max(duration, 0.4);
}

}  // namespace efEffect

// The pointers are not kept because the effects register themselves. Each fortune ends in the
// colour that the one before it started from, and the first ends in the third's start colour. The
// last starts after 0.6 s and runs 0.8 s, so the trio takes about 1.4 s.
void SpawnFortuneTrio(const float* position, float size) {
    new efEffect::CFortune(position, 0x50c83232, 0x50969632, 0.8, size, 0);
    new efEffect::CFortune(position, 0x503232c8, 0x50c83232, 0.8, size, -0.3);
    new efEffect::CFortune(position, 0x50969632, 0x503232c8, 0.8, size, -0.6);
}

void SpawnStarBurst(const float* position, float size) {
    if (CBillboard* ring =
            NewBillboard("circle_11", 0.7, Start(position, 0, 0, 0x64ffffff), kLayer)) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseRoot4, {size, size});
        Envelope(*ring, 0, 0.8f);
    }
    SpawnCrossFlash(position, 0xf0ffffff, 1.25, 1.2f * size, kPi / 4, 0);
    const gpu::Vector3& view = EffectCamera().viewDir;
    // Maps the up axis onto the direction opposite to the view, that is, back towards the camera.
    const gpu::Matrix turn = TurnUpOnto({-view.x, -view.y, -view.z});
    for (int i = 0; i < 32; ++i) {
        const double life = 0.7 + 0.4 * RandomUnit();
        const float w = (0.04f + 0.04f * U()) * size;
        const float reach = (0.8f + 0.6f * U()) * size;
        const float a = kTwoPi * U();
        const float b = kTwoPi * U();
        float d[3];
        DirectionFromAngles(a, b, d);
        // The absolute value folds directions into the upper half before the turn, so after it no
        // streak flies away from the camera.
        const gpu::Vector3 v =
            gpu::Vec3TransformNormal({d[0] * reach, std::fabs(d[1] * reach), d[2] * reach}, turn);
        const float fadeTo = 0.7f + 0.2f * U();
        auto* star = new CBBAfter(life, Start(position, w, 0, 0x00ffffff), kLayer);
        star->afterInterval = 0.1;
        // After-images last a third of their star's life: 0.3 s for a star of 0.9 s.
        star->afterLife = life / 3;
        if (Register("cross_00", star) == nullptr) continue;
        SetChannel(star->positionChannel, TweenVec3To, EaseSqrt,
                   {position[0] + v.x, position[1] + v.y, position[2] + v.z});
        SetChannel(star->alphaChannel, TweenFloatTo, EaseRandomOff, {fadeTo});
    }
    PlaySoundEffect("ef906", 100, 0);
    PlaySoundEffect("se070", 100, 0.08);
}
