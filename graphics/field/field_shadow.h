// The field's shadow map: one map drawn from light 0 in light space, with a
// light space perspective fit (the camera's view volume clipped to the box of
// the shadow receivers, extended towards the light and warped along the
// light's up direction, so that the map has more texels near the viewer).
// The pass renderer draws the opaque groups once into the map and once more
// as receivers, with the two passes of the effect "ShadowMap". Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_surface.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

struct FieldShadowRecord {
    gpu::Ref<D3DTexture> shadow_map;    // "SHADOWMAP": R16F, else R32F
    gpu::Ref<D3DSurface> shadow_depth;  // "SHADOWDEPTH": D16
    gpu::Ref<D3DEffect> effect;         // "ShadowMap"
    float strength = 0.7f;
    float bias = 0.01f;
    gpu::Light light;  // device light 0, taken each main pass
    // The receivers' box, widened to the eye; it never shrinks.
    gpu::Vector3 box_minimum, box_maximum;
    gpu::Matrix light_projection = gpu::MatrixIdentity();  // warp x orthographic fit
    gpu::Matrix light_view = gpu::MatrixIdentity();
    gpu::Matrix pass_view = gpu::MatrixIdentity();
    gpu::Matrix pass_projection = gpu::MatrixIdentity();
    gpu::Matrix pass_view_projection = gpu::MatrixIdentity();

    // The render states the technique changes, in the order they are saved.
    std::array<std::uint32_t, 11> saved_states{};
    // Held while the shadow-map pass draws.
    bool kept = false;
    gpu::Ref<gpu::Surface> kept_target, kept_depth;
    gpu::Viewport kept_viewport;
};

// The map and its depth surface, edge x edge. E_FAIL without a device.
gpu::Hresult CreateShadowMapTargets(FieldShadowRecord* record, std::uint32_t edge);

// False when the fit found nothing to shadow: the shadow passes are skipped
// that frame (the technique is still begun and must be ended).
bool BeginShadowTechnique(FieldShadowRecord* record);
// Fits the light matrices to the camera and the receivers' box; false when
// the view volume misses the box (the matrices then see nothing).
bool ComputeShadowLightMatrices(FieldShadowRecord* record);
gpu::Hresult BeginShadowMapPass(FieldShadowRecord* record);
gpu::Hresult EndShadowMapPass(FieldShadowRecord* record);
gpu::Hresult BeginShadowReceivePass(FieldShadowRecord* record);
gpu::Hresult EndShadowReceivePass(FieldShadowRecord* record);
void EndShadowTechnique(FieldShadowRecord* record);
// Per subset: "mLVP" with the light flag, "mWVP" (else "mWV") and "mTex0".
void SetShadowObjectParameters(FieldShadowRecord* record, bool world_view_projection,
                               bool light_view_projection);

// The geometry of the fit, exposed for its tests.
namespace shadow_fit {

using Polygon = std::vector<gpu::Vector3>;
using Body = std::vector<Polygon>;

struct Plane {
    gpu::Vector3 normal;
    float d = 0;  // outside where normal . p - d > 0
};

// Every polygon clipped to the inside of the plane, and the cut closed by a
// polygon of the crossings when at least three edges were cut.
Body ClipBody(const Body& body, const Plane& plane);
// The six quads of the view volume of view x projection, in world space.
Body FrustumBody(const gpu::Matrix& view_projection);
// Every point of the body, each also followed towards -light to where it
// leaves the box.
std::vector<gpu::Vector3> FocusPoints(const Body& body, const gpu::Vector3& light,
                                      const gpu::Vector3& box_minimum,
                                      const gpu::Vector3& box_maximum);

}  // namespace shadow_fit
