// Billboards: their channels, their quad in screen space and their lone draw.
#include "effect/engine/billboard.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/alpha_margin_trim.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/zero_alpha_cull.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"

namespace {

constexpr std::uint32_t kPremultipliedLayer = 6;

std::uint8_t ToByte(float fraction) {
    // Truncated like the packing it stands for; clamped so that a tween
    // overshooting 0..1 cannot wrap the byte.
    return static_cast<std::uint8_t>(std::clamp(fraction * 255.0f, 0.0f, 255.0f));
}

// The order is red, green, blue, alpha, not the packed order, so index 3 is the alpha; RunChannels
// repacks by the same indices. 0x80FF0000 gives about {1, 0, 0, 0.502}.
std::array<float, 4> ColourFractions(std::uint32_t argb) {
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

bool RunChannel(const BillboardChannel& channel, float* out, const float* from, double time,
                double life) {
    return channel.tween(out, from, time, life, channel.curve, channel.argA.data(),
                         channel.argB.data());
}

// Scales the three colour bytes by alpha in integers, rounding down, and keeps the alpha byte.
// With alpha 128 a colour byte of 200 becomes 25600 / 255 = 100. A result cannot exceed 255, so
// the shifted bytes do not overlap.
std::uint32_t Premultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const auto scaled = [a](std::uint32_t c) { return c * a / 255; };
    return (a << 24) | (scaled((argb >> 16) & 0xFF) << 16) | (scaled((argb >> 8) & 0xFF) << 8) |
           scaled(argb & 0xFF);
}

}  // namespace

void SBillboardParam::Set(SBillboardParam& out, float angle, const float* position,
                          const float* size, std::uint32_t colour, const float* rect) {
    out.position = {position[0], position[1], position[2]};
    out.halfSize = {size[0], size[1]};
    out.anchor = {0, 0};
    out.angle = angle;
    out.colour = colour;
    out.uvRect = {rect[0], rect[1], rect[2], rect[3]};
}

// The live fields start as copies of `param`, which stays unchanged beside them because the tweens
// take their start values from it on each run.
CBillboard::CBillboard(double life_, const SBillboardParam& param_, std::int32_t layer_)
    : layer(layer_),
      param(param_),
      life(life_),
      startAlpha(float(param_.colour >> 24) / 255.0f),
      updateMask(g_effectHold != 0 ? 2u : 1u),
      position(param_.position),
      halfSize(param_.halfSize),
      anchor(param_.anchor),
      angle(param_.angle),
      colour(param_.colour),
      uvRect(param_.uvRect) {}

// Each tween gets the start value from `param` and writes the live field, so `time` and `life`
// decide the result. The returned bits tell Update which channels should go on after the life.
std::uint32_t CBillboard::RunChannels(std::uint32_t mask) {
    std::uint32_t kept = 0;
    const auto run = [&](std::uint32_t bit, const BillboardChannel& channel, float* out,
                         const float* from) {
        if ((mask & bit) != 0 && RunChannel(channel, out, from, time, life)) kept |= bit;
    };
    run(kAfterPosition, positionChannel, position.data(), param.position.data());
    run(kAfterSize, sizeChannel, halfSize.data(), param.halfSize.data());
    run(kAfterAnchor, anchorChannel, anchor.data(), param.anchor.data());
    run(kAfterAngle, angleChannel, &angle, &param.angle);
    // Colour must run before alpha: it repacks all four bytes, and the alpha step then replaces
    // the top one. Without a tween the colour is not repacked, and its bit stays set, which keeps
    // a finished billboard alive for as long as afterLifeMask holds that bit.
    if ((mask & kAfterColour) != 0) {
        if (colourChannel.tween == TweenNone) {
            kept |= kAfterColour;
        } else {
            const std::array<float, 4> from = ColourFractions(param.colour);
            std::array<float, 4> out = ColourFractions(colour);
            if (RunChannel(colourChannel, out.data(), from.data(), time, life))
                kept |= kAfterColour;
            colour = std::uint32_t{ToByte(out[3])} << 24 | std::uint32_t{ToByte(out[0])} << 16 |
                     std::uint32_t{ToByte(out[1])} << 8 | ToByte(out[2]);
        }
    }
    if ((mask & kAfterAlpha) != 0) {
        if (alphaChannel.tween == TweenNone) {
            kept |= kAfterAlpha;
        } else {
            // The tween starts from `startAlpha`, while the value it may overwrite is the current
            // top byte, including what the colour tween has just put there.
            float alpha = float(colour >> 24) / 255.0f;
            if (RunChannel(alphaChannel, &alpha, &startAlpha, time, life)) kept |= kAfterAlpha;
            colour = (colour & 0x00FFFFFFu) | std::uint32_t{ToByte(alpha)} << 24;
        }
    }
    run(kAfterUvRect, uvRectChannel, uvRect.data(), param.uvRect.data());
    return kept;
}

// `dt` is unused because `time` has already been advanced. During the life the tweens' answers are
// ignored. From `time` = `life` on, a channel outside afterLifeMask keeps its last value: with
// life 1.0 and updates at 0.99 and 1.01, it stays where 0.99 left it.
bool CBillboard::Update(double) {
    constexpr std::uint32_t kAllChannels = kAfterPosition | kAfterSize | kAfterAnchor |
                                           kAfterAngle | kAfterColour | kAfterAlpha | kAfterUvRect;
    if (time < life) {
        RunChannels(kAllChannels);
        return true;
    }
    if (afterLifeMask == 0) return false;
    // A channel whose tween answers false drops out of the mask for good. Bits that belong to no
    // channel are carried along but do not keep the billboard alive.
    afterLifeMask = RunChannels(afterLifeMask) | (afterLifeMask & ~kAllChannels);
    return (afterLifeMask & kAllChannels) != 0;
}

// Projects only the centre point and builds the quad around it in pixels, so the quad always faces
// the viewer and its corners share one depth. `destination` needs room for 4 * 32 = 128 bytes.
std::uint32_t CBillboard::WriteVertices(std::uint8_t* destination) {
    const SEffectCamera& camera = EffectCamera();
    const gpu::Vector4 clip =
        gpu::Vec3Transform(gpu::Vector3{position[0], position[1], position[2]}, camera.viewProj);
    if (clip.w < 0) return 0;
    std::uint32_t diffuse = colour;
    if (layer == kPremultipliedLayer) diffuse = Premultiplied(diffuse);
    std::uint32_t specular = camera.fogOn ? ApplyEffectFog(0, clip.w) : 0;
    const float r = 1.0f / clip.w;
    // The offsets already hold the viewport's corner plus 1. With a viewport 1280 wide at left 0,
    // a projected x of 0.5 lands at (0.5 + 1) * 640 = 960. The y is subtracted because screen y
    // grows downwards.
    const float cx = (clip.x * r + camera.xOffset) * camera.halfWidth;
    const float cy = (camera.yOffset - clip.y * r) * camera.halfHeight;
    const float z = clip.z * r;
    // Size shrinks with depth: projScale 800, half size 0.5 and w 4 give 100 pixels. Height uses
    // the same scale as width, so equal half sizes give a square.
    const float hw = camera.projScale * halfSize[0] * r;
    const float hh = camera.projScale * halfSize[1] * r;
    // The anchor shifts the quad without resizing it. Anchor 0 spans -hw to hw; anchor 1 spans -2
    // * hw to 0, putting the position on the right edge.
    const float left = -(1 + anchor[0]) * hw, right = (1 - anchor[0]) * hw;
    const float top = -(1 + anchor[1]) * hh, bottom = (1 - anchor[1]) * hh;
    float u0 = uvRect[0], v0 = uvRect[1], u1 = uvRect[2], v1 = uvRect[3];
    // Zero texture sizes skip the scaling, which would divide by them. A picture 100 wide in a
    // texture 128 wide turns u = 1 into 0.78125.
    if (const D3DTexture* t = texture.Get();
        t != nullptr && t->texture_width != 0 && t->texture_height != 0) {
        // A picture padded into a larger texture uses only its part.
        const float su = float(t->content_width) / float(t->texture_width);
        const float sv = float(t->content_height) / float(t->texture_height);
        u0 *= su, u1 *= su, v0 *= sv, v1 *= sv;
    }
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    if (angle != 0) specular = 0;
    // Turns the pixel offsets around the pivot after projection, so depth is untouched. As y
    // points down, a positive angle turns the quad clockwise on screen.
    const auto corner = [&](float dx, float dy, float u, float v) {
        if (angle != 0) {
            const float rx = cosA * dx - sinA * dy;
            const float ry = cosA * dy + sinA * dx;
            dx = rx, dy = ry;
        }
        return SBatchVertex{cx + dx, cy + dy, z, r, diffuse, specular, u, v};
    };
    // Corner order is that of a triangle strip, which DrawAlone draws as two triangles.
    const SBatchVertex quad[4] = {corner(left, top, u0, v0), corner(right, top, u1, v0),
                                  corner(left, bottom, u0, v1), corner(right, bottom, u1, v1)};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(quad), sizeof quad, destination);
    return 4;
}

bool CBillboard::DrawAlone() {
    SBatchVertex quad[4];
    // WriteVertices is virtual and gets only the 128 bytes of `quad`, so an override drawn through
    // here must fit in them.
    if (WriteVertices(reinterpret_cast<std::uint8_t*>(quad)) == 0) return false;
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return false;
    device->SetFVF(GetFVF());
    gpu::BaseTexture* bound = texture ? texture->texture.Get() : nullptr;
    if (const gpu::Hresult hr = device->SetTexture(0, bound); gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
    // The states stay set as for a draw: later draws may rely on them.
    const gpu::DeviceState& states = device->state();
    const std::uint32_t z_enable = states.render[gpu::kRsZEnable];
    const ZeroAlphaCull transparent(states);
    std::uint32_t count = 4;
    if (const TextureAlphaBounds* trim = AlphaTrimBounds(texture.Get(), transparent, z_enable))
        count = TrimQuadToAlphaBounds(GetFVF(), reinterpret_cast<std::uint8_t*>(quad), count,
                                      GetStride(), *trim);
    // Trimming may leave a count other than 4, and then nothing is drawn. A skipped draw still
    // returns true, since vertices were written.
    if (count == 4 && ScissorReach().MayShow(GetFVF(), quad, 4, GetStride()) &&
        !transparent.LeavesTargetAsIs(GetFVF(), quad, 4, GetStride(), z_enable))
        device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad, GetStride());
    return true;
}

std::uint32_t CBillboard::GetFVF() const {
    return kFvf;
}

std::uint32_t CBillboard::GetStride() const {
    return kStride;
}

// World y grows upwards, so the signs are opposite to those in WriteVertices: y 10, half height 2
// and anchor 0 give out[1] = 12 and out[3] = 8. The angle is not taken into account.
void CBillboard::GetRect(float* out) const {
    const float x = position[0], y = position[1];
    const float w = halfSize[0], h = halfSize[1];
    out[0] = x - (1 + anchor[0]) * w;
    out[1] = y + (1 + anchor[1]) * h;
    out[2] = x + (1 - anchor[0]) * w;
    out[3] = y - (1 - anchor[1]) * h;
}

// Needs a curve, which a channel does not have by default. It always answers true, so an orbit
// kept in afterLifeMask does not end by itself. Yaw 0, pitch 0 and radius 2 place the point at
// `from` + (2, 0, 0).
bool AnimOrbit(float* out, const float* from, double time, double life, EaseFunction curve,
               const float* argA, const float* argB) {
    const float c = curve(TweenProgress(time, life));
    const float yaw = argA[0] + (argB[0] - argA[0]) * c;
    const float pitch = argA[1] + (argB[1] - argA[1]) * c;
    const float radius = argA[2] + (argB[2] - argA[2]) * c;
    out[0] = from[0] + std::cos(yaw) * std::cos(pitch) * radius;
    out[1] = from[1] + std::sin(pitch) * radius;
    out[2] = from[2] + std::sin(yaw) * std::cos(pitch) * radius;
    return true;
}
