// Material shading of field subsets: the draw callbacks the mesh
// preparation gives every subset. They apply the material's extension
// settings (depth test and write, culling, depth bias, fog and lighting
// switches, billboards, animated and scrolling textures), fade subsets that
// hide the camera's target, and draw through the fixed-function stages.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/d3d_mesh.h"
#include "graphics/device/x_file_extend.h"
#include "platform/gpu/math.h"
#include "platform/gpu/resource.h"

class CModel;

// A field subset's own data, made when its mesh is prepared.
class SFieldMaterialExtend : public SubsetMaterialExtension {
public:
    SCommonMaterialExtend common;
    std::int32_t home_group = 1;  // the render group while fully opaque
    // The box of the subset's vertices in its mesh's space, known when they
    // could be read.
    gpu::Vector3 box_minimum, box_maximum;
    bool box_known = false;
    // Fading: the material's diffuse alpha and the current fade (1 opaque).
    float fade_alpha_scale = 1.0f;
    float fade = 1.0f;
    std::vector<std::uint32_t> vertex_colours;  // "@bump": the colours as loaded
    // The alpha of the subset's vertex colours, as read from the mesh of
    // that resident id (0: not read yet) at that count of writing locks.
    gpu::AlphaSpan vertex_alpha;
    std::uint64_t vertex_alpha_mesh = 0;
    std::uint32_t vertex_alpha_writes = 0;

    // Scroll layers, speeds U and V, oscillation period (0: plain scrolling).
    std::uint32_t layer_count() const { return static_cast<std::uint32_t>(common.scroll_mode); }
    float minimum_fade() const { return common.trans_value2; }
    float cycle_time() const { return common.animation_value; }
};

SFieldMaterialExtend* FieldExtendOf(SMeshMaterial* record);

// The mesh whose vertices hold a field subset's own data (colours, second
// texture coordinates, normals): the skinning source of a skinned
// container, whose vertices the skinning copies into the drawn mesh every
// update, else the drawn mesh. Null without a mesh.
gpu::Mesh* FieldVertexMesh(D3DMesh* container);

int DrawFieldSubset(CModel* model, ObjectFrame* frame, D3DMesh* container, SMeshMaterial* record,
                    void* user);
int DrawFadingSubset(CModel* model, ObjectFrame* frame, D3DMesh* container, SMeshMaterial* record,
                     void* user);
void UpdateSubsetFade(CModel* model, ObjectFrame* frame, D3DMesh* container, SMeshMaterial* record,
                      void* user, double dt);
int DrawStencilSubset(CModel* model, ObjectFrame* frame, D3DMesh* container, SMeshMaterial* record,
                      void* user);
// Draws with the extension's depth and cull overrides; `mirror` is the
// mirrored pass XOR a mirrored model.
gpu::Hresult DrawSubsetWithStates(D3DMesh* container, SMeshMaterial* record, bool mirror);

// The alpha of the subset's vertex colours as drawing reads them (255
// without colours), read again only after its vertices were written. A
// skinned container's drawn colours trail its source by an update, so they
// span the whole 0..255.
gpu::AlphaSpan SubsetVertexAlpha(D3DMesh* container, SMeshMaterial* record);

// The texture transform of one scroll layer at x (clock or oscillation).
gpu::Matrix TextureScrollMatrix(float speed_u, float speed_v, bool animated, double x,
                                std::uint32_t layer);
// The frame of an animated texture at the clock; 0 unless the cycle time is
// positive.
std::size_t AnimationFrameIndex(std::size_t frame_count, double clock, float cycle_time);
// The fade after dt seconds: down 2 per second to the minimum while the
// subset hides the target, else up to 1.
float NextFade(float fade, bool hit, float minimum, double dt);
// Writes the vector into the normal of each listed vertex.
gpu::Hresult WriteSubsetNormals(D3DMesh* container, const std::vector<std::uint16_t>& list,
                                const gpu::Vector3& normal);
