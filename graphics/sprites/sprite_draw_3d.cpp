// Drawing a sprite's frame placed in the 3D scene: each part a quad around the
// sprite's world point, scaled and turned as on the screen, either upright and
// leaning back with its height or fitted to the ground under the sprite, with
// later parts in front; projected with the application's camera. Lit sprites
// are drawn in world space under their own material and blended light.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_guards.h"
#include "graphics/sprites/sprite_draw.h"
#include "graphics/sprites/sprite_lighting.h"

namespace {

constexpr std::uint32_t kSpriteVertexFormat = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;
constexpr std::uint32_t kLitVertexFormat = gpu::kFvfXyz | gpu::kFvfNormal | gpu::kFvfTex1;
constexpr std::uint32_t kCullNone = 1;
// Depth added per unit of height of an upright quad, times the depth scale.
constexpr float kUprightLean = 0.15f;
// How far each later part of a frame lies toward the camera, in sprite
// pixels times the depth scale.
constexpr float kPartDepthStep = 1.75f;

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct Projected {
    float x, y, z, rhw;
};

Projected Project(const gpu::Vector3& point, const gpu::Matrix& camera) {
    const gpu::Vector4 v = gpu::Vec3Transform(point, camera);
    const float w = v.w != 0 ? v.w : 1.0f;
    return {v.x / w, v.y / w, v.z / w, 1.0f / w};
}

// Where the camera ray through the screen point meets the plane y = height,
// and the way back along the ray toward the camera. Nothing when the ray runs
// along the plane or meets it behind the camera's near plane.
struct GroundHit {
    gpu::Vector3 point;
    gpu::Vector3 toward_camera;
};

std::optional<GroundHit> RayOnGround(const Projected& screen, float height,
                                     const gpu::Viewport& viewport, const gpu::Matrix& inverse) {
    const gpu::Vector3 near_point =
        gpu::Vec3TransformCoord({screen.x, screen.y, viewport.min_z}, inverse);
    const gpu::Vector3 far_point =
        gpu::Vec3TransformCoord({screen.x, screen.y, viewport.max_z}, inverse);
    const gpu::Vector3 ray = far_point - near_point;
    if (!(std::fabs(ray.y) > 1e-12f)) return std::nullopt;
    const float t = (height - near_point.y) / ray.y;
    if (!(t >= 0) || !std::isfinite(t)) return std::nullopt;
    return GroundHit{near_point + ray * t, gpu::Vec3Normalize(ray * -1.0f)};
}

// The way toward the camera along the line of sight through `point`: toward
// the eye under a perspective projection, against the view direction under
// an orthographic one. A depth bias along it brings the sprite nearer
// without moving it on the screen; along the view direction it would slide
// a sprite off its place the more the nearer it is to the eye (a figure
// pulled up to the camera drew well below its feet).
gpu::Vector3 TowardCameraThrough(const gpu::Vector3& point) {
    const gpu::Vector3 back = d3d_app->view_direction * -1.0f;
    if (d3d_app->projection.m[2][3] == 0) return back;
    const gpu::Vector3 to_eye = d3d_app->eye - point;
    const float distance = gpu::Vec3Length(to_eye);
    return distance > 0 ? to_eye * (1.0f / distance) : back;
}

}  // namespace

void ISprite::Draw3D(int blend_pass) {
    // A culled sprite counts as drawn too: the frame's screen pass skips it.
    drawn = 1;
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr || data == nullptr) return;
    gpu::Viewport viewport;
    device->GetViewport(&viewport);
    const gpu::Matrix& camera = d3d_app->camera;
    const bool cull_depth = !(play_flags & kNoDepthCull);
    const auto outside = [&](const Projected& p) {
        return cull_depth && (p.z < viewport.min_z || p.z > viewport.max_z);
    };
    // The world point, pulled toward the camera by the depth bias.
    const gpu::Vector3 view = d3d_app->view_direction;
    const gpu::Vector3 placed{position[0] + motion[0], position[1] + motion[1],
                              position[2] + motion[2]};
    const gpu::Vector3 point = placed + TowardCameraThrough(placed) * depth_bias;
    if (outside(Project(point, camera))) return;
    // An orthographic camera has no pixels per unit of its own.
    const float app_unit = d3d_app->pixels_per_unit;
    const float unit = std::isfinite(app_unit) && app_unit > 0 ? app_unit : pixels_per_unit;
    if (!(unit > 0) || !std::isfinite(unit)) return;
    const bool mirror_x = play_flags & kMirrorX, mirror_y = play_flags & kMirrorY;
    const bool fit_ground =
        (play_flags & (kGroundFit | kSubPixel)) != 0 && d3d_app->camera_inverse_valid;

    // Cull mode, mip filter, material and lights come back when the draw ends.
    const device_guard::RenderStateGuard<gpu::kRsCullMode> cull(kCullNone);
    if (texture_filter != 0) {
        device->SetSamplerState(0, gpu::kSampMinFilter, texture_filter);
        device->SetSamplerState(0, gpu::kSampMagFilter, texture_filter);
    }
    const device_guard::SamplerStateGuard<gpu::kSampMipFilter> mip(
        SpriteMipFilter(*this, settings_values().MipMap != 0));
    std::optional<LitSpriteScope> lit;
    if (play_flags & kLit) lit.emplace(*device, *this, point, view);

    bool have_centre = false;
    float centre_y = 0;
    int index = -1;  // the part's place in the frame, in file order
    for (const SpritePart& part : data->parts) {
        if (part.frame != current_frame) continue;
        ++index;
        // The part's corners in sprite pixels about the world point (y down),
        // mirrored, scaled and turned as on the screen.
        const float width = static_cast<float>(part.right - part.left);
        const float height = static_cast<float>(part.bottom - part.top);
        float ox = static_cast<float>(part.x), oy = static_cast<float>(part.y);
        if (mirror_x) ox = -width - ox;
        if (mirror_y) oy = -height - oy;
        float x0 = ox * scale_x, x1 = (width + ox) * scale_x;
        float y0 = oy * scale_y, y1 = (height + oy) * scale_y;
        if (part.scale[0] != 1 || part.scale[1] != 1) {
            const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            x0 = cx + (x0 - cx) * part.scale[0];
            x1 = cx + (x1 - cx) * part.scale[0];
            y0 = cy + (y0 - cy) * part.scale[1];
            y1 = cy + (y1 - cy) * part.scale[1];
        }
        // The rotation centre comes from the frame's first part whatever the
        // blend pass, so that every pass turns about the same point.
        if (rotation != 0 && !have_centre) {
            centre_y = SpriteRotationCentreY(*this, 0, y0, y1);
            have_centre = true;
        }
        SpriteCorner corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        RotateSpriteCorners(part, mirror_x, mirror_y, rotation, 0, centre_y, corners);

        const std::uint32_t own = data->blend_modes[part.texture];
        if (blend_pass == 5
                ? own >= 5
                : SpriteChosenBlend(*this, own) != static_cast<std::uint32_t>(blend_pass))
            continue;
        const std::shared_ptr<SpriteTexture>& texture = data->textures[part.texture];
        D3DTexture* cached = texture ? texture->DeviceTexture() : nullptr;
        if (cached == nullptr || texture->Width() == 0 || texture->Height() == 0) continue;
        float u0 = part.left / float(texture->Width()), u1 = part.right / float(texture->Width());
        float v0 = part.top / float(texture->Height()), v1 = part.bottom / float(texture->Height());
        if (mirror_x) std::swap(u0, u1);
        if (mirror_y) std::swap(v0, v1);

        // Upright in world units about the point; a later part lies a step
        // nearer the camera.
        float bottom = corners[0].y;
        for (const SpriteCorner& c : corners) bottom = std::max(bottom, c.y);
        const float part_step = kPartDepthStep * depth_scale * static_cast<float>(index) / unit;
        gpu::Vector3 world[4];
        for (int i = 0; i < 4; ++i) {
            world[i] = {point.x + corners[i].x / unit, point.y - corners[i].y / unit, point.z};
        }
        bool fitted = false;
        if (fit_ground) {
            // Each corner keeps its place on the screen and takes the depth
            // of the ground plane through the point where its camera ray
            // meets it. The rays of higher corners meet the ground further
            // back, so those corners come back along their rays by a lean
            // that grows with their height and as the camera looks more
            // level.
            const float lean = (1 - std::fabs(view.y)) * std::numbers::pi_v<float>;
            GroundHit hits[4];
            fitted = true;
            for (int i = 0; i < 4 && fitted; ++i) {
                const auto hit = RayOnGround(Project(world[i], camera), point.y, viewport,
                                             d3d_app->inverse_camera);
                if (hit) hits[i] = *hit;
                fitted = hit.has_value();
            }
            for (int i = 0; i < 4 && fitted; ++i) {
                const float back = lean * (bottom - corners[i].y) / unit + part_step;
                world[i] = hits[i].point + hits[i].toward_camera * back;
            }
        }
        if (!fitted) {
            // Leaning back with the height above the quad's lowest corner.
            for (int i = 0; i < 4; ++i) {
                world[i].z +=
                    kUprightLean * depth_scale * (bottom - corners[i].y) / unit - part_step;
            }
        }

        Projected screen[4];
        bool visible = true;
        for (int i = 0; i < 4; ++i) {
            screen[i] = Project(world[i], camera);
            if (outside(screen[i])) visible = false;
        }
        if (!visible) continue;
        if (lit) {
            // Drawn from the world corners the screen corners come from.
            const gpu::Vector3& n = lit->normal();
            LitVertex vertices[4];
            for (int i = 0; i < 4; ++i) {
                vertices[i] = {world[i].x, world[i].y, world[i].z,        n.x,
                               n.y,        n.z,        (i & 1) ? u1 : u0, (i & 2) ? v1 : v0};
            }
            cached->DrawPrimitive(kLitVertexFormat, vertices, sizeof(LitVertex));
        } else {
            SpriteVertex vertices[4];
            for (int i = 0; i < 4; ++i) {
                vertices[i] = {screen[i].x, screen[i].y,       screen[i].z,      screen[i].rhw,
                               color,       (i & 1) ? u1 : u0, (i & 2) ? v1 : v0};
            }
            cached->DrawPrimitive(kSpriteVertexFormat, vertices, sizeof(SpriteVertex));
        }
    }
}
