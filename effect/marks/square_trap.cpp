/*
 * Keeps floor markers glowing by stamping short-lived quads on several tick rates at once, with
 * lives longer than the periods so that the stamps overlap into a steady light. The shared base
 * stores size, visibility and the end flag; the derived Update methods read them on each step, so
 * a change shows in new quads while older ones play out. Both test the end flag before visibility,
 * which lets a hidden marker still be ended.
 */
#include "effect/marks/square_trap.h"

#include <bit>
#include <cmath>

#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

using namespace particle_recipe;

namespace {

// A quad lying on the floor, depth-tested, fading in and out.
CPrimitive* FlatQuad(const char* texture, const float* at, float size, std::uint32_t colour,
                     double life, std::int32_t layer) {
    // The result is null when registration fails, so callers that add a channel must test it
    // first.
    auto* quad =
        Register(texture, new CPrimitive(Start(at, size, 0, colour), layer, 0, kUpAxis, life));
    if (quad == nullptr) return nullptr;
    quad->faceEye = 0;
    quad->zEnable = 1;
    Envelope(*quad, 0.1f, 0.7f);
    return quad;
}

// Unlike FlatQuad this sets no envelope; callers add their own. It takes two half sizes, which
// lets the motes be taller than wide.
CBillboard* FacingQuad(const char* texture, const float* at, float halfX, float halfY,
                       std::uint32_t colour, double life) {
    auto* quad = Register(texture, new CBillboard(life, Start(at, halfX, halfY, 0, colour), 5));
    if (quad != nullptr) quad->zEnable = 1;
    return quad;
}

}  // namespace

void CFloorGlow::SetParam1(std::uint32_t sizeBits) {
    // Reinterprets the bits and does not convert the number: 0x40000000 becomes 2.0.
    size = std::bit_cast<float>(sizeBits);
}

void CFloorGlow::SetParam3(std::uint32_t alpha) {
    // A nonzero value clears the flag, so one arriving before the next update takes back an
    // earlier 0.
    ended = alpha == 0 ? 1 : 0;
}

void CFloorGlow::SetSwitch(std::uint32_t visible_, std::uint32_t) {
    visible = visible_ != 0 ? 1 : 0;
}

CSquareTrap::CSquareTrap(const float* position_, float size_, std::uint32_t colour_)
    : CFloorGlow(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                 /*mode=*/1),
      colour(colour_) {
    // Set in the body because size belongs to the base class and cannot stand in this initializer
    // list.
    size = size_;
}

bool CSquareTrap::Update(double dt) {
    if (ended != 0) return false;
    if (visible == 0) return true;
    const std::uint32_t a = colour >> 24;
    // The factors are single floats: 0.7 x 200 comes out as 140, not 139.
    const auto scaled = [a](float factor) {
        return static_cast<std::uint32_t>(factor * static_cast<float>(a));
    };
    // The shadow has no colour bits, just alpha, and lies on layer 2, apart from the coloured
    // squares on layer 5. An alpha of 200 gives 200 * 120 / 255 = 94; multiplying before dividing
    // keeps the integer result from dropping to 0.
    for (std::int64_t n = EmissionTicks(time, dt, 0.2); n > 0; --n)
        FlatQuad("square01", position.data(), 1.2f * size, (a * 120 / 255) << 24, 0.5, 2);
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n)
        FlatQuad("square03", position.data(), 0.9f * size, WithAlpha(colour, scaled(0.3f)), 0.5, 5);
    // Each square spreads from nothing to the full size, fast at first. With a life of 2.4 s and
    // 0.9 s between them, two or three are out at a time.
    for (std::int64_t n = EmissionTicks(time, dt, 0.9); n > 0; --n) {
        CPrimitive* spread =
            FlatQuad("square02", position.data(), 0, WithAlpha(colour, scaled(0.7f)), 2.4, 5);
        if (spread != nullptr) SetChannel(spread->sizeChannel, TweenVec2To, EaseSqrt, {size, size});
    }
    return true;
}

CFlowerLight::CFlowerLight(const float* position_, float size_)
    : CFloorGlow(position_, /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                 /*mode=*/5) {
    size = size_;
}

bool CFlowerLight::Update(double dt) {
    if (ended != 0) return false;
    if (visible == 0) return true;
    const float* p = position.data();
    const float s = size;
    // The glow is made twice, once flat on the floor and once as a billboard, so it does not thin
    // out when seen from a low angle.
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        FlatQuad("circle_02", p, 0.9f * s, 0x28969632, 0.5, 5);
        if (CBillboard* glow = FacingQuad("circle_02", p, 0.9f * s, 0.9f * s, 0x28969632, 0.5))
            Envelope(*glow, 0.1f, 0.7f);
    }
    for (std::int64_t n = EmissionTicks(time, dt, 0.9); n > 0; --n) {
        if (CPrimitive* ring = FlatQuad("circle_11", p, 0, 0x3c969632, 2.4, 5))
            SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.2f * s, 1.2f * s});
        if (CBillboard* ring = FacingQuad("circle_11", p, 0, 0, 0x3c969632, 2.4)) {
            SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.2f * s, 1.2f * s});
            Envelope(*ring, 0.1f, 0.7f);
        }
    }
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        const float w = (0.2f + 0.2f * U()) * s;
        // Streaks start in a narrow band near the rim, between 0.81 and 0.9 of the size.
        const float rho = (0.9f + 0.1f * U()) * 0.9f * s;
        const float a = kTwoPi * U();
        const float rise = (1.8f + 0.9f * U()) * s / 2;
        const float c = std::cos(a), sn = std::sin(a);
        const float from[3] = {p[0] + c * rho, p[1], p[2] + sn * rho};
        // Ends on the same bearing but an eighth further out, so the streaks open like a cup: with
        // s = 2, one starting at 1.8 ends at 2.025 and rises 1.8 to 2.7.
        const float to[3] = {p[0] + c * 1.125f * rho, p[1] + rise, p[2] + sn * 1.125f * rho};
        auto* streak = Register(
            "ball_03",
            new CPrimitive(Start(from, 0.1f * w, 2 * w, 0, 0x78969632), 5, 0, kUpAxis, 1.2));
        if (streak != nullptr) {
            streak->zEnable = 1;
            SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
            Envelope(*streak, 0.2f, 0.8f);
            const float along[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
            const float length =
                std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
            // A size of 0 gives a path without length; the up axis then avoids dividing by zero.
            for (std::size_t i = 0; i < 3; ++i)
                streak->axis[i] = length > 0 ? along[i] / length : kUpAxis[i];
            streak->lieAcrossAxis = 1;
            streak->faceEye = 1;
        }
    }
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        // No square root is taken here, so the motes crowd towards the centre and do not cover the
        // disc evenly.
        const float d = U() * s;
        const float a = kTwoPi * U();
        const float w = (0.2f + 0.2f * U()) * s;
        const float rise = (2 + 0.5f * U()) * s;
        const float at[3] = {p[0] + std::cos(a) * d, p[1], p[2] + std::sin(a) * d};
        if (CBillboard* mote = FacingQuad("ball_02", at, w, 2 * w, 0x5d969632, 1.4)) {
            SetChannel(mote->positionChannel, TweenVec3To, EaseLinear,
                       {at[0], at[1] + rise, at[2]});
            Envelope(*mote, 0.1f, 0.7f);
        }
    }
    return true;
}

}  // namespace efEffect
