// The shared shadow picture and the shadow quad of field objects.
#include "field/object_shadow.h"

#include "field/field_object.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace ombrel {

namespace {

D3DTexture* g_shadow = nullptr;

// Screen position, rhw, colour and one texture coordinate.
struct SShadowVertex {
    float x, y, z, rhw;
    gpu::Color colour;
    float u, v;
};
// The flags must name the fields of `SShadowVertex` in their order, since the device reads the
// vertices by this layout.
constexpr std::uint32_t kShadowFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

}  // namespace

D3DTexture* SharedShadowTexture() {
    return g_shadow;
}

void SetSharedShadowTexture(D3DTexture* texture) {
    // Taking the new reference before dropping the old one keeps the picture alive when the same
    // texture is set again.
    if (texture != nullptr) texture->AddRef();
    if (g_shadow != nullptr) g_shadow->Release();
    g_shadow = texture;
}

void DrawObjectShadow(const CObject& object) {
    if (g_shadow == nullptr || object.shadow_radius == 0.0f || d3d_app == nullptr) return;
    // Only the x scale counts, so the shadow stays square under uneven scaling: radius 2, factor
    // 1.5 and scale x 1 give a half side of 3.
    const float r = object.shadow_radius * object.scale_factor * object.scale[0];
    const float px = object.position[0] + object.offset[0];
    const float pz = object.position[2] + object.offset[2];
    // The object's own height plays no part, so the shadow does not rise with an object that
    // leaves the ground.
    const float y = object.shadow_lift + 0.2f;
    const float corners[4][2] = {
        {px - r, pz + r}, {px + r, pz + r}, {px - r, pz - r}, {px + r, pz - r}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const gpu::Matrix& to_screen = d3d_app->camera;
    const gpu::Viewport& viewport = d3d_app->viewport;
    SShadowVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const gpu::Vector4 p =
            gpu::Vec3Transform(gpu::Vector3{corners[i][0], y, corners[i][1]}, to_screen);
        const float depth = p.z / p.w;
        // Also refuses a corner behind the eye (w 0 gives no finite depth).
        if (!(depth >= viewport.min_z && depth <= viewport.max_z)) return;
        // The divided x and y go out as pre-transformed coordinates with no viewport step after
        // them, so the camera matrix must already include that mapping.
        quad[i] = {p.x / p.w, p.y / p.w, depth, 1.0f / p.w, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
    }
    g_shadow->DrawPrimitive(kShadowFvf, quad, sizeof(SShadowVertex));
}

}  // namespace ombrel
