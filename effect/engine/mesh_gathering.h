// How effect meshes reach the device while an effect pass draws mesh effects
// one after another: rather than a draw per mesh, each with its own world
// and texture transform, their triangles wait placed in world space with
// their texture coordinates moved, and go out together in
// FlushGatheredMeshes, one draw per texture and set of states. A screen of
// rings and spheres then costs a few draws rather than hundreds; the
// renderer pays a fixed price for every draw however few pixels it fills.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gpu/math.h"

class D3DTexture;

// An effect mesh vertex: position, diffuse (ARGB), texture coordinates;
// the FVF XYZ | DIFFUSE | TEX1.
struct SModelVertex {
    float x, y, z;
    std::uint32_t diffuse;
    float u, v;
};
inline constexpr std::uint32_t kEffectMeshFvf = 0x142;
inline constexpr std::uint32_t kEffectMeshStride = sizeof(SModelVertex);
static_assert(kEffectMeshStride == 24);

// The device states a gathered mesh is drawn with besides the effect pass's:
// the texture on stage 0 (none for null), the depth test, the cull mode and
// the texture address mode in u and v.
struct MeshDrawStates {
    D3DTexture* texture = nullptr;
    std::uint32_t zEnable = 0;
    std::uint32_t cullMode = 0;
    std::uint32_t addressU = 0;
    std::uint32_t addressV = 0;

    bool operator==(const MeshDrawStates&) const = default;
};

// While one is alive, GatherMesh keeps meshes for FlushGatheredMeshes;
// scopes nest. Opened round the draw of an effect whose only drawing is
// meshes through GatherMesh, so that what other effects draw in between is
// drawn in its order.
class MeshGathering {
public:
    MeshGathering();
    ~MeshGathering();
    MeshGathering(const MeshGathering&) = delete;
    MeshGathering& operator=(const MeshGathering&) = delete;
};

// Whether a MeshGathering is open.
bool GatheringMeshes();

// Keeps a triangle list of `vertices` in the effect mesh layout and 16-bit
// indices (`indices`, two bytes each), the positions placed by `world` and
// the texture coordinates moved by `textureMatrix` as the fixed pipeline moves two
// coordinates ((u, v, 1, 0) times the matrix), to be drawn under `states`.
// Lighting is off for the draw. Indices past the vertices are dropped with
// their triangle.
void GatherMesh(const MeshDrawStates& states, const gpu::Matrix& world,
                const gpu::Matrix& textureMatrix, std::span<const std::uint8_t> vertices,
                std::span<const std::uint8_t> indices);

// Draws the waiting meshes and empties the wait. Where the device's blend
// states make the order of draws invisible (BlendOrderFree), every mesh of
// a set of states joins the draw of the first that had them; otherwise a
// draw takes a run of meshes with equal states, in the order they came.
// Each draw runs with an identity world and texture transform (texture
// transform of two coordinates) and lighting off; every state it sets is
// put back, and so are the stream source and indices, which a draw from
// memory lets go of. Nothing when no mesh waits.
void FlushGatheredMeshes();
