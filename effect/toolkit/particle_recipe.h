// The steps every particle recipe shares: the random draws, the start
// values, the registration with a texture and the channel set-up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "core/random_engine.h"
#include "effect/engine/billboard.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/vertex_mgr.h"

namespace particle_recipe {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 2 * kPi;
inline constexpr float kUpAxis[3] = {0, 1, 0};

// A fresh single-precision draw in [0, 1): sizes, angles and speeds.
inline float U() {
    return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
}

// A fresh double draw in [0, 1): lives and delays.
inline double Unit() {
    return RandomUnit();
}

// The lowest bit of one step of the program-wide engine.
inline bool RawBit() {
    return (vessik::core::random_u32() & 1u) != 0;
}

inline void SetChannel(BillboardChannel& channel, BillboardTween tween, EaseFunction curve,
                       std::initializer_list<float> argA, std::initializer_list<float> argB = {}) {
    channel.tween = tween;
    channel.curve = curve;
    std::copy(argA.begin(), argA.end(), channel.argA.begin());
    std::copy(argB.begin(), argB.end(), channel.argB.begin());
}

// The alpha envelope on the linear curve.
inline void Envelope(CBillboard& particle, float fadeInEnd, float fadeOutStart) {
    SetChannel(particle.alphaChannel, TweenAlphaEnvelope, EaseLinear, {fadeInEnd}, {fadeOutStart});
}

inline SBillboardParam Start(const float* position, float halfX, float halfY, float angle,
                             std::uint32_t colour) {
    SBillboardParam param;
    std::copy_n(position, 3, param.position.begin());
    param.halfSize = {halfX, halfY};
    param.angle = angle;
    param.colour = colour;
    param.uvRect = {0, 0, 1, 1};
    return param;
}

inline SBillboardParam Start(const float* position, float half, float angle, std::uint32_t colour) {
    return Start(position, half, half, angle, colour);
}

// Registers `particle` with its texture; deletes it and gives null when
// refused.
template <typename Particle>
Particle* Register(const char* texture, Particle* particle) {
    if (RegisterBillboardTexture(texture, particle) == nullptr) {
        delete particle;
        return nullptr;
    }
    return particle;
}

// A camera-facing billboard without depth test.
inline CBillboard* NewBillboard(const char* texture, double life, const SBillboardParam& param,
                                std::int32_t layer) {
    CBillboard* made = Register(texture, new CBillboard(life, param, layer));
    if (made != nullptr) made->zEnable = 0;
    return made;
}

// r, g, b, a as fractions of 255: the colour channel's target.
inline std::array<float, 4> ColourFractions(std::uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

inline std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | alpha << 24;
}

}  // namespace particle_recipe
