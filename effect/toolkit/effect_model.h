// Procedural effect meshes and the effect that shows one: a C3DModel is a
// grid of rings x segments in a vertex and an index buffer, filled as a
// cylinder band or a sphere band, whose vertex colours can run as a gradient
// from the first ring to the last; a CEffectModel draws one with a tweened
// position, scale, rotation, texture rectangle, colours and alpha factor.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/mesh_gathering.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/math.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/unknown.h"

// The device buffers of one mesh: a triangle list of 16-bit indices. The
// back end keeps a copy of them under `residentId`, sent again only when
// either buffer's contents changed, so a mesh drawn every frame does not
// upload its vertices with every draw.
struct C3DModelBuffers {
    static constexpr std::uint32_t kFvf = kEffectMeshFvf;
    static constexpr std::uint32_t kStride = kEffectMeshStride;

    C3DModelBuffers();
    // Frees the back end's copy.
    ~C3DModelBuffers();
    C3DModelBuffers(const C3DModelBuffers&) = delete;
    C3DModelBuffers& operator=(const C3DModelBuffers&) = delete;

    // Resizes either buffer keeping the old contents up to the smaller count;
    // a count of 0 releases it. False when a buffer cannot be made or locked.
    bool ResizeVertices(std::uint32_t count);
    bool ResizeIndices(std::uint32_t count);

    gpu::PrimitiveType primitiveType = gpu::PrimitiveType::kTriangleList;
    gpu::Ref<gpu::VertexBuffer> vertices;
    std::uint32_t vertexCount = 0;
    gpu::Ref<gpu::IndexBuffer> indices;
    std::uint32_t indexCount = 0;
    std::uint64_t residentId;
    // The back end that holds the copy, once drawn.
    std::weak_ptr<gpu::Backend> drawnOn;
};

class C3DModel {
public:
    virtual ~C3DModel() = default;

    // New buffers of (segments + 1) x (rings + 1) vertices and segments x
    // rings x 6 indices, the indices filled; false when a buffer cannot be
    // made or locked.
    bool Allocate(std::uint32_t segments, std::uint32_t rings);
    // One ring pair: ring 0 at height 1 with the top radius, ring 1 at height
    // 0 with the bottom radius.
    bool CreateCylinder(std::uint32_t segments, float topRadius, float bottomRadius);
    // A band of the unit sphere between two latitudes measured from the
    // upper pole (0 to pi: the whole sphere).
    bool CreateSphere(std::uint32_t segments, std::uint32_t rings, float firstAngle,
                      float lastAngle);
    // Ring k gets from + (to - from) curve(k / rings) per channel (r, g, b, a
    // fractions); `colour` becomes the from colour.
    void SetColourGradient(const float* from, const float* to, EaseFunction curve);
    // Ring k gets alpha from + trunc(curve(k / rings) (to - from)), clamped to
    // 0..255; the colour bytes stay.
    void SetAlphaGradient(std::int32_t from, std::int32_t to, EaseFunction curve);
    // Every vertex gets `argb` (and so does `colour`).
    void FillColour(std::uint32_t argb);
    // Every vertex gets the alpha byte `alpha`; the colour bytes stay.
    void FillAlpha(std::uint32_t alpha);
    // Where a mesh drawn while meshes gather goes instead of the device.
    struct Gather {
        MeshDrawStates states;
        gpu::Matrix world;
        gpu::Matrix textureMatrix;
    };
    // Draws the whole mesh, lighting off, unless wholly outside the scissor
    // area or faded out; with `gather`, a triangle list is handed to
    // GatherMesh rather than drawn.
    void Draw(const Gather* gather = nullptr) const;

    std::unique_ptr<C3DModelBuffers> buffers;
    std::uint32_t segments = 0;
    std::uint32_t rings = 0;
    std::uint32_t colour = 0;  // the vertex colour used when filling

private:
    // Runs `edit` over the locked vertices; false when there are none.
    template <typename Edit>
    bool EditVertices(Edit edit);
};

// The start values of a CEffectModel.
struct SEffectModelParam {
    std::array<float, 3> position{};
    std::array<float, 3> scale{};
    float angle = 0;  // radians
    std::uint32_t topColour = 0;
    std::uint32_t bottomColour = 0;
    std::array<float, 4> uvRect{};  // uMin, vMin, uMax, vMax
};

class CEffectModel : public CEffect {
public:
    // Called when the life is over; its result is the update's.
    using LifeEnd = bool (*)(CEffectModel* model);

    // On `layer`, registered at once; the channels do nothing until set. The
    // spawner creates the mesh, loads the texture and sets channels and
    // flags.
    CEffectModel(double life, const SEffectModelParam& param, std::int32_t layer);

    bool Update(double dt) override;
    bool Draw() override;
    // True: without a clip plane the mesh waits for the pass's gathered
    // draw, and the states the draw sets are put back.
    bool GathersMeshes() const override;
    // The world matrix the draw sets: scale, rotation, translation.
    gpu::Matrix WorldMatrix() const;

    SEffectModelParam param;
    double life;
    C3DModel mesh;
    gpu::Ref<D3DTexture> texture;
    std::array<float, 3> position;
    std::array<float, 3> scale;
    std::array<float, 3> axis{0, 1, 0};
    float angle;
    std::uint32_t topColour;
    std::uint32_t bottomColour;
    std::array<float, 4> uvRect;
    EaseFunction colourCurve;
    EaseFunction alphaCurve;
    std::uint8_t faceCamera = 0;     // turn the local Y axis to the camera
    std::uint8_t lieAcrossAxis = 0;  // turn the local Y axis onto `axis`
    std::uint8_t cullCCW = 0;        // cull counter-clockwise faces, else none
    std::uint8_t zEnable = 1;
    std::uint8_t clipEnable = 0;  // clip by `clipPlane`
    std::array<float, 4> clipPlane{};
    std::int32_t addressMode = 1;  // texture address mode U and V (wrap)
    LifeEnd onLifeEnd = nullptr;
    std::uint32_t onLifeEndValue = 0;
    BillboardChannel positionChannel, scaleChannel, angleChannel, uvRectChannel, topColourChannel,
        bottomColourChannel, alphaChannel;
};
