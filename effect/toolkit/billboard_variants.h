// The billboard variants: a free triangle in world space (the pieces of a
// shattered model), a world-space quad turned by an axis, a screen-space
// quad, a billboard leaving after-images, and billboards or quads showing an
// animated cell of a sprite sheet. They share the billboard's fields,
// channels, life rules and batching and differ in their geometry or in what
// their update adds. ShatterModel breaks an effect model into triangles.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/billboard.h"
#include "platform/gpu/math.h"

class CEffectModel;

// A vertex in world space: position, diffuse, specular, one UV pair; the
// batch draws it with the world transform set to identity.
struct SWorldVertex {
    float x, y, z;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(SWorldVertex) == 28);

// A triangle of three corners around `position`.
class CTriangle : public CBillboard {
public:
    using CBillboard::CBillboard;

    // One triangle from a triangle list.
    bool DrawAlone() override;
    // Four vertices (the fourth repeats the third), or 0 when a corner lies
    // behind the camera.
    std::uint32_t WriteVertices(std::uint8_t* destination) override;

    std::array<std::array<float, 3>, 3> cornerOffsets{};  // from `position`
    std::array<std::array<float, 2>, 3> cornerUVs{};      // added to uMin, vMin
    std::array<std::uint32_t, 3> cornerColours{};         // ARGB
    std::uint8_t useAxisFrame = 0;                        // turn the local Y axis onto `axis`
    std::array<float, 3> axis{0, 1, 0};
};

// A quad in world space around `position`. It lies in its local XZ plane,
// across its local Y axis (flat on the ground until turned), except when it
// faces the eye: then it stands in its local XY plane, its height along Y.
class CPrimitive : public CBillboard {
public:
    static constexpr std::uint32_t kFvf = 0x1C2;  // XYZ, diffuse, specular, one UV pair
    static constexpr std::uint32_t kStride = 28;

    CPrimitive(const SBillboardParam& param, std::int32_t layer, std::uint8_t lieAcrossAxis,
               const float* axis, double life);

    // A two-triangle strip with the world transform at identity.
    bool DrawAlone() override;
    std::uint32_t WriteVertices(std::uint8_t* destination) override;
    std::uint32_t GetFVF() const override;
    std::uint32_t GetStride() const override;

    std::array<float, 3> axis;
    // Set: `angle` turns the quad about its local Y axis, which is turned
    // onto `axis`; clear: `angle` turns it about `axis`.
    std::uint8_t lieAcrossAxis;
    // Set: the local Y axis runs along `axis` and the face turns to the eye
    // (`angle` unused).
    std::uint8_t faceEye = 0;
};

// A quad in screen space: sizes in pixels.
class C2DPlane : public CBillboard {
public:
    using CBillboard::CBillboard;

    std::uint32_t WriteVertices(std::uint8_t* destination) override;

    // Set: `position` is a world position projected like a billboard's;
    // clear: it is in screen pixels (z the depth).
    std::uint8_t projected = 1;
};

// A billboard that leaves a still copy of itself every `afterInterval`
// seconds, each living `afterLife`.
class CBBAfter : public CBillboard {
public:
    CBBAfter(double life, const SBillboardParam& param, std::int32_t layer);

    bool Update(double dt) override;
    // Registers a plain copy at the current position, its position tween
    // the do-nothing one; true.
    virtual bool SpawnAfterImage();

    double afterInterval;
    double afterLife;
};

// The cells of a sprite sheet and how a sprite steps through them.
struct SpriteCells {
    std::int32_t loopMode = 1;  // 1 loop, 2 hold the last cell, else back to cell 0
    std::int32_t unused0 = 0;
    double cycleTime = 1.0;  // seconds of one cycle
    float cellWidth = 1.0f;  // fractions of the texture rectangle
    float cellHeight = 1.0f;
    std::int32_t columns = 1;  // cells per row; 0 counts as 1
    std::int32_t unused1 = 0;
    std::int32_t cellCount = 1;
    std::int32_t firstCell = 0;
    EaseFunction curve = EaseLinear;

    // The cell index (before `firstCell`) shown at `time`.
    std::int32_t CellIndex(double time) const;
    // Narrows `uvRect` to the cell shown at `time`.
    void Apply(double time, std::array<float, 4>& uvRect) const;
};

class CBBSprite : public CBillboard {
public:
    using CBillboard::CBillboard;
    bool Update(double dt) override;
    SpriteCells cells;
};

class CPRSprite : public CPrimitive {
public:
    using CPrimitive::CPrimitive;
    bool Update(double dt) override;
    SpriteCells cells;
};

// Breaks the model's mesh into flying triangles on `layer` with the named
// effect texture: each flies from the model's centroid at about `startSpeed`,
// spins and fades over about `life` seconds. `world` and `textureTransform`
// (null: none) map the mesh's positions and texture coordinates. A triangle
// whose index lies outside the vertex buffer is skipped.
void ShatterModel(CEffectModel* model, float startSpeed, const char* textureName,
                  std::int32_t layer, const gpu::Matrix* world, const gpu::Matrix* textureTransform,
                  double life);
