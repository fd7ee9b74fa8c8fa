/*
 * Renders a whole field frame: it prepares the render targets the settings and device allow, draws
 * the mirrored and under-water views, and then the background and the main view. RenderFieldScene
 * drives this and calls FieldPassRenderer once per view, with the pass word telling the views
 * apart. The shared FieldRenderState holds targets, pictures, the shadow record and option bits; a
 * feature that cannot be set up has its bit cleared, and the later steps go by those bits and by
 * which targets exist. Device states changed for sky and background are put back from values read
 * at the start of the frame.
 */
#include "graphics/field/field_scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/model_geometry.h"
#include "graphics/field/field_device.h"
#include "graphics/field/field_glare.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_material.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_shading.h"
#include "graphics/field/field_view_reads.h"
#include "platform/gpu/device.h"
#include "platform/gpu/format.h"
#include "vlib/path_table.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
// Values the environment file does not carry.
constexpr float kBackgroundIntensity = 1.0f;
// Divided by kTwoPi this gives 1, so the panorama's span is one full picture extent.
constexpr float kPanoramaAngle = kTwoPi;
constexpr float kPanoramaVerticalFactor = 1.0f;

bool DepthHasStencil() {
    return d3d_app != nullptr &&
           gpu::HasStencil(d3d_app->present_parameters.auto_depth_stencil_format);
}

// Direct3D 9 rejects a clear that names the stencil when the depth format has none.
std::uint32_t DepthClearFlags() {
    return gpu::kClearZBuffer | (DepthHasStencil() ? gpu::kClearStencil : 0u);
}

// The null rectangle covers the whole viewport. Stencil goes to 0, the value from which the
// marking step in FieldPassRenderer counts.
void Clear(std::uint32_t flags, gpu::Color colour) {
    if (gpu::Device* d = FieldDevice()) d->Clear(0, nullptr, flags, colour, 1.0f, 0);
}

// 0 means the fog colour while fog is on, else opaque black.
gpu::Color BackgroundColour(const SFieldEnvironment& e, bool fog, gpu::Color fog_colour) {
    if (e.background_colour != 0) return e.background_colour;
    return fog ? fog_colour : 0xFF000000u;
}

// Scales all four channels, alpha included. A channel of 200 at intensity 0.5 becomes 100, and
// ChannelByte stops results above 255.
gpu::Color ScaleColour(gpu::Color c, float intensity) {
    if (intensity == 1.0f) return c;
    gpu::Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float channel = static_cast<float>((c >> shift) & 0xFF) / 255.0f * intensity;
        out |= ChannelByte(channel) << shift;
    }
    return out;
}

// Works channel by channel so that no carry spills into the neighbouring one. Halves are cut off:
// 255 and 100 give 177.
gpu::Color MeanColour(gpu::Color a, gpu::Color b) {
    gpu::Color out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return out;
}

// Puts alpha in the top byte, then red, green and blue. Light colours above 1 are cut to 255.
gpu::Color PackColour(const gpu::ColorValue& c) {
    return (ChannelByte(c.a) << 24) | (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) |
           ChannelByte(c.b);
}

// The member order has to follow kSkyFvf: position, diffuse colour, texture coordinates.
struct SkyVertex {
    float x, y, z;
    gpu::Color colour;
    float u, v;
};
constexpr std::uint32_t kSkyFvf = gpu::kFvfXyz | gpu::kFvfDiffuse | gpu::kFvfTex1;

// With rhw present the position is already in screen space and the device skips the transforms.
struct ScreenVertex {
    float x, y, z, rhw;
    gpu::Color colour;
    float u, v;
};
constexpr std::uint32_t kScreenFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

// The specular colour is here for its alpha, which carries the fog factor of these pretransformed
// vertices.
struct GroundVertex {
    float x, y, z, rhw;
    gpu::Color diffuse, specular;
    float u, v;
};
constexpr std::uint32_t kGroundFvf =
    gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfSpecular | gpu::kFvfTex1;

// The four vertices make triangles 0-1-2 and 1-2-3, so callers give them as two rows, left before
// right. The vertex size is the stride, so the struct must match the format exactly.
template <typename Vertex>
void DrawStrip(std::uint32_t fvf, const Vertex (&vertices)[4]) {
    gpu::Device* d = FieldDevice();
    if (d == nullptr) return;
    d->SetFVF(fvf);
    d->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, vertices, sizeof(Vertex));
}

// Null unbinds the stage. A failure is logged and drawing goes on.
void SetStageTexture(D3DTexture* texture) {
    gpu::Device* d = FieldDevice();
    if (d == nullptr) return;
    if (gpu::Hresult hr = d->SetTexture(0, texture != nullptr ? texture->texture.Get() : nullptr);
        gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
}

// The camera mirrored in the water plane: its view, and the rotation that
// tilts the sky plane with the water.
struct MirrorCamera {
    gpu::Matrix view;
    gpu::Vector3 axis;
    float angle = 0;
};

// Mirrors the eye and the look-at point in the water plane and builds a view from them. The axis
// and angle that tilt a level plane to the water go back with it for DrawSky.
MirrorCamera MirrorInWater(const FieldRenderState& state, const gpu::Vector3& eye,
                           const gpu::Vector3& at) {
    const gpu::Vector3& n = state.water_normal;
    const FieldPlane& plane = state.water_plane;
    const auto mirror = [&](const gpu::Vector3& p) {
        // The line from p along -n meets the plane at p - n * s.
        const float along = plane.a * -n.x + plane.b * -n.y + plane.c * -n.z;
        // For the plane y = 0 with normal (0, 1, 0), the point (0, 5, 0) gives along = -1 and s =
        // 5, so it meets the plane at the origin and mirrors to (0, -5, 0). When -n runs parallel
        // to the plane, s is 0 and the point comes back unchanged.
        const float s = along != 0.0f
                            ? (plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d) / -along
                            : 0.0f;
        const gpu::Vector3 hit = p - n * s;
        return hit * 2.0f - p;
    };
    MirrorCamera m;
    // The cross product lies in the horizontal plane, and for a unit normal its length is the sine
    // of the tilt.
    m.axis = gpu::Vec3Cross({0, 1, 0}, n);
    const float length = gpu::Vec3Length(m.axis);
    // Level water gives no usable axis, so a fixed one stands in with angle 0.
    if (length < 0.000001f) {
        m.axis = {-1, 0, 0};
        m.angle = 0;
    } else {
        // The cap at 1 keeps rounding from pushing asin out of its range.
        m.angle = std::asin(std::min(1.0f, length));
    }
    // asin alone covers tilts up to 90 degrees. A normal that points down takes the rest of the
    // half turn: (0, -1, 0) gives 0 and then a full 180 degrees.
    if (n.y < 0) m.angle = kPi - m.angle;
    // A tilt counts twice in a mirror: water leaning by 10 degrees turns the up vector by 20. The
    // result is the opposite of the truly mirrored up vector, which goes together with the flipped
    // projection in RenderFieldScene.
    const gpu::Vector3 up =
        gpu::Vec3TransformNormal({0, 1, 0}, gpu::MatrixRotationAxis(m.axis, m.angle * 2.0f));
    m.view = gpu::MatrixLookAtLH(mirror(eye), mirror(at), up);
    return m;
}

// Draws a textured quad at the environment's height above the water point, tilted with the water.
// It leaves lighting, ambient and fog changed for the caller to put back; culling and depth writes
// are set again by FieldPassRenderer.
void DrawSky(const SFieldEnvironment& e, const MirrorCamera& mirror, double clock,
             gpu::Color light_colour, bool fog, gpu::Color fog_colour) {
    FieldRenderState& state = field_render_state();
    gpu::Device* d = FieldDevice();
    if (d == nullptr || !state.sky) return;
    const float half_x = e.sky_placement[0], height = e.sky_placement[1];
    const float half_z = e.sky_placement[2], tiling = e.sky_placement[3];
    // The picture scrolls with the clock: a speed of 0.01 at clock 50 shifts it by 0.5. The
    // product is formed before the cut to float.
    const auto u0 = static_cast<float>(e.sky_values[0] * clock);
    const auto v0 = static_cast<float>(e.sky_values[1] * clock);
    // Ambient has to be read before it is set to white below. Lighting is off for the quad, so
    // this mean stands in for it as vertex colour.
    const gpu::Color colour = MeanColour(GetRs(gpu::kRsAmbient), light_colour);
    SkyVertex quad[4] = {
        {-half_x, height, -half_z, colour, u0, v0},
        {half_x, height, -half_z, colour, u0 + tiling, v0},
        {-half_x, height, half_z, colour, u0, v0 + tiling},
        {half_x, height, half_z, colour, u0 + tiling, v0 + tiling},
    };
    const gpu::Vector3& p = state.water_point;
    // Tilts about the origin first and then moves to the water point; the other order would swing
    // the quad away from it.
    const gpu::Matrix world = gpu::MatrixMultiply(
        gpu::MatrixRotationAxis(mirror.axis, mirror.angle), gpu::MatrixTranslation(p.x, p.y, p.z));
    D3D_SetTransform(gpu::kTsWorld, &world);
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    SetRs(gpu::kRsLighting, 0);
    SetRs(gpu::kRsAmbient, 0xFFFFFFFFu);
    SetRs(gpu::kRsFogEnable, 0);
    SetRs(gpu::kRsZEnable, 0);
    SetRs(gpu::kRsZWriteEnable, 0);
    SetStageTexture(state.sky.Get());
    DrawStrip(kSkyFvf, quad);
    if (fog) {
        // The fog veils the sky half-way.
        for (SkyVertex& v : quad) v.colour = (fog_colour & 0x00FFFFFFu) | 0x80000000u;
        SetStageTexture(nullptr);
        SetRs(gpu::kRsAlphaBlendEnable, 1);
        DrawStrip(kSkyFvf, quad);
        SetRs(gpu::kRsAlphaBlendEnable, 0);
    }
    SetRs(gpu::kRsZEnable, 1);
}

// Background shapes 1 and 2: the picture wrapped round the camera.
void DrawPanorama(const SFieldEnvironment& e, const gpu::Rect& rect, gpu::Color colour) {
    const FieldRenderState& state = field_render_state();
    // Needs a loaded background and the application; DrawBackground returns before this when there
    // is no picture.
    const D3DTexture& picture = *state.background;
    const gpu::Vector3 d = d3d_app->at - d3d_app->eye;
    // Looking along +z gives 0 and along +x a quarter turn, which moves the picture by a quarter
    // of its extent.
    const float yaw = std::atan2(d.x, d.z);
    // The picture may fill only part of its texture: 600 pixels in a width of 1024 make about
    // 0.59, before the environment's factor. The max avoids a division by zero.
    const float u_extent = static_cast<float>(picture.image_width) /
                           static_cast<float>(std::max(1u, picture.texture_width)) *
                           e.background_values[0];
    const float span = kPanoramaAngle / kTwoPi * u_extent;
    float u0, u1, v0 = 0, v1 = 1;
    // Form 1 starts the picture at the viewing direction and shows its full height, so looking up
    // or down does not move it. Form 2 centres it on the direction and follows the pitch too.
    if (e.background_form == 1) {
        u0 = yaw / kTwoPi * u_extent;
        u1 = u0 + span;
    } else {
        const float centre = yaw / kTwoPi * u_extent;
        u0 = centre - span;
        u1 = centre + span;
        const float v_extent = static_cast<float>(picture.image_height) /
                               static_cast<float>(std::max(1u, picture.texture_height)) *
                               e.background_values[1];
        const float length = gpu::Vec3Length(d);
        // Looking down counts as positive. An eye and look-at point that coincide give 0 instead
        // of a division by zero.
        const float pitch = length > 0 ? std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)) : 0;
        // Straight up maps to 0, level to half the extent and straight down to the whole extent.
        const float v_centre = (pitch / (kPi / 2) + 1) * 0.5f * v_extent;
        const float v_span = kPanoramaAngle / kTwoPi * kPanoramaVerticalFactor * v_extent;
        // These coordinates can run outside 0 to 1, so the result depends on the address modes
        // DrawBackground sets before the call.
        v0 = v_centre - v_span;
        v1 = v_centre + v_span;
    }
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
    // with pixels.
    const float l = static_cast<float>(rect.left) - 0.5f, r = static_cast<float>(rect.right) - 0.5f;
    const float t = static_cast<float>(rect.top) - 0.5f, b = static_cast<float>(rect.bottom) - 0.5f;
    const ScreenVertex quad[4] = {{l, t, 0, 1, colour, u0, v0},
                                  {r, t, 0, 1, colour, u1, v0},
                                  {l, b, 0, 1, colour, u0, v1},
                                  {r, b, 0, 1, colour, u1, v1}};
    SetStageTexture(state.background.Get());
    DrawStrip(kScreenFvf, quad);
}

void DrawBackground(const SFieldEnvironment& e, const gpu::Rect& rect, bool fog,
                    gpu::Color fog_colour, std::uint32_t lighting) {
    const FieldRenderState& state = field_render_state();
    const gpu::Color colour =
        ScaleColour(BackgroundColour(e, fog, fog_colour), kBackgroundIntensity);
    // The colour target needs clearing when there is no picture or when the ground is drawn, since
    // the ground leaves the part above the horizon uncovered. Otherwise only depth and stencil are
    // cleared.
    if (!state.background || e.background_form == 3) {
        Clear(gpu::kClearTarget | DepthClearFlags(), colour);
    } else {
        Clear(DepthClearFlags(), colour);
    }
    if (!state.background) return;
    SetRs(gpu::kRsAlphaBlendEnable, 0);
    SetRs(gpu::kRsAlphaTestEnable, 0);
    SetRs(gpu::kRsSrcBlend, gpu::kBlendOne);
    SetRs(gpu::kRsDestBlend, gpu::kBlendZero);
    SetRs(gpu::kRsLighting, 0);
    SetRs(gpu::kRsFogEnable, 0);
    SetRs(gpu::kRsZEnable, 0);
    SetRs(gpu::kRsZWriteEnable, 0);
    D3DTexture& picture = *state.background;
    switch (e.background_form) {
        case 0: {
            SetStageAddress(gpu::kTAddressClamp, gpu::kTAddressClamp);
            const D3DTexture::FRect source{
                0, 0, static_cast<float>(picture.image_width) * e.background_values[0],
                static_cast<float>(picture.image_height) * e.background_values[1]};
            picture.DrawQuad(FRectOf(rect), &source, colour, 0);
            break;
        }
        case 1:
            SetStageAddress(gpu::kTAddressMirror, gpu::kTAddressWrap);
            DrawPanorama(e, rect, colour);
            break;
        case 2:
            SetStageAddress(gpu::kTAddressMirror, gpu::kTAddressMirror);
            DrawPanorama(e, rect, colour);
            break;
        case 3:
            // Ground vertices carry their own fog factor, so fog is turned on for this form while
            // the other pictures are drawn without it.
            SetRs(gpu::kRsFogEnable, fog ? 1 : 0);
            DrawFieldGround(rect, colour, e);
            break;
        default:
            break;
    }
    // Puts back the wrapping, lighting, fog and depth states the models expect. The blend states
    // are left, as FieldPassRenderer sets its own.
    SetStageAddress(gpu::kTAddressWrap, gpu::kTAddressWrap);
    SetRs(gpu::kRsLighting, lighting);
    SetRs(gpu::kRsFogEnable, fog ? 1 : 0);
    SetRs(gpu::kRsZEnable, 1);
    SetRs(gpu::kRsZWriteEnable, 1);
}

// Makes the view target render target 0 with a viewport over all of it and
// the scissor round the part the main pass reads; false, with nothing
// changed, when it reads none.
bool StartViewPass(D3DTexture& view, const FieldViewArea& read) {
    // Worked out before anything is changed, so an empty area leaves target, viewport and scissor
    // as they were.
    const gpu::Rect pixels = read.PixelsOf(view.texture_width, view.texture_height);
    if (pixels.right <= pixels.left || pixels.bottom <= pixels.top) return false;
    D3D_SetRenderTarget(&view);
    // The viewport spans the whole target, so the picture keeps its scale and place. The scissor
    // just limits which pixels are written, and the caller puts its state back.
    SetViewportOf(WholeOf(view));
    if (gpu::Device* d = FieldDevice()) d->SetScissorRect(&pixels);
    SetRs(gpu::kRsScissorTestEnable, 1);
    return true;
}

// Re-makes a target when its size changed; false when it cannot be made
// (the slot is then empty).
bool KeepTarget(gpu::Ref<D3DTexture>& slot, std::uint32_t width, std::uint32_t height,
                const char* name) {
    if (slot && slot->texture_width == width && slot->texture_height == height) return true;
    // The old target is let go before the new one is made, so this slot does not hold both at
    // once.
    slot.Reset();
    if (width == 0 || height == 0 || d3d_app == nullptr) return false;
    D3DTexture* made = nullptr;
    if (gpu::Failed(CreateEmptyTexture(&made, width, height, gpu::kUsageRenderTarget,
                                       d3d_app->present_parameters.back_buffer_format,
                                       gpu::Pool::kDefault)) ||
        made == nullptr)
        return false;
    made->SetName(name);
    slot = gpu::Ref<D3DTexture>(made);
    return true;
}

// Makes the shadow record when shadows became possible or the target size
// changed, and drops it when they are not wanted.
void PrepareShadows(const SFieldEnvironment& e, CFieldMap* map, std::uint32_t edge) {
    FieldRenderState& state = field_render_state();
    const float strength = e.shadow_map_values[0];
    // The cleared bits are not set again here, so shadows stay off until other code turns the
    // options back on.
    if (strength == 0 || settings_values().ShadowEnable == 0 ||
        (state.options & 0x30000000u) == 0) {
        state.options &= ~0x30000000u;
        state.shadow.reset();
        return;
    }
    // Comparing the width is enough because the targets are made from a single edge length.
    const bool resized =
        state.shadow && state.shadow->shadow_map && state.shadow->shadow_map->texture_width != edge;
    if (!state.shadow || resized) {
        // The record is filled apart from the state and moved in once complete, so a failure
        // leaves no half-made record behind.
        auto record = std::make_unique<FieldShadowRecord>();
        D3DEffect* effect = nullptr;
        const char* path = CPathTable::Get(path_category::kShader, "ShadowMap");
        if (path == nullptr || *path == '\0' || gpu::Failed(LoadEffectByName(&effect, path)) ||
            effect == nullptr || gpu::Failed(CreateShadowMapTargets(record.get(), edge))) {
            // The effect may have loaded before the targets failed, so it has to be released here.
            if (effect != nullptr) effect->Release();
            state.options &= ~0x30000000u;
            state.shadow.reset();
            return;
        }
        record->effect = gpu::Ref<D3DEffect>(effect);
        // The box starts inside out so that the first vertex sets both corners. It stays that way
        // when no receiver is found.
        std::pair<gpu::Vector3, gpu::Vector3> box{{FLT_MAX, FLT_MAX, FLT_MAX},
                                                  {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
        if (map != nullptr && map->model != nullptr)
            map->model->VisitMaterials(AccumulateShadowBounds, &box);
        record->box_minimum = box.first;
        record->box_maximum = box.second;
        state.shadow = std::move(record);
    }
    // Strength and bias follow the environment on every call, while the box is measured only when
    // a record is made.
    state.shadow->strength = strength;
    state.shadow->bias = e.shadow_map_values[1];
}

// The slot is written on success only, so a failed load leaves it as it was.
bool LoadMapPicture(gpu::Ref<D3DTexture>& slot, const std::string& name) {
    D3DTexture* loaded = nullptr;
    const char* path = CPathTable::Get(path_category::kMapMesh, name.c_str());
    if (path == nullptr || *path == '\0' ||
        gpu::Failed(GetTextureByName(path, &loaded, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)))
        return false;
    slot = gpu::Ref<D3DTexture>(loaded);
    return true;
}

}  // namespace

// Rounds to the nearest step and clamps at both ends: 0.5 becomes 128 and 1.7 becomes 255.
std::uint32_t ChannelByte(float c) {
    if (c >= 1.0f) return 255;
    if (c <= 0.0f) return 0;
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}

// Gives the smallest power of two, from 256 up, that is not below the shorter side: 800 by 600
// gives 1024, 1920 by 1080 gives 2048.
std::uint32_t FieldTargetBaseEdge(std::uint32_t width, std::uint32_t height) {
    std::uint32_t edge = 256;
    while (edge < std::min(width, height)) edge *= 2;
    return edge;
}

// Settings 0 to 4 give divisors 1, 2, 4, 8 and 16; values outside are clamped first.
std::uint32_t FieldReduceDivisor() {
    return 1u << std::clamp(settings_values().FieldReduce, 0, 4);
}

// Works out the device's fog for one distance: 1 means clear and 0 fully fogged. DrawFieldGround
// needs it because its vertices bypass the transforms.
float DeviceFogFactor(float distance) {
    // The device hands float states back as raw 32-bit patterns, so the bits are copied, not
    // converted.
    const auto as_float = [](std::uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    // Table fog wins when it is set; vertex fog is looked at only when the table mode is none.
    std::uint32_t mode = GetRs(gpu::kRsFogTableMode);
    if (mode == gpu::kFogNone) mode = GetRs(gpu::kRsFogVertexMode);
    const float density = as_float(GetRs(gpu::kRsFogDensity));
    float f = 1.0f;
    if (mode == gpu::kFogExp) {
        f = 1.0f / std::exp(density * distance);
    } else if (mode == gpu::kFogExp2) {
        f = 1.0f / std::exp((density * distance) * (density * distance));
    } else if (mode == gpu::kFogLinear) {
        const float start = as_float(GetRs(gpu::kRsFogStart));
        const float end = as_float(GetRs(gpu::kRsFogEnd));
        // With start 100 and end 500, a distance of 200 gives 300 / 400 = 0.75. Equal ends would
        // divide by zero and count as clear.
        f = end != start ? (end - distance) / (end - start) : 1.0f;
    }
    // An infinite distance in linear fog, with the end beyond the start, gives minus infinity,
    // which ends up as fully fogged.
    return std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f);
}

void PrepareFieldTargets(const SFieldEnvironment& e, CFieldMap* map) {
    FieldRenderState& state = field_render_state();
    if (d3d_app == nullptr || d3d_app->device == nullptr) return;
    const settings_values_t& settings = settings_values();
    // The powers are clamped: a larger setting would overflow the edges.
    const std::int32_t reflect_level = std::clamp(settings.ReflectLevel, 0, 4);
    const std::uint32_t divisor = FieldReduceDivisor();
    // Holds the divisor only while this function runs; the last line sets it back to 1. A return
    // added in between has to do the same.
    TextureReduceDivisor = divisor;
    const gpu::PresentParameters& pp = d3d_app->present_parameters;
    const std::uint32_t base = FieldTargetBaseEdge(pp.back_buffer_width, pp.back_buffer_height);
    state.target_base = base;

    // Without pixel shader 2.0 the reflection (0x20), under-water (0x04000000), material shading
    // (0x100) and shadow (0x30000000) bits go. The vertex shader check below leaves the shadow
    // bits alone. Both must come before the options are read further down.
    if (!app::CanUsePixelShader20()) state.options &= ~0x34000920u;
    if (!app::CanUseVertexShader20()) state.options &= ~0x04000920u;
    // Bits 0x2 and 0x4 switch the stencil-tested and stencil-writing draws of the pass, which mean
    // nothing without a stencil buffer.
    if (!DepthHasStencil()) state.options &= ~0x00000006u;

    const bool mirrors = settings.BumpEnable != 0 && reflect_level != 0;
    // Levels 1 to 4 give scales 1, 2, 4 and 8.
    const std::uint32_t level_scale = reflect_level > 0 ? 1u << (reflect_level - 1) : 0u;
    if (mirrors && (state.options & 0x20) != 0) {
        // The sky picture is loaded once and then kept. A failed load clears its bit, so it is not
        // tried again each frame.
        if ((state.options & 0x02000000) != 0 && !e.sky.empty() && !state.sky &&
            !LoadMapPicture(state.sky, e.sky))
            state.options &= ~0x02000000u;
        // With base 2048, level 2 and divisor 1 this is 2 * 512 = 1024. The under-water target
        // starts from half the base and comes out twice as large.
        const std::uint32_t edge = level_scale * (base / 4) / divisor;
        if (!KeepTarget(state.reflect, edge, edge, "REFLECT")) state.options &= ~0x20u;
    } else {
        state.reflect.Reset();
        state.sky.Reset();
    }
    if (mirrors && (state.options & 0x04000000) != 0) {
        const std::uint32_t edge = level_scale * (base / 2) / divisor;
        if (!KeepTarget(state.under, edge, edge, "UNDER")) state.options &= ~0x04000000u;
    } else {
        state.under.Reset();
    }
    if (e.glare_integers[0] != 0 && e.glare_integers[1] != 0 && settings.GlareEnable != 0 &&
        (state.options & 0x08000000) != 0) {
        const std::uint32_t edge = (base / 8) / divisor;
        const GlareSumSize sum = GlareSumSizeFor(edge, pp.back_buffer_width, pp.back_buffer_height);
        // The glare needs all three targets, so the failure of one drops the others too.
        // RenderFieldScene takes an existing scene target as the sign to draw into it.
        if (!KeepTarget(state.scene, pp.back_buffer_width, pp.back_buffer_height, "SCENE") ||
            !KeepTarget(state.glare, edge, edge, "GLARE") ||
            !KeepTarget(glare_sum_target(), sum.width, sum.height, "GLARE_SUM")) {
            state.options &= ~0x08000000u;
            state.scene.Reset();
            state.glare.Reset();
            glare_sum_target().Reset();
        }
    } else {
        state.scene.Reset();
        state.glare.Reset();
        glare_sum_target().Reset();
    }
    if ((state.options & 0x01000000) != 0 && !e.background_image.empty() && !state.background &&
        !LoadMapPicture(state.background, e.background_image))
        state.options &= ~0x01000000u;
    // Has to come before PrepareMaterialShading, which is told whether a shadow record exists.
    PrepareShadows(e, map, base / divisor);
    PrepareMaterialShading(settings.BumpEnable != 0 && (state.options & 0x100) != 0,
                           state.shadow != nullptr);
    TextureReduceDivisor = 1;
}

// Visitor that widens the box behind `user` by the vertices of one subset. It returns 1 on every
// path, whether the subset counted or not.
int AccumulateShadowBounds(CModel*, ObjectFrame*, D3DMesh* c, SMeshMaterial* r, void* user) {
    if (c == nullptr || r == nullptr) return 1;
    const std::int32_t g = r->render_group;
    // These are the groups the opaque loop draws with the ordinary receivers. Group 9, whose
    // fading subsets also receive shadows, does not widen the box.
    const bool receiving_group = (g >= 1 && g <= 4) || g == 7;
    if (!receiving_group || FieldExtendOf(r) == nullptr || (r->flags & kExtendReceiver) == 0)
        return 1;
    gpu::Mesh* mesh = c->mesh();
    void* data = nullptr;
    if (mesh == nullptr || gpu::Failed(mesh->LockVertexBuffer(gpu::kLockReadOnly, &data))) return 1;
    auto* box = static_cast<std::pair<gpu::Vector3, gpu::Vector3>*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (const std::uint16_t v : r->vertices) {
        // Indices beyond the vertex buffer are skipped, as reading them would run past the locked
        // memory.
        if (v >= mesh->GetNumVertices()) continue;
        gpu::Vector3 p;
        // The position is taken from the first 12 bytes of the vertex. With a stride of 32, vertex
        // 3 is read at byte 96.
        std::memcpy(&p, bytes + std::size_t{v} * mesh->GetNumBytesPerVertex(), sizeof p);
        box->first = {std::min(box->first.x, p.x), std::min(box->first.y, p.y),
                      std::min(box->first.z, p.z)};
        box->second = {std::max(box->second.x, p.x), std::max(box->second.y, p.y),
                       std::max(box->second.z, p.z)};
    }
    mesh->UnlockVertexBuffer();
    return 1;
}

// Covers the rectangle below the horizon with one quad. A ray through each corner is met with the
// plane at the ground height, which gives the corner's texture place, depth and fog.
void DrawFieldGround(const gpu::Rect& rect, gpu::Color colour, const SFieldEnvironment& e) {
    const FieldRenderState& state = field_render_state();
    if (d3d_app == nullptr || !state.background) return;
    const D3DApplication& app = *d3d_app;
    const float ground = e.landscape_value;
    const gpu::Matrix view_projection = gpu::MatrixMultiply(app.view, app.projection);
    // The look direction without its height, so the far point lies on the ground straight ahead.
    gpu::Vector3 flat = app.at - app.eye;
    flat.y = 0;
    flat = gpu::Vec3Normalize(flat);
    // The far-distance flag is off: the horizon lies at the largest float.
    // Its projection is taken in double, where the products of that
    // distance with the view and projection cannot overflow.
    const double far_point[4] = {double(app.at.x) + double(flat.x) * FLT_MAX, ground,
                                 double(app.at.z) + double(flat.z) * FLT_MAX, 1.0};
    double h[4] = {};
    // Row vector times matrix, the order in which view and projection were multiplied above.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) h[c] += far_point[r] * double(view_projection.m[r][c]);
    const float top = static_cast<float>(rect.top), bottom = static_cast<float>(rect.bottom);
    const double y = h[3] != 0 ? h[1] / h[3] : 0.0;
    // Maps clip space to rows: 0 is the middle, 1 the top. In a rectangle from 0 to 600, y = 0.5
    // puts the horizon at row 150. A result that is not finite counts as the top.
    const float horizon =
        std::isfinite(y) ? static_cast<float>(top + (1 - y) * ((bottom - top) / 2)) : top;
    // With the horizon at or below the bottom edge there is no ground to draw. The negated test
    // also returns for a value that is not a number.
    if (!(horizon < bottom)) return;
    const float row = horizon > top ? horizon : top;
    const float rows[2] = {row, bottom};
    const float columns[2] = {static_cast<float>(rect.left), static_cast<float>(rect.right)};
    GroundVertex quad[4];
    const gpu::Rect size{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the column and bit 1 the row, which yields the corner order DrawStrip
        // expects.
        const float x = columns[i & 1], y = rows[i >> 1];
        gpu::Vector3 origin, direction;
        ComputeScreenRay(&origin, &direction, static_cast<int>(x) - rect.left,
                         static_cast<int>(y) - rect.top, &size);
        // An eye 10 above the ground with direction.y = -0.5 gives t = 20. A level ray never meets
        // the plane and falls back to its origin.
        const float t = direction.y != 0 ? (ground - origin.y) / direction.y : 0;
        const gpu::Vector3 world = origin + direction * t;
        const gpu::Vector4 p = gpu::Vec3Transform(world, view_projection);
        // The reciprocal of w lets the device interpolate the texture in perspective, although the
        // positions are already in screen space.
        const float rhw = p.w != 0 ? 1.0f / p.w : 1.0f;
        const std::uint32_t fog = ChannelByte(DeviceFogFactor(1.0f / rhw));
        // The fog factor goes into the alpha of the specular colour, where Direct3D 9 looks for it
        // on pretransformed vertices. The background values are the picture's size in world units:
        // with 200, x = 500 lies 2.5 pictures along. Both must be nonzero.
        quad[i] = {x - 0.5f,
                   y - 0.5f,
                   std::clamp(p.z * rhw, 0.0f, 1.0f),
                   rhw,
                   colour,
                   fog << 24,
                   world.x / e.background_values[0],
                   world.z * (-1.0f / e.background_values[1])};
    }
    SetStageTexture(state.background.Get());
    DrawStrip(kGroundFvf, quad);
}

// Draws mirrored view, under-water view, main view, glare and overlay in that order. The first two
// come first because the main pass reads their targets. It returns 0 in every case.
int RenderFieldScene(D3DTexture* destination, const SFieldEnvironment* environment,
                     const gpu::Rect* rect, CFieldMap* map) {
    FieldRenderState& state = field_render_state();
    // Without a map the first holder's map is used; if there is none, map stays null.
    if (map == nullptr && !field_map_holders().empty()) map = field_map_holders().front();
    gpu::Device* d = FieldDevice();
    if (d == nullptr) return 0;
    // Has to run before the target is chosen below, as it may make or drop the scene target.
    if (environment != nullptr) PrepareFieldTargets(*environment, map);

    gpu::Ref<gpu::Surface> saved;
    d->GetRenderTarget(0, saved.Put());
    const gpu::Viewport saved_viewport = d3d_app->viewport;
    D3DTexture* target = state.scene ? state.scene.Get() : destination;

    SetStageAddress(gpu::kTAddressWrap, gpu::kTAddressWrap);
    SetRs(gpu::kRsAlphaBlendEnable, 0);
    SetRs(gpu::kRsAlphaTestEnable, 0);
    // The alpha-tested groups rely on this function and reference; FieldPassRenderer turns the
    // function to LESS for a moment and back.
    SetRs(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    SetRs(gpu::kRsAlphaRef, 96);
    SetRs(gpu::kRsZEnable, 1);
    // Stage 0 multiplies texture and vertex colour, because the current colour in the first stage
    // is the diffuse one. Stage 1 is disabled and ends the chain.
    for (std::uint32_t stage = 0; stage < 2; ++stage) {
        d->SetTextureStageState(stage, gpu::kTssColorOp,
                                stage == 0 ? gpu::kTopModulate : gpu::kTopDisable);
        d->SetTextureStageState(stage, gpu::kTssAlphaOp,
                                stage == 0 ? gpu::kTopModulate : gpu::kTopDisable);
        d->SetTextureStageState(stage, gpu::kTssColorArg1, gpu::kTaTexture);
        d->SetTextureStageState(stage, gpu::kTssAlphaArg1, gpu::kTaTexture);
        d->SetTextureStageState(stage, gpu::kTssColorArg2, gpu::kTaCurrent);
        d->SetTextureStageState(stage, gpu::kTssAlphaArg2, gpu::kTaCurrent);
    }

    // Read before sky and background change these states, so that they can be put back in between.
    const std::uint32_t lighting = GetRs(gpu::kRsLighting);
    const std::uint32_t ambient = GetRs(gpu::kRsAmbient);
    const bool fog = GetRs(gpu::kRsFogEnable) != 0;
    const gpu::Color fog_colour = GetRs(gpu::kRsFogColor);
    // Stays white unless lighting is on and light 0 is enabled and readable. It is used for the
    // sky alone.
    gpu::Color light_colour = 0xFFFFFFFFu;
    std::int32_t light_on = 0;
    gpu::Light light0;
    if (lighting != 0 && gpu::Succeeded(d->GetLightEnable(0, &light_on)) && light_on != 0 &&
        gpu::Succeeded(d->GetLight(0, &light0)))
        light_colour = PackColour(light0.diffuse);

    gpu::Rect view_rect;
    if (rect != nullptr) {
        view_rect = *rect;
    } else if (target != nullptr) {
        view_rect = WholeOf(*target);
    } else {
        view_rect = {0, 0, static_cast<std::int32_t>(d3d_app->present_parameters.back_buffer_width),
                     static_cast<std::int32_t>(d3d_app->present_parameters.back_buffer_height)};
    }
    const gpu::Color background =
        environment != nullptr ? BackgroundColour(*environment, fog, fog_colour) : 0xFF000000u;

    // The views below the main one are drawn only where the main pass reads
    // them, and not at all when nothing in sight reads them.
    FieldViewReads reads;
    // Uses the main camera's matrices, so it has to come before the mirrored view replaces them.
    if (state.reflect || state.under)
        reads = FindFieldViewReads(gpu::MatrixMultiply(d3d_app->view, d3d_app->projection),
                                   ShadingAspect(state.shading.get()));
    const std::uint32_t kept_scissor = GetRs(gpu::kRsScissorTestEnable);
    if (state.reflect && StartViewPass(*state.reflect, reads.reflect)) {
        Clear(gpu::kClearTarget | DepthClearFlags(), background);
        const MirrorCamera mirror = MirrorInWater(state, d3d_app->eye, d3d_app->at);
        // Copied before the transforms change and set again after the pass, since the under-water
        // and main views use the plain camera.
        const gpu::Matrix kept_view = d3d_app->view, kept_projection = d3d_app->projection;
        gpu::Matrix flipped = kept_projection;
        flipped.m[1][1] = -flipped.m[1][1];  // upside down, as seen in the water
        D3D_SetTransform(gpu::kTsView, &mirror.view);
        D3D_SetTransform(gpu::kTsProjection, &flipped);
        if (environment != nullptr && state.sky) {
            // With no map or model the clock is 0 and the sky stands still.
            const double clock = map != nullptr && map->model != nullptr ? map->model->clock : 0.0;
            DrawSky(*environment, mirror, clock, light_colour, fog, fog_colour);
        }
        SetRs(gpu::kRsLighting, lighting);
        SetRs(gpu::kRsAmbient, ambient);
        SetRs(gpu::kRsFogEnable, fog ? 1 : 0);
        const FieldPlane& w = state.water_plane;
        const float plane[4] = {w.a, w.b, w.c, w.d};
        // Cuts away what lies on the negative side of the water plane. It is enabled after the sky
        // is drawn, so the sky is not clipped.
        d->SetClipPlane(0, plane);
        SetRs(gpu::kRsClipPlaneEnable, 1);
        // Assigned whole, so no bit of an earlier pass is left in it.
        state.pass_flags = kFieldPassMirrored;
        FieldPassRenderer(map);
        D3D_SetTransform(gpu::kTsView, &kept_view);
        D3D_SetTransform(gpu::kTsProjection, &kept_projection);
        SetRs(gpu::kRsClipPlaneEnable, 0);
    }
    if (state.under && StartViewPass(*state.under, reads.under)) {
        // Starts from white and draws no background. The camera is the main one, and the pass bit
        // keeps shadows off.
        Clear(gpu::kClearTarget | DepthClearFlags(), 0xFFFFFFFFu);
        state.pass_flags = kFieldPassUnder;
        FieldPassRenderer(map);
    }
    SetRs(gpu::kRsScissorTestEnable, kept_scissor);

    // The view passes may have moved target and viewport, so both are set again here.
    D3D_SetRenderTarget(target);
    SetViewportOf(view_rect);
    if (environment != nullptr) DrawBackground(*environment, view_rect, fog, fog_colour, lighting);
    // An empty pass word marks the main pass, the one in which FieldPassRenderer allows shadows.
    state.pass_flags = 0;
    FieldPassRenderer(map);
    if (state.scene && environment != nullptr) ComposeGlare(destination, *environment, view_rect);
    // Comes after the glare, so what the owner draws here does not glow. The answer is ignored
    // because nothing follows that it could stop.
    if (state.phase_callback != nullptr) state.phase_callback(kPhaseOverlay, 0, nullptr);

    // The target goes back before the viewport, because setting a render target resets the
    // viewport to the whole of it.
    d->SetRenderTarget(0, saved.Get());
    D3D_SetViewport(&saved_viewport);
    return 0;
}
