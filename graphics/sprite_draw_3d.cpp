// Drawing a sprite's frame placed in the 3D scene: each part an upright quad
// around the sprite's world point, leaning back with its height, later parts
// in front, projected with the application's camera.
// Lacks: lit sprites (material and blended light direction), ground fitting
// (flags 0x400 and 0x40000), and part scale and rotations in the scene.
#include <cmath>
#include <vector>

#include "graphics/d3d_application.h"
#include "graphics/d3d_texture.h"
#include "graphics/sprite_draw.h"

namespace {

constexpr std::uint32_t kSpriteVertexFormat = 0x144;  // position with 1/w, colour, one uv
constexpr std::uint32_t kCullNone = 1;

struct Projected {
    float x, y, z, rhw;
};

Projected Project(const gpu::Vector3& point) {
    const gpu::Vector4 v = gpu::Vec3Transform(point, d3d_app->camera);
    const float w = v.w != 0 ? v.w : 1.0f;
    return {v.x / w, v.y / w, v.z / w, 1.0f / w};
}

}  // namespace

void ISprite::Draw3D(int blend_pass) {
    drawn = 1;
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr || data == nullptr) return;
    gpu::Viewport viewport;
    device->GetViewport(&viewport);
    const bool cull_depth = !(play_flags & kNoDepthCull);
    const auto outside = [&](const Projected& p) {
        return cull_depth && (p.z < viewport.min_z || p.z > viewport.max_z);
    };
    // The world point, pulled toward the camera by the depth bias.
    const gpu::Vector3 view = d3d_app->view_direction;
    const gpu::Vector3 point{position[0] + motion[0] - view.x * depth_bias,
                             position[1] + motion[1] - view.y * depth_bias,
                             position[2] + motion[2] - view.z * depth_bias};
    if (outside(Project(point))) return;
    const float unit = d3d_app->pixels_per_unit > 0 ? d3d_app->pixels_per_unit : pixels_per_unit;
    const bool mirror_x = play_flags & kMirrorX, mirror_y = play_flags & kMirrorY;

    std::uint32_t saved_cull = 0;
    device->GetRenderState(gpu::kRsCullMode, &saved_cull);
    device->SetRenderState(gpu::kRsCullMode, kCullNone);
    int drawn_parts = 0;
    for (const SpritePart& part : data->parts) {
        if (part.frame != current_frame) continue;
        const std::uint32_t own = data->blend_modes[part.texture];
        const std::uint32_t chosen = (blend_override == 5 || own == 2 || own == 3)
                                         ? own
                                         : static_cast<std::uint32_t>(blend_override);
        if (blend_pass == 5 ? own >= 5 : chosen != static_cast<std::uint32_t>(blend_pass)) continue;
        const int n = drawn_parts++;
        const float width = static_cast<float>(part.right - part.left);
        const float height = static_cast<float>(part.bottom - part.top);
        float ox = static_cast<float>(part.x), oy = static_cast<float>(part.y);
        if (mirror_x) ox = -width - ox;
        if (mirror_y) oy = -height - oy;
        const std::shared_ptr<SpriteTexture>& texture = data->textures[part.texture];
        D3DTexture* cached = texture ? texture->DeviceTexture() : nullptr;
        if (cached == nullptr || cached->texture_width == 0 || cached->texture_height == 0)
            continue;
        float u0 = part.left / float(cached->texture_width);
        float u1 = part.right / float(cached->texture_width);
        float v0 = part.top / float(cached->texture_height);
        float v1 = part.bottom / float(cached->texture_height);
        if (mirror_x) std::swap(u0, u1);
        if (mirror_y) std::swap(v0, v1);
        const float bottom_y = point.y - (height + oy) / unit * scale_y;
        SpriteVertex vertices[4];
        bool visible = true;
        for (int corner = 0; corner < 4; ++corner) {
            const float px = (corner & 1) ? width + ox : ox;
            const float py = (corner & 2) ? height + oy : oy;
            gpu::Vector3 world{point.x + px / unit * scale_x, point.y - py / unit * scale_y,
                               point.z};
            // Leans back with the height; later parts lie in front.
            world.z += 0.15f * depth_scale * (world.y - bottom_y) - 1.75f * depth_scale * n;
            const Projected p = Project(world);
            if (outside(p)) visible = false;
            vertices[corner] = {
                p.x, p.y, p.z, p.rhw, color, (corner & 1) ? u1 : u0, (corner & 2) ? v1 : v0};
        }
        if (visible) cached->DrawPrimitive(kSpriteVertexFormat, vertices, sizeof(SpriteVertex));
    }
    device->SetRenderState(gpu::kRsCullMode, saved_cull);
}
