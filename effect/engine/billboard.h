// Billboard particles: small textured quads facing the camera that live a
// given time and change position, size, pivot, angle, colour, alpha and
// texture rectangle on per-channel tweens. A billboard is no effect itself:
// the billboard manager of its layer (CVertexMgr) advances it and draws it in
// the layer's batches, unless its owner keeps it and drives it alone.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/tweens.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/unknown.h"

// The start values of a billboard.
struct SBillboardParam {
    std::array<float, 3> position{};  // world position (a 2D plane's: screen)
    std::array<float, 2> halfSize{};  // world units at the billboard's depth
    std::array<float, 2> anchor{};    // pivot in half sizes; (0, 0) centres
    float angle = 0;                  // radians around the view axis
    std::uint32_t colour = 0;         // ARGB
    std::array<float, 4> uvRect{};    // uMin, vMin, uMax, vMax

    // Fills `out` with the anchor at the centre.
    static void Set(SBillboardParam& out, float angle, const float* position, const float* size,
                    std::uint32_t colour, const float* rect);
};

// One tweened property: its tween with the curve and the two parameters
// handed to it (as many floats as the property has).
struct BillboardChannel {
    BillboardTween tween = TweenNone;
    EaseFunction curve = nullptr;
    std::array<float, 4> argA{};
    std::array<float, 4> argB{};
};

// A vertex of the batch: pre-transformed position with rhw, diffuse,
// specular (its top byte the fog factor) and one texture coordinate pair.
struct SBatchVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(SBatchVertex) == 32);

class CBillboard {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kRegistered = 1;
    static constexpr std::uint32_t kHasRun = 2;
    // When finished it only leaves its manager; its owner deletes it.
    static constexpr std::uint32_t kKept = 4;

    // Bits of `afterLifeMask`: channels that run on after the life.
    static constexpr std::uint32_t kAfterPosition = 1u << 1;
    static constexpr std::uint32_t kAfterSize = 1u << 2;
    static constexpr std::uint32_t kAfterAnchor = 1u << 3;
    static constexpr std::uint32_t kAfterAngle = 1u << 4;
    static constexpr std::uint32_t kAfterColour = 1u << 5;
    static constexpr std::uint32_t kAfterAlpha = 1u << 6;
    static constexpr std::uint32_t kAfterUvRect = 1u << 7;

    static constexpr std::uint32_t kFvf = 0x1C4;  // XYZRHW, diffuse, specular, one UV pair
    static constexpr std::uint32_t kStride = 32;

    // `layer` 0 to 15 (the manager refuses others). Under g_effectHold the
    // billboard joins update group 2.
    CBillboard(double life, const SBillboardParam& param, std::int32_t layer);
    // Every field, the texture taking a reference of its own.
    CBillboard(const CBillboard& other) = default;
    CBillboard& operator=(const CBillboard&) = delete;
    virtual ~CBillboard() = default;

    // Runs the channels at `time` (the manager has advanced it); false when
    // finished.
    virtual bool Update(double dt);
    // Draws this billboard alone (not when wholly outside the scissor area);
    // false when nothing was written (behind the camera).
    virtual bool DrawAlone();
    // Writes the quad's vertices at `destination`: 4, or 0 behind the camera.
    virtual std::uint32_t WriteVertices(std::uint8_t* destination);
    virtual std::uint32_t GetFVF() const;
    virtual std::uint32_t GetStride() const;
    // The quad around its position in world units: x0, y0, x1, y1.
    virtual void GetRect(float* out) const;

    std::int32_t slot = -1;  // index in its manager
    std::int32_t layer;
    SBillboardParam param;
    double life;
    float startAlpha;  // top byte of param.colour / 255
    std::uint32_t flags = 0;
    std::uint32_t updateMask;
    std::uint32_t drawMask = 1;
    double time = 0;  // seconds lived; below 0 a delay
    double speed = 1.0;
    gpu::Ref<D3DTexture> texture;  // null draws untextured
    std::uint8_t zEnable = 1;
    std::array<float, 3> position;
    std::array<float, 2> halfSize;
    std::array<float, 2> anchor;
    float angle;
    std::uint32_t colour;
    std::array<float, 4> uvRect;
    BillboardChannel positionChannel, sizeChannel, anchorChannel, angleChannel, colourChannel,
        alphaChannel, uvRectChannel;
    std::uint32_t afterLifeMask = 0;

private:
    // Runs the channels whose bits are in `mask`, colour and alpha only with
    // a real tween; returns the bits whose tweens answered true (colour and
    // alpha bits with the do-nothing tween stay).
    std::uint32_t RunChannels(std::uint32_t mask);
};

// A position tween: from + radius (cos yaw cos pitch, sin pitch, sin yaw cos
// pitch), yaw, pitch and radius moving from argA to argB (x, y, z) by
// curve(time / life).
bool AnimOrbit(float* out, const float* from, double time, double life, EaseFunction curve,
               const float* argA, const float* argB);
