/*
 * Turns polylines into screen-space triangles and draws them alpha blended. Both draw calls reduce
 * each pair of neighbouring points to two End2 values, let AppendSegment add its quads to one
 * vertex list, and hand the list to Submit for a single draw call. begun_ tells whether the saved_
 * members hold the caller's states: Begin fills them, End puts them back, and Submit does both
 * itself when no bracket is open. Segments are separate quads with no join geometry between them.
 */
#include "platform/gpu/line.h"

#include <cmath>

#include "platform/gpu/device.h"

namespace gpu {

Line::~Line() {
    // End works through device_, so the device must still be alive when a line with an open
    // bracket is destroyed.
    if (begun_) End();
}

Hresult Line::SetWidth(float width) {
    width_ = width;
    return kOk;
}

Hresult Line::SetAntialias(bool antialias) {
    antialias_ = antialias;
    return kOk;
}

Hresult Line::OnLostDevice() {
    // Closing the bracket also gives up the texture reference in saved_texture_, so it is not held
    // across the loss.
    if (begun_) End();
    lost_ = true;
    return kOk;
}

Hresult Line::OnResetDevice() {
    lost_ = false;
    return kOk;
}

Hresult Line::Begin() {
    if (lost_ || device_ == nullptr || begun_) return kErrInvalidCall;
    // Every state is read before the first one is changed, so End gets the caller's values back.
    device_->GetFVF(&saved_fvf_);
    device_->GetTexture(0, &saved_texture_);
    device_->GetRenderState(kRsAlphaBlendEnable, &saved_blend_);
    device_->GetRenderState(kRsSrcBlend, &saved_source_);
    device_->GetRenderState(kRsDestBlend, &saved_destination_);
    device_->SetFVF(kFvfXyzRhw | kFvfDiffuse);
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    begun_ = true;
    return kOk;
}

Hresult Line::End() {
    if (!begun_) return kErrInvalidCall;
    begun_ = false;
    device_->SetRenderState(kRsDestBlend, saved_destination_);
    device_->SetRenderState(kRsSrcBlend, saved_source_);
    device_->SetRenderState(kRsAlphaBlendEnable, saved_blend_);
    device_->SetTexture(0, saved_texture_);
    // GetTexture in Begin left this object holding a reference; it is dropped only after
    // SetTexture has bound the texture again.
    if (saved_texture_ != nullptr) saved_texture_->Release();
    saved_texture_ = nullptr;
    device_->SetFVF(saved_fvf_);
    return kOk;
}

void Line::AppendSegment(std::vector<Vertex>& out, const End2& p, const End2& q,
                         Color colour) const {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Coinciding ends give no direction to divide by; the negated test drops a NaN length too.
    if (!(length > 0)) return;
    // Unit normal of the segment. From (10, 20) to (20, 20) it is (0, 1), so a width of 4 puts the
    // edges at y = 22 and y = 18, and the feather reaches 23 and 17.
    const float nx = -dy / length, ny = dx / length;
    const auto at = [](const End2& v, float offset_x, float offset_y, Color c) {
        return Vertex{v.x + offset_x, v.y + offset_y, v.z, v.rhw, c};
    };
    const auto quad = [&out](const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
        out.insert(out.end(), {a, b, c, a, c, d});
    };
    const float half = width_ * 0.5f;
    quad(at(p, nx * half, ny * half, colour), at(q, nx * half, ny * half, colour),
         at(q, -nx * half, -ny * half, colour), at(p, -nx * half, -ny * half, colour));
    if (!antialias_) return;
    // One pixel on each side fading to transparent.
    const Color clear = colour & 0x00FFFFFFu;
    const float outer = half + 1;
    quad(at(p, nx * outer, ny * outer, clear), at(q, nx * outer, ny * outer, clear),
         at(q, nx * half, ny * half, colour), at(p, nx * half, ny * half, colour));
    quad(at(p, -nx * half, -ny * half, colour), at(q, -nx * half, -ny * half, colour),
         at(q, -nx * outer, -ny * outer, clear), at(p, -nx * outer, -ny * outer, clear));
}

Hresult Line::Submit(const std::vector<Vertex>& vertices) {
    // Reached when every segment was dropped, which counts as success.
    if (vertices.empty()) return kOk;
    const bool bracket = !begun_;
    if (bracket) Begin();
    const Hresult hr = device_->DrawPrimitiveUP(PrimitiveType::kTriangleList,
                                                static_cast<std::uint32_t>(vertices.size() / 3),
                                                vertices.data(), sizeof(Vertex));
    if (bracket) End();
    return hr;
}

Hresult Line::Draw(const Vector2* points, std::uint32_t count, Color colour) {
    if (lost_ || device_ == nullptr || points == nullptr || count < 2) return kErrInvalidCall;
    std::vector<Vertex> vertices;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        AppendSegment(vertices, {points[i].x, points[i].y, 0.0f, 1.0f},
                      {points[i + 1].x, points[i + 1].y, 0.0f, 1.0f}, colour);
    }
    return Submit(vertices);
}

Hresult Line::DrawTransform(const Vector3* points, std::uint32_t count, const Matrix* transform,
                            Color colour) {
    if (lost_ || device_ == nullptr || points == nullptr || transform == nullptr || count < 2)
        return kErrInvalidCall;
    Viewport viewport;
    device_->GetViewport(&viewport);
    const auto to_screen = [&viewport](const Vector4& c) {
        const float inverse_w = 1.0f / c.w;
        // The y term is subtracted because clip space points up and pixels count down: in an 800 x
        // 600 viewport at the origin, (0.5, 0.5) after the divide lands on (600, 150).
        return End2{float(viewport.x) + (1.0f + c.x * inverse_w) * float(viewport.width) * 0.5f,
                    float(viewport.y) + (1.0f - c.y * inverse_w) * float(viewport.height) * 0.5f,
                    viewport.min_z + c.z * inverse_w * (viewport.max_z - viewport.min_z),
                    inverse_w};
    };
    const auto lerp = [](const Vector4& a, const Vector4& b, float t) {
        return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                       a.w + (b.w - a.w) * t};
    };
    std::vector<Vertex> vertices;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        Vector4 a = Vec3Transform(points[i], *transform);
        Vector4 b = Vec3Transform(points[i + 1], *transform);
        // Clip space keeps 0 <= z: cut the part in front of the near plane.
        if (!(a.z >= 0) && !(b.z >= 0)) continue;  // both behind, or NaN
        // A single NaN end gets past the test above and would fail both cuts below, so it is
        // caught here.
        if (std::isnan(a.z) || std::isnan(b.z)) continue;
        // Moves the end to z = 0: with a.z = -1 and b.z = 3, t is 0.25 and -1 + 4 * 0.25 = 0. At
        // most one of the two cuts applies.
        if (a.z < 0) a = lerp(a, b, a.z / (a.z - b.z));
        if (b.z < 0) b = lerp(b, a, b.z / (b.z - a.z));
        // to_screen divides by w, so both ends need a positive one.
        if (!(a.w > 0) || !(b.w > 0)) continue;
        AppendSegment(vertices, to_screen(a), to_screen(b), colour);
    }
    return Submit(vertices);
}

// The line keeps the plain device pointer without adding a reference, so the device has to outlive
// it. On failure *out is left as it was.
Hresult CreateLine(Device* device, Line** out) {
    if (device == nullptr || out == nullptr) return kErrInvalidCall;
    *out = new Line(device);
    return kOk;
}

}  // namespace gpu
