/*
 * Draws a row of slashes, each made of up to three separate particles that hand over to one
 * another by timing alone. The swipe turns and doubles in size during the first 0.12 s of its 0.6
 * s life; the after-glow and the optional white glow then start at exactly the angle and size it
 * has reached. Both public spawners go through SpawnSlashRow and differ in colours, count and in
 * whether the pieces face the camera or lie on the floor. The two tween callbacks at the end give
 * the swipe its quick move followed by a hold.
 */
#include "effect/ice_wind_stone/wind_slashes.h"

#include <algorithm>

#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kSlashLayer = 5;
constexpr double kLife = 0.6;
constexpr double kSlashStep = 0.05;         // between the slashes of a row
// Must stay equal to 0.2 * kLife, the 0.2 being the share passed to the swipe's tweens below. If
// one changes alone, the glows start before the swipe has stopped or leave a gap after it.
constexpr double kGlowLate = 0.12;          // the swipe's turn; its glows start after it
constexpr float kSwipeStart = -1.2566371f;  // -0.4 pi
constexpr float kSwipeEnd = -4.0840702f;    // -1.3 pi

struct SlashColours {
    std::uint32_t swipe, afterGlow;
};

// The row's particles: camera-facing billboards, or quads lying on the
// floor. Either is drawn without depth test; null when refused.
CBillboard* NewPiece(bool lying, const SBillboardParam& param) {
    CBillboard* piece = lying ? Register("wind_00", static_cast<CBillboard*>(new CPrimitive(
                                                        param, kSlashLayer, 0, kUpAxis, kLife)))
                              : Register("wind_00", new CBillboard(kLife, param, kSlashLayer));
    if (piece != nullptr) piece->zEnable = 0;
    return piece;
}

// A negative time is a wait: the piece starts its course once its clock has climbed to 0. Null is
// accepted, so a refused piece needs no check by the caller.
void StartAfter(CBillboard* piece, double delay) {
    if (piece != nullptr) piece->time = -delay;
}

// Each piece stands on its own: a refused swipe leaves its glows in place.
void SpawnSlashRow(const float* position, const SlashColours& colours, float size,
                   std::int32_t count, float glowFactor, bool lying) {
    const float wide = 2 * size;
    for (std::int32_t i = 0; i < count; ++i) {
        // Three slashes start at 0, 0.05 and 0.1 s and their glows at 0.12, 0.17 and 0.22 s, so
        // the row is over after about 0.82 s.
        const double delay = kSlashStep * i;
        if (CBillboard* swipe =
                NewPiece(lying, Start(position, size, size, kSwipeStart, colours.swipe))) {
            // Doubles within the turn and stays.
            SetChannel(swipe->sizeChannel, TweenVec2TwoStage, EaseLinear, {wide, wide},
                       {0.2f, wide});
            SetChannel(swipe->angleChannel, TweenFloatToHoldArg, EaseLinear, {kSwipeEnd}, {0.2f});
            Envelope(*swipe, 0.1f, 0.7f);
            StartAfter(swipe, delay);
        }
        if (CBillboard* afterGlow =
                NewPiece(lying, Start(position, wide, wide, kSwipeEnd, colours.afterGlow))) {
            SetChannel(afterGlow->sizeChannel, TweenVec2To, EaseLinear, {3.2f * size, 3.2f * size});
            Envelope(*afterGlow, 0, 0.5f);
            StartAfter(afterGlow, delay + kGlowLate);
        }
        // Leaves only the white glow out; anything added below this line would be skipped along
        // with it.
        if (glowFactor <= 0) continue;
        if (CBillboard* glow =
                NewPiece(lying, Start(position, wide, wide, kSwipeEnd, 0x50ffffff))) {
            SetChannel(glow->sizeChannel, TweenVec2To, EaseSqrt,
                       {wide * glowFactor, wide * glowFactor});
            Envelope(*glow, 0, 0.5f);
            StartAfter(glow, delay + kGlowLate);
        }
    }
}

// `colour` with its alpha at 0.4 of itself, rounded down.
std::uint32_t Dimmed(std::uint32_t colour) {
    // An alpha of 200 becomes 80, that is 0xc8 becomes 0x50, the same pair that the floor slashes
    // use as fixed colours.
    const auto alpha = static_cast<std::uint32_t>(float(colour >> 24) * 0.4f);
    return (colour & 0x00ffffffu) | alpha << 24;
}

}  // namespace

void SpawnWindSlashes(const float* position, std::uint32_t colour, float size, std::int32_t count,
                      float glowFactor) {
    SpawnSlashRow(position, {colour, Dimmed(colour)}, size, count, glowFactor, false);
}

void SpawnWindSlashPrimitives(const float* position, float size, float glowFactor) {
    SpawnSlashRow(position, {0xc8c85032, 0x50c85032}, size, 3, glowFactor, true);
}

bool TweenVec2TwoStage(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB) {
    // With a life of 0.6 and argB[0] = 0.2 the split is at 0.12 s; a linear growth from 1 to 2
    // stands at 1.5 after 0.06 s.
    const auto split = static_cast<float>(argB[0] * life);
    if (time < split) {
        const float c = curve(TweenProgress(time, split));
        for (int i = 0; i < 2; ++i) out[i] = (argA[i] - from[i]) * c + from[i];
    } else {
        // The second stage starts from argA, where the first one ended, so the value does not jump
        // at the split. Passing argB[1] equal to argA, as the swipe does, turns this stage into a
        // plain hold.
        const float c = curve(TweenProgress(time - split, life - split));
        for (int i = 0; i < 2; ++i) out[i] = (argB[1] - argA[i]) * c + argA[i];
    }
    return true;
}

bool TweenFloatToHoldArg(float* out, const float* from, double time, double life,
                         EaseFunction curve, const float* argA, const float* argB) {
    const auto hold = static_cast<float>(argB[0] * life);
    // Time is capped at `hold` before the division, so the value stays at argA for the rest of the
    // life. For the swipe, 0.06 s of 0.12 s gives -0.85 pi, halfway between -0.4 pi and -1.3 pi.
    const float c = curve(TweenProgress(std::min<double>(time, hold), hold));
    out[0] = (argA[0] - from[0]) * c + from[0];
    return true;
}
