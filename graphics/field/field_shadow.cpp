/*
 * Fits a light-space view and projection to what the camera sees, and brackets the two effect
 * passes using them with saved and restored device state. The calls nest: BeginShadowTechnique,
 * the map pass, the receive pass, EndShadowTechnique. The fit cuts the view volume to planes
 * around the receivers' box, extends the remaining points towards the light and bounds them before
 * and after the warp. Each pass stores its matrices in the record's pass fields, from which
 * SetShadowObjectParameters builds the per-subset parameters.
 */
#include "graphics/field/field_shadow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "graphics/device/d3d_application.h"
#include "graphics/device/model_geometry.h"
#include "graphics/field/field_device.h"
#include "platform/gpu/device.h"

namespace shadow_fit {
namespace {

float Dot(const gpu::Vector3& a, const gpu::Vector3& b) {
    return gpu::Vec3Dot(a, b);
}

// The tolerance is a thousandth of the first value but at least 0.001: 500 matches 500.4, while
// 0.5 does not match 0.502. Two polygons that share an edge can so agree on its crossing although
// each computed it from the opposite end.
bool Alike(float a, float b) {
    return a == b || std::fabs(b - a) <= std::max(std::fabs(a) * 0.001f, 0.001f);
}

bool Alike(const gpu::Vector3& a, const gpu::Vector3& b) {
    return Alike(a.x, b.x) && Alike(a.y, b.y) && Alike(a.z, b.z);
}

// The polygon of the crossings: pairs chained end to start.
Polygon ClosingPolygon(std::vector<std::pair<gpu::Vector3, gpu::Vector3>> pairs) {
    Polygon closing{pairs.back().first, pairs.back().second};
    pairs.pop_back();
    for (bool found = true; found && !pairs.empty();) {
        found = false;
        // Either end of a pair may touch the chain, as a pair keeps the direction its polygon ran
        // in. A used pair is erased so the chain cannot walk back along it; when none fits, the
        // rest are dropped.
        for (std::size_t i = pairs.size(); i-- > 0;) {
            const auto [a, b] = pairs[i];
            if (!Alike(a, closing.back()) && !Alike(b, closing.back())) continue;
            closing.push_back(Alike(a, closing.back()) ? b : a);
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
            break;
        }
    }
    if (closing.size() > 1 && Alike(closing.front(), closing.back())) closing.pop_back();
    return closing;
}

}  // namespace

// Keeps the inside corners of each polygon and inserts a point where an edge changes side. A
// corner exactly on the plane counts as inside, and a polygon wholly outside disappears.
Body ClipBody(const Body& body, const Plane& plane) {
    Body out;
    std::vector<gpu::Vector3> crossings;
    for (const Polygon& polygon : body) {
        if (polygon.size() < 3) continue;
        Polygon clipped;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const gpu::Vector3& a = polygon[i];
            const gpu::Vector3& b = polygon[(i + 1) % polygon.size()];
            const bool a_in = Dot(plane.normal, a) - plane.d <= 0;
            const bool b_in = Dot(plane.normal, b) - plane.d <= 0;
            if (a_in) clipped.push_back(a);
            if (a_in == b_in) continue;
            const float along = Dot(plane.normal, b - a);
            if (along == 0) continue;
            // Share of the way from a to b: with a at distance -1 from the plane and b at 3, along
            // is 4 and t is 0.25.
            const float t = (plane.d - Dot(plane.normal, a)) / along;
            if (t < 0 || t > 1) continue;
            const gpu::Vector3 c = a + (b - a) * t;
            clipped.push_back(c);
            crossings.push_back(c);
        }
        if (!clipped.empty()) out.push_back(std::move(clipped));
    }
    std::vector<std::pair<gpu::Vector3, gpu::Vector3>> pairs;
    // A convex polygon that crosses the plane adds its two crossings one after the other, so two
    // successive entries are the edge the cut left in that polygon.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
        pairs.emplace_back(crossings[i], crossings[i + 1]);
    if (pairs.size() >= 3) out.push_back(ClosingPolygon(std::move(pairs)));
    return out;
}

Body FrustumBody(const gpu::Matrix& view_projection) {
    gpu::Matrix inverse;
    if (!gpu::MatrixInverse(&inverse, nullptr, view_projection)) return {};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    gpu::Vector3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = gpu::Vec3TransformCoord({corners[i % 4][0], corners[i % 4][1], i < 4 ? 0.0f : 1.0f},
                                       inverse);
    // Each edge of the volume occurs in exactly two quads with the same corner values, so a cut
    // through it gives crossings that ClosingPolygon can match.
    const int quads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                             {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    Body body;
    for (const auto& q : quads) body.push_back({p[q[0]], p[q[1]], p[q[2]], p[q[3]]});
    return body;
}

std::vector<gpu::Vector3> FocusPoints(const Body& body, const gpu::Vector3& light,
                                      const gpu::Vector3& low, const gpu::Vector3& high) {
    std::vector<gpu::Vector3> points;
    for (const Polygon& polygon : body) points.insert(points.end(), polygon.begin(), polygon.end());
    // Fixed before the loop, which appends to the same vector: followed points must not be
    // followed again. p is a copy because push_back may move the storage.
    const std::size_t count = points.size();
    const gpu::Vector3 dir = light * -1.0f;
    for (std::size_t k = 0; k < count; ++k) {
        const gpu::Vector3 p = points[k];
        // Slab test: near_t and far_t narrow to the stretch of the ray inside the axes tested so
        // far. near_t starts at 0, so a box entirely behind the point is a miss.
        double near_t = 0, far_t = DBL_MAX;
        bool hit = true;
        const double o[3] = {p.z, p.y, p.x}, d[3] = {dir.z, dir.y, dir.x};
        const double lo[3] = {low.z, low.y, low.x}, hi[3] = {high.z, high.y, high.x};
        for (int i = 0; i < 3 && hit; ++i) {
            if (d[i] == 0) {
                hit = o[i] >= lo[i] && o[i] <= hi[i];
                continue;
            }
            double a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
            if (a > b) std::swap(a, b);
            near_t = std::max(near_t, a);
            far_t = std::min(far_t, b);
            hit = near_t <= far_t;
        }
        if (!hit) continue;
        // far_t is where the ray leaves the box. For a box from 0 to 10 and a point at y = 4
        // moving straight up, a is -4 and b is 6, so the added point has y = 10.
        const auto t = static_cast<float>(far_t >= 0 ? far_t : near_t);
        points.push_back(p + dir * t);
    }
    return points;
}

}  // namespace shadow_fit

namespace {

using namespace shadow_fit;

// Entry i belongs to saved_states[i] in the record, so both need the same length. A state added to
// SetPassStates must be added here too, or it stays changed after EndShadowTechnique.
constexpr std::uint32_t kSavedStates[11] = {
    gpu::kRsFogEnable, gpu::kRsSpecularEnable, gpu::kRsLighting,        gpu::kRsDitherEnable,
    gpu::kRsZEnable,   gpu::kRsZWriteEnable,   gpu::kRsAlphaTestEnable, gpu::kRsAlphaBlendEnable,
    gpu::kRsSrcBlend,  gpu::kRsDestBlend,      gpu::kRsCullMode};
// Below this sine of the angle between view and light the warp would have
// no finite depth: the fit goes without it.
constexpr float kMinimumWarpSine = 1e-3f;

// Unlit, unfogged, depth-tested and blended as given: the states of both
// shadow passes. Blending off with One and Zero writes what is drawn.
void SetPassStates(std::uint32_t depth_write, std::uint32_t blend, std::uint32_t source,
                   std::uint32_t dest) {
    SetRs(gpu::kRsFogEnable, 0);
    SetRs(gpu::kRsSpecularEnable, 0);
    SetRs(gpu::kRsLighting, 0);
    SetRs(gpu::kRsDitherEnable, 0);
    SetRs(gpu::kRsZEnable, 1);
    SetRs(gpu::kRsZWriteEnable, depth_write);
    SetRs(gpu::kRsAlphaTestEnable, 0);
    SetRs(gpu::kRsAlphaBlendEnable, blend);
    SetRs(gpu::kRsSrcBlend, source);
    SetRs(gpu::kRsDestBlend, dest);
}

gpu::Effect* EffectOf(FieldShadowRecord* record) {
    return record != nullptr && record->effect ? record->effect->effect.Get() : nullptr;
}

void Bounds(const std::vector<gpu::Vector3>& points, const gpu::Matrix& m, gpu::Vector3& low,
            gpu::Vector3& high) {
    // Inverted start values let the first point set both ends. An empty list leaves them inverted,
    // so the caller checks for points first.
    low = {FLT_MAX, FLT_MAX, FLT_MAX};
    high = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const gpu::Vector3& p : points) {
        const gpu::Vector3 q = gpu::Vec3TransformCoord(p, m);
        low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
    }
}

void SetMatrix(gpu::Effect* effect, const char* name, const gpu::Matrix& m) {
    if (effect != nullptr) effect->SetMatrix(name, &m);
}

// Whether the device renders to textures of `format`.
bool RendersTo(gpu::Format format) {
    return d3d_app != nullptr && d3d_app->d3d != nullptr &&
           gpu::Succeeded(d3d_app->d3d->CheckDeviceFormat(
               d3d_app->adapter, d3d_app->device_type,
               d3d_app->present_parameters.back_buffer_format, gpu::kUsageRenderTarget,
               gpu::ResourceType::kTexture, format));
}

}  // namespace

gpu::Hresult CreateShadowMapTargets(FieldShadowRecord* record, std::uint32_t edge) {
    if (FieldDevice() == nullptr || record == nullptr) return gpu::kErrFail;
    D3DTexture* map = nullptr;
    // The device is asked first: a texture it refuses logs the failure.
    gpu::Hresult hr = gpu::kErrNotAvailable;
    if (RendersTo(gpu::kFmtR16F))
        hr = CreateEmptyTexture(&map, edge, edge, gpu::kUsageRenderTarget, gpu::kFmtR16F,
                                gpu::Pool::kDefault);
    if (gpu::Failed(hr))
        hr = CreateEmptyTexture(&map, edge, edge, gpu::kUsageRenderTarget, gpu::kFmtR32F,
                                gpu::Pool::kDefault);
    if (gpu::Failed(hr) || map == nullptr) return gpu::Failed(hr) ? hr : gpu::kErrFail;
    map->SetName("SHADOWMAP");
    record->shadow_map = gpu::Ref<D3DTexture>(map);
    D3DSurface* depth = nullptr;
    hr = CreateDeviceSurface(&depth, "SHADOWDEPTH", edge, edge, gpu::kFmtD16, 0, 0, -1, 1);
    if (gpu::Failed(hr) || depth == nullptr) return gpu::Failed(hr) ? hr : gpu::kErrOutOfMemory;
    record->shadow_depth = gpu::Ref<D3DSurface>(depth);
    return gpu::kOk;
}

bool ComputeShadowLightMatrices(FieldShadowRecord* r) {
    if (r == nullptr || d3d_app == nullptr) return false;
    const D3DApplication& app = *d3d_app;
    const gpu::Vector3 light =
        gpu::Vec3Normalize({r->light.direction[0], r->light.direction[1], r->light.direction[2]});
    const gpu::Vector3 eye = app.eye;
    const gpu::Vector3 view_dir = gpu::Vec3Normalize(app.at - app.eye);
    r->box_minimum = {std::min(r->box_minimum.x, eye.x), std::min(r->box_minimum.y, eye.y),
                      std::min(r->box_minimum.z, eye.z)};
    r->box_maximum = {std::max(r->box_maximum.x, eye.x), std::max(r->box_maximum.y, eye.y),
                      std::max(r->box_maximum.z, eye.z)};
    Body body = FrustumBody(gpu::MatrixMultiply(app.view, app.projection));
    const gpu::Vector3& lo = r->box_minimum;
    const gpu::Vector3& hi = r->box_maximum;
    // Coarser than the box itself, never wrong: the planes keep |min| and |max|.
    const Plane planes[6] = {{{0, -1, 0}, std::fabs(lo.y)}, {{0, 1, 0}, std::fabs(hi.y)},
                             {{-1, 0, 0}, std::fabs(lo.x)}, {{1, 0, 0}, std::fabs(hi.x)},
                             {{0, 0, 1}, std::fabs(hi.z)},  {{0, 0, -1}, std::fabs(lo.z)}};
    // The polygon that closes one cut supplies edges for the next plane to cut. With lo.y = 20 the
    // first plane keeps y >= -20.
    for (const Plane& plane : planes) body = ClipBody(body, plane);
    const std::vector<gpu::Vector3> points = FocusPoints(body, light, lo, hi);

    gpu::Matrix warp = gpu::MatrixIdentity();
    // Rounding can push the dot product of two unit vectors past 1, and the root below would then
    // be of a negative number.
    const float cos_gamma = std::clamp(gpu::Vec3Dot(view_dir, light), -1.0f, 1.0f);
    const float sin_gamma = std::sqrt(1.0f - cos_gamma * cos_gamma);
    // This is the view direction with its part along the light removed, and its length is the sine
    // of their angle. It vanishes when the two are parallel; no light is parallel to both fallback
    // axes.
    gpu::Vector3 up = gpu::Vec3Cross(gpu::Vec3Cross(light, view_dir), light);
    if (gpu::Vec3Length(up) < 1e-6f) OrthogonalVector(&up, light, {0, 0, 1});
    if (gpu::Vec3Length(up) < 1e-6f) OrthogonalVector(&up, light, {1, 0, 0});
    up = gpu::Vec3Normalize(up);
    if (points.empty() || sin_gamma < kMinimumWarpSine) {
        // No body to fit or no angle to warp along: a plain fit from the eye.
        r->light_view = gpu::MatrixLookAtLH(eye, eye + light, up);
    } else {
        // This view from the eye only measures how far the points reach along up; light_view
        // starts from the shifted position p.
        gpu::Vector3 low, high;
        Bounds(points, gpu::MatrixLookAtLH(eye, eye + light, up), low, high);
        const float depth = std::fabs(high.y - low.y);
        const float z_n = 10.0f / sin_gamma;
        const float z_f = z_n + depth * sin_gamma;
        // n and f are the distances along up where the warp begins and ends. With sine 1 and depth
        // 30, z_n is 10, z_f 40, n 30 and f 60. At sine 0.1 they are near 2015 and 2045, which
        // makes the warp almost even.
        const float n = (z_n + std::sqrt(z_n * z_f)) / sin_gamma;
        const float f = n + depth;
        // Moves the origin back so that distance n falls 10 units past the eye along up: with n =
        // 30 the eye lies at 20.
        const gpu::Vector3 p = eye - up * (n - 10.0f);
        r->light_view = gpu::MatrixLookAtLH(p, p + light, up);
        // A perspective along y: w becomes y, and n to f map to -1 to 1. For 30 and 60 the entries
        // are 3 and -120, giving (90 - 120) / 30 = -1 and (180 - 120) / 60 = 1. x is divided by y
        // too, so things at n appear twice as wide as at f. Equal distances would divide by zero
        // and keep the identity.
        if (f != n) {
            warp.m[1][1] = (f + n) / (f - n);
            warp.m[3][1] = -2.0f * f * n / (f - n);
            warp.m[1][3] = 1.0f;
            warp.m[3][3] = 0.0f;
        }
    }
    gpu::Vector3 low{}, high{};
    if (!points.empty()) Bounds(points, gpu::MatrixMultiply(r->light_view, warp), low, high);
    // An empty or flat box has no orthographic fit: a unit box keeps the
    // matrices finite (nothing lies in it, so nothing is shadowed).
    if (!(high.x > low.x)) low.x = -1, high.x = 1;
    if (!(high.y > low.y)) low.y = -1, high.y = 1;
    if (!(high.z > low.z)) low.z = 0, high.z = 1;
    r->light_projection = gpu::MatrixMultiply(
        warp, gpu::MatrixOrthoOffCenterLH(low.x, high.x, low.y, high.y, low.z, high.z));
    return !points.empty();
}

bool BeginShadowTechnique(FieldShadowRecord* r) {
    gpu::Device* d = FieldDevice();
    if (r == nullptr || d == nullptr) return false;
    // Read before either pass overwrites them. The fit below also needs the record's light and box
    // to be current.
    for (std::size_t i = 0; i < std::size(kSavedStates); ++i)
        d->GetRenderState(kSavedStates[i], &r->saved_states[i]);
    if (gpu::Effect* effect = EffectOf(r)) effect->SetTechnique("RenderShadowScene");
    const bool fitted = ComputeShadowLightMatrices(r);
    if (r->effect) r->effect->Begin();
    return fitted;
}

// The kept flag turns this into a plain kErrFail when no map pass is open, which lets
// BeginShadowMapPass call it every time.
gpu::Hresult EndShadowMapPass(FieldShadowRecord* r) {
    gpu::Device* d = FieldDevice();
    if (r == nullptr || d == nullptr || !r->kept) return gpu::kErrFail;
    d->SetRenderTarget(0, r->kept_target.Get());
    d->SetDepthStencilSurface(r->kept_depth.Get());
    // Setting a render target resets the viewport to the whole target, so the kept viewport has to
    // go back afterwards.
    D3D_SetViewport(&r->kept_viewport);
    r->kept_target.Reset();
    r->kept_depth.Reset();
    r->kept = false;
    if (gpu::Effect* effect = EffectOf(r)) effect->EndPass();
    return gpu::kOk;
}

gpu::Hresult BeginShadowMapPass(FieldShadowRecord* r) {
    gpu::Device* d = FieldDevice();
    if (r == nullptr || d == nullptr || !r->shadow_map || !r->shadow_depth) return gpu::kErrFail;
    // Closes a map pass left open; otherwise the shadow map itself would be kept as the target to
    // return to.
    EndShadowMapPass(r);
    r->kept_viewport = d3d_app->viewport;
    if (gpu::Hresult hr = d->GetRenderTarget(0, r->kept_target.Put()); gpu::Failed(hr)) {
        r->kept_target.Reset();
        return hr;
    }
    d->GetDepthStencilSurface(r->kept_depth.Put());
    // Set once there is a target to restore. If BeginPass fails below, the flag stays set and
    // EndShadowMapPass still has to put the targets back.
    r->kept = true;
    D3DTexture& map = *r->shadow_map;
    D3D_SetRenderTarget(&map);
    d->SetDepthStencilSurface(r->shadow_depth->surface.Get());
    gpu::Viewport viewport;
    viewport.width = map.texture_width;
    viewport.height = map.texture_height;
    D3D_SetViewport(&viewport);
    // White puts 1, the far end of the light's depth range, into the red channel, so texels no
    // caster covers hold the greatest depth.
    d->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0x00FFFFFFu, 1.0f, 0);
    // The casters write their depth at full opacity: nothing to blend.
    SetPassStates(/*depth_write=*/1, /*blend=*/0, gpu::kBlendOne, gpu::kBlendZero);
    r->pass_projection = r->light_projection;
    r->pass_view = r->light_view;
    r->pass_view_projection = gpu::MatrixMultiply(r->pass_view, r->pass_projection);
    gpu::Effect* effect = EffectOf(r);
    SetMatrix(effect, "mP", r->light_projection);
    return effect != nullptr ? effect->BeginPass(0) : gpu::kOk;
}

gpu::Hresult BeginShadowReceivePass(FieldShadowRecord* r) {
    gpu::Device* d = FieldDevice();
    if (r == nullptr || d == nullptr || !r->shadow_map) return gpu::kErrFail;
    // The receivers multiply what was drawn.
    SetPassStates(/*depth_write=*/0, /*blend=*/1, gpu::kBlendZero, gpu::kBlendSrcColor);
    gpu::Effect* effect = EffectOf(r);
    if (effect != nullptr) {
        effect->SetTexture("ShadowTex", r->shadow_map->texture.Get());
        effect->SetFloat("TexSize", static_cast<float>(r->shadow_map->texture_width));
    }
    d->GetTransform(gpu::kTsView, &r->pass_view);
    // The world matrix is not in it yet; SetShadowObjectParameters replaces it per subset when
    // called with the light flag.
    SetMatrix(effect, "mLVP", gpu::MatrixMultiply(r->light_view, r->light_projection));
    d->GetTransform(gpu::kTsProjection, &r->pass_projection);
    SetMatrix(effect, "mP", r->pass_projection);
    r->pass_view_projection = gpu::MatrixMultiply(r->pass_view, r->pass_projection);
    if (effect == nullptr) return gpu::kOk;
    effect->SetFloat("Bias", r->bias);
    return effect->BeginPass(1);
}

gpu::Hresult EndShadowReceivePass(FieldShadowRecord* r) {
    gpu::Effect* effect = EffectOf(r);
    return effect != nullptr ? effect->EndPass() : gpu::kErrFail;
}

// Needs a matching BeginShadowTechnique: without one it would write the zeros or old values of
// saved_states to the device.
void EndShadowTechnique(FieldShadowRecord* r) {
    gpu::Device* d = FieldDevice();
    if (r == nullptr || d == nullptr) return;
    for (std::size_t i = 0; i < std::size(kSavedStates); ++i)
        d->SetRenderState(kSavedStates[i], r->saved_states[i]);
    if (r->effect) r->effect->End();
}

// Call it after the pass has begun and the device has the subset's world matrix. The pass matrices
// are the light's in the map pass and the camera's in the receive pass. Nothing is committed here.
void SetShadowObjectParameters(FieldShadowRecord* r, bool world_view_projection,
                               bool light_view_projection) {
    gpu::Device* d = FieldDevice();
    gpu::Effect* effect = EffectOf(r);
    if (d == nullptr || effect == nullptr) return;
    gpu::Matrix world = gpu::MatrixIdentity();
    d->GetTransform(gpu::kTsWorld, &world);
    if (light_view_projection)
        SetMatrix(
            effect, "mLVP",
            gpu::MatrixMultiply(gpu::MatrixMultiply(world, r->light_view), r->light_projection));
    if (world_view_projection)
        SetMatrix(effect, "mWVP", gpu::MatrixMultiply(world, r->pass_view_projection));
    else
        SetMatrix(effect, "mWV", gpu::MatrixMultiply(world, r->pass_view));
    // Identity stands in while stage 0 has its transform switched off, so a leftover device matrix
    // does not move the texture coordinates.
    std::uint32_t flags = 0;
    gpu::Matrix texture = gpu::MatrixIdentity();
    if (gpu::Succeeded(d->GetTextureStageState(0, gpu::kTssTextureTransformFlags, &flags)) &&
        flags != 0)
        d->GetTransform(gpu::kTsTexture0, &texture);
    SetMatrix(effect, "mTex0", texture);
}
