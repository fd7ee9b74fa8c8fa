#include "platform/gpu/line.h"

#include <cmath>
#include <vector>

#include "platform/gpu/device.h"

namespace gpu {
namespace {

struct LineVertex {
    float x, y, z, rhw;
    Color colour;
};

void Quad(std::vector<LineVertex>& out, const LineVertex& a, const LineVertex& b,
          const LineVertex& c, const LineVertex& d) {
    out.insert(out.end(), {a, b, c, a, c, d});
}

}  // namespace

Hresult Line::SetWidth(float width) {
    width_ = width;
    return kOk;
}

Hresult Line::SetAntialias(bool antialias) {
    antialias_ = antialias;
    return kOk;
}

Hresult Line::OnLostDevice() {
    lost_ = true;
    return kOk;
}

Hresult Line::OnResetDevice() {
    lost_ = false;
    return kOk;
}

Hresult Line::Draw(const Vector2* points, std::uint32_t count, Color colour) {
    if (lost_ || device_ == nullptr || points == nullptr || count < 2) return kErrInvalidCall;
    const float half = width_ * 0.5f;
    const Color clear = colour & 0x00FFFFFFu;
    std::vector<LineVertex> vertices;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const Vector2 p = points[i], q = points[i + 1];
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0)) continue;
        const float nx = -dy / length, ny = dx / length;
        const auto at = [](const Vector2& v, float ox, float oy, Color c) {
            return LineVertex{v.x + ox, v.y + oy, 0.0f, 1.0f, c};
        };
        Quad(vertices, at(p, nx * half, ny * half, colour), at(q, nx * half, ny * half, colour),
             at(q, -nx * half, -ny * half, colour), at(p, -nx * half, -ny * half, colour));
        if (!antialias_) continue;
        // One pixel on each side fading to transparent.
        const float outer = half + 1;
        Quad(vertices, at(p, nx * outer, ny * outer, clear), at(q, nx * outer, ny * outer, clear),
             at(q, nx * half, ny * half, colour), at(p, nx * half, ny * half, colour));
        Quad(vertices, at(p, -nx * half, -ny * half, colour), at(q, -nx * half, -ny * half, colour),
             at(q, -nx * outer, -ny * outer, clear), at(p, -nx * outer, -ny * outer, clear));
    }
    if (vertices.empty()) return kOk;
    std::uint32_t fvf = 0, blend = 0, source = 0, destination = 0;
    BaseTexture* texture = nullptr;
    device_->GetFVF(&fvf);
    device_->GetTexture(0, &texture);
    device_->GetRenderState(kRsAlphaBlendEnable, &blend);
    device_->GetRenderState(kRsSrcBlend, &source);
    device_->GetRenderState(kRsDestBlend, &destination);
    device_->SetFVF(kFvfXyzRhw | kFvfDiffuse);
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    const Hresult hr = device_->DrawPrimitiveUP(PrimitiveType::kTriangleList,
                                                static_cast<std::uint32_t>(vertices.size() / 3),
                                                vertices.data(), sizeof(LineVertex));
    device_->SetRenderState(kRsDestBlend, destination);
    device_->SetRenderState(kRsSrcBlend, source);
    device_->SetRenderState(kRsAlphaBlendEnable, blend);
    device_->SetTexture(0, texture);
    if (texture != nullptr) texture->Release();
    device_->SetFVF(fvf);
    return hr;
}

Hresult CreateLine(Device* device, Line** out) {
    if (device == nullptr || out == nullptr) return kErrInvalidCall;
    *out = new Line(device);
    return kOk;
}

}  // namespace gpu
