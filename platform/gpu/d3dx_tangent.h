// The D3DX normal and tangent-frame computations of meshes: per-vertex
// normals from the faces around each vertex, and per-vertex tangents and
// binormals from a texture coordinate set, for normal-mapped drawing.
#pragma once

#include <cstdint>

#include "platform/gpu/types.h"

namespace gpu {

class Mesh;

// `adjacency` (3 per face: the face across each edge, 0xFFFFFFFF for none;
// may be null) joins vertices split at one point: where two faces it names
// as neighbours meet in vertices of equal positions, those vertices sum
// their faces together and get one result, so a smooth surface stays smooth
// across the seams of its other vertex data. Null: vertices are shared by
// index alone.

// Writes every vertex's normal: the area-weighted sum of the normals of the
// faces that use it (left-handed: clockwise faces face the viewer),
// normalised. kErrInvalidCall without a mesh, a position or a normal
// element; a vertex of no face keeps its normal.
Hresult ComputeNormals(Mesh* mesh, const std::uint32_t* adjacency);

// Writes the tangent (usage index `tangent_index`, the direction in which u
// of texture set `tex_stage` grows) and the binormal (`binormal_index`, where
// v grows) of every vertex, both made perpendicular to the vertex normal and
// normalised. `wrap` is accepted for the D3DX shape and not read: the faces'
// own coordinates are used as they are. kErrInvalidCall when the mesh lacks
// the position, normal, texture set, tangent or binormal element.
Hresult ComputeTangent(Mesh* mesh, std::uint32_t tex_stage, std::uint32_t tangent_index,
                       std::uint32_t binormal_index, bool wrap, const std::uint32_t* adjacency);

}  // namespace gpu
