// Field mesh preparation: when a model is first loaded, every subset gets
// its field material from the model's extension file (render group, level,
// flags, draw callbacks and extension), the extra textures it asks for,
// a vertex format with the colour and second texture coordinates the
// drawing needs, and leaves the water surface it finds for the field map.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/device/d3d_mesh.h"
#include "platform/gpu/types.h"

class CModel;
namespace gpu {
class Mesh;
}

// The model layer's material setup; `user` is the FieldLoadRecord (may be
// null). Always 0: whatever cannot be had is left out.
gpu::Hresult PrepareFieldSubset(CModel* model, ObjectFrame* frame, D3DMesh* container,
                                SMeshMaterial* record, void* user);

// After tangents were computed: each vertex's stored tangent becomes
// tangent x normal and its binormal the tangent, the frame the material
// effect reads. kErrFail without a normal, tangent or binormal element,
// else the vertex-buffer lock's result.
gpu::Hresult FixTangentFrame(gpu::Mesh* mesh);

// The file name of frame k of an animated texture: trailing digits of the
// name count on from their value with as many digits, else k is appended
// ("wave07.png" -> "wave08.png" at k = 1; "sky.png" -> "sky2.png" at 2).
std::string AnimationFrameName(const std::string& path, std::uint32_t k);

// The flexible vertex format a mesh is widened to when the device has no
// pixel shader 2.0: a diffuse colour, and two texture sets for "@multi".
std::uint32_t WidenedFvf(std::uint32_t fvf, bool second_set);
