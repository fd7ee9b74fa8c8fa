/*
 * Builds each status picture in a single call: the spawners create the particles, attach tweens
 * and queue the sounds, and nothing here runs per frame. The timing lies in the curves, which map
 * a particle's progress to how far a channel has moved, so sound delays have to match curve
 * breakpoints times the particle's life. StackedRingPairs serves the shrinking and the pulsing
 * rings, while the converging ones pair TweenSpiralIn with a falling curve.
 */
#include "effect/marks/web_ring_marks.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr double kWebStagger = 0.07;

// A flat ring lying round the unit, depth-tested, `height` above the point.
CPrimitive* FlatRing(const char* texture, const float* position, float height, float size,
                     std::uint32_t colour, double life) {
    const float at[3] = {position[0], position[1] + height, position[2]};
    return Register(texture, new CPrimitive(Start(at, size, 0, colour), kLayer,
                                            /*lieAcrossAxis=*/0, kUpAxis, life));
}

// The three levels of two rings each that the shrinking and pulsing rings
// share; they differ in colours, curve, target size and fade-out.
struct RingPair {
    std::uint32_t broad;  // "circle_17"
    std::uint32_t soft;   // "circle_11"
    EaseFunction curve;
    float target;  // fraction of the size the rings tween towards
    float fadeOut;
};

void StackedRingPairs(const float* position, float size, const RingPair& pair) {
    for (int i = 0; i < 3; ++i) {
        // The levels lie at 0, a quarter and half of the size.
        const float height = float(i) * size / 4;
        for (const auto& [texture, colour] :
             {std::pair{"circle_17", pair.broad}, std::pair{"circle_11", pair.soft}}) {
            CPrimitive* ring = FlatRing(texture, position, height, size, colour, 1.4);
            // A ring that was not made is skipped, and the others still appear.
            if (ring == nullptr) continue;
            const float to = pair.target * size;
            SetChannel(ring->sizeChannel, TweenVec2To, pair.curve, {to, to});
            Envelope(*ring, 0.2f, pair.fadeOut);
        }
    }
}

}  // namespace

float CurveHoldThenFall(double u) {
    if (u < 0.2) return 1;
    if (u >= 0.6) return 0;
    // Meets both flat parts: 1 at 0.2, 0.5 at 0.4 and 0 at 0.6, so the ring does not jump.
    return static_cast<float>(1 - (u - 0.2) / 0.4);
}

float CurveRiseAfter65(double u) {
    return u < 0.65 ? 0.0f : static_cast<float>((u - 0.65) / 0.35);
}

float CurveRiseAfter30(double u) {
    return u < 0.3 ? 0.0f : static_cast<float>((u - 0.3) / 0.7);
}

float CurvePulseThenShrink(double u) {
    constexpr double kPiD = 3.14159265358979323846;
    if (u < 0.2) return 0;
    // The pieces meet at 0 for u 0.2 and 0.6 and at 1 for 0.8. With a target of half the size, a
    // ring is at half at 0.4, full again at 0.6 and half from 0.8 on.
    if (u < 0.6) return static_cast<float>(std::sin(kPiD * (u - 0.2) / 0.4));
    if (u < 0.8) return static_cast<float>(std::sin(kPiD / 2 * (u - 0.6) / 0.2));
    return 1;
}

bool TweenSpiralIn(float* out, const float* from, double time, double life, EaseFunction curve,
                   const float* argA, const float*) {
    const float c = curve(TweenProgress(time, life));
    // Distance and angle shrink together with c, so it takes a falling curve to move inwards. With
    // argA {2, 0, 2 pi}, c 1 is distance 2 after a full turn, c 0.5 is distance 1 at pi, and c 0
    // is `from` itself.
    const float r = c * argA[0];
    const float a = argA[1] + c * argA[2];
    out[0] = from[0] + std::sin(a) * r;
    out[1] = from[1];
    out[2] = from[2] + std::cos(a) * r;
    return true;
}

void SpawnSpiderWebs(const float* position, float size) {
    const float s = 1.5f * size;
    for (int i = 0; i < 5; ++i) {
        const double delay = kWebStagger * i;
        CBillboard* web = NewBillboard("s_spiderweb", 0.7,
                                       Start(position, 0, kTwoPi * U() - kPi, 0x64ffffff), kLayer);
        if (web != nullptr) {
            // With the 1.5 in s, the webs open from 0 to between 1.2 and 1.8 times the size.
            const float w = (0.8f + 0.4f * U()) * s;
            SetChannel(web->sizeChannel, TweenVec2To, EaseSqrt, {w, w});
            Envelope(*web, 0, 0.8f);
            web->time = -delay;
        }
        // Plays for webs 0, 2 and 4, at 0, 0.14 and 0.28 s, even if the web itself could not be
        // made.
        if (i % 2 == 0) PlaySoundEffect("ef044", 100, delay);
    }
    PlaySoundEffect("ef048", 100, 0);
}

void SpawnConvergingRings(const float* position, float size) {
    for (int i = 0; i < 3; ++i) {
        CPrimitive* ring =
            FlatRing("circle_17", position, float(i) * size / 4, size, 0xff643296, 2.0);
        if (ring == nullptr) continue;
        // Over the 2 s life the rings hold their distance until 0.4 s and reach the centre at 1.2
        // s.
        SetChannel(ring->positionChannel, TweenSpiralIn, CurveHoldThenFall,
                   {2 * size, float(i) * kTwoPi / 3, kTwoPi});
        // Shrinking starts at 0.65 of the life, 1.3 s, after the rings have met; the last two
        // sounds share that moment.
        SetChannel(ring->sizeChannel, TweenVec2To, CurveRiseAfter65, {0, 0});
        Envelope(*ring, 0.2f, 1.0f);
    }
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef075b", 100, 0.15);
    PlaySoundEffect("ef075b", 100, 0.3);
    PlaySoundEffect("ef098", 100, 1.3);
    PlaySoundEffect("ef103", 100, 1.3);
}

void SpawnShrinkingRings(const float* position, float size) {
    StackedRingPairs(position, size, {0xffc86432, 0xffc83232, CurveRiseAfter30, 0, 1.0f});
    PlaySoundEffect("ef098", 100, 0);
    // 0.42 s is 0.3 of the 1.4 s life, where CurveRiseAfter30 starts the shrinking.
    PlaySoundEffect("ef103", 100, 0.42);
}

void SpawnPulsingRings(const float* position, float size) {
    StackedRingPairs(position, size, {0xffc86496, 0xff50283c, CurvePulseThenShrink, 0.5f, 0.9f});
    PlaySoundEffect("ef098", 100, 0);
    // 0.28 and 0.84 s are 0.2 and 0.6 of the 1.4 s life, the starts of the curve's two squeezes.
    PlaySoundEffect("se027", 100, 0.28);
    PlaySoundEffect("se027", 100, 0.84);
}
