// Lightning ribbons drawn at once or gathered into a few joined strips.
#include "effect/engine/ribbon_draw.h"

#include <vector>

#include "effect/engine/blend_order.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"

namespace {

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

gpu::BaseTexture* Bound(D3DTexture* texture) {
    return texture != nullptr ? texture->texture.Get() : nullptr;
}

// The strips of one texture and depth test, joined into one strip.
struct GatheredStrip {
    gpu::Ref<D3DTexture> texture;
    std::uint8_t zEnable = 0;
    std::vector<SBatchVertex> vertices;
};

// The strips waiting, in the order they are drawn. Entries past `used`
// keep their vertex storage for later frames.
struct Gathered {
    std::vector<GatheredStrip> strips;
    std::size_t used = 0;
    // Set once a ribbon waits: its format is to be left set.
    bool anyRibbon = false;
    // Read when the first ribbon waits; the states hold until the flush.
    bool orderFree = false;
};

Gathered& Waiting() {
    static Gathered gathered;
    return gathered;
}

int g_gatheringDepth = 0;

// The joined strip that a ribbon with this texture and depth test adds to:
// the last one when it matches, any matching one when order is free, else a
// new one at the end (or the last one, retaken, while it is still empty).
GatheredStrip& StripFor(D3DTexture* texture, std::uint8_t zEnable) {
    Gathered& gathered = Waiting();
    if (!gathered.anyRibbon) {
        gathered.anyRibbon = true;
        gathered.orderFree = BlendOrderFree(Device());
    }
    const auto matches = [&](const GatheredStrip& strip) {
        return strip.texture.Get() == texture && strip.zEnable == zEnable;
    };
    if (gathered.used > 0 && matches(gathered.strips[gathered.used - 1]))
        return gathered.strips[gathered.used - 1];
    if (gathered.orderFree)
        for (std::size_t i = 0; i < gathered.used; ++i)
            if (matches(gathered.strips[i])) return gathered.strips[i];
    const bool lastEmpty = gathered.used > 0 && gathered.strips[gathered.used - 1].vertices.empty();
    if (!lastEmpty) {
        if (gathered.used == gathered.strips.size()) gathered.strips.emplace_back();
        ++gathered.used;
    }
    GatheredStrip& strip = gathered.strips[gathered.used - 1];
    strip.texture = gpu::Ref<D3DTexture>::Share(texture);
    strip.zEnable = zEnable;
    strip.vertices.clear();
    return strip;
}

void DrawStrip(gpu::Device* device, std::span<const SBatchVertex> vertices) {
    device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip,
                            static_cast<std::uint32_t>(vertices.size() - 2), vertices.data(),
                            CBillboard::kStride);
}

void SetTexture(gpu::Device* device, D3DTexture* texture) {
    if (const gpu::Hresult hr = device->SetTexture(0, Bound(texture)); gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
}

}  // namespace

RibbonDraw::RibbonDraw(D3DTexture* texture, std::uint8_t zEnable)
    : texture_(texture), zEnable_(zEnable) {
    if (g_gatheringDepth > 0) {
        // Even a ribbon whose strips all turn out unseen leaves its format
        // set, as drawing it alone does.
        StripFor(texture_, zEnable_);
        return;
    }
    gpu::Device* device = Device();
    if (device == nullptr) return;
    textureGuard_.emplace(Bound(texture_));
    SetTexture(device, texture_);
    depthGuard_.emplace(zEnable_);
    device->SetFVF(CBillboard::kFvf);
}

RibbonDraw::~RibbonDraw() {
    // The depth test is put back before the texture, as the guards unwind.
    depthGuard_.reset();
    textureGuard_.reset();
}

void RibbonDraw::Strip(std::span<const SBatchVertex> vertices) {
    if (vertices.size() < 4) return;
    if (g_gatheringDepth == 0) {
        if (gpu::Device* device = Device()) DrawStrip(device, vertices);
        return;
    }
    std::vector<SBatchVertex>& joined = StripFor(texture_, zEnable_).vertices;
    if (!joined.empty()) {
        // Repeating the last vertex and the next first one gives four
        // triangles without area; both strips have an even vertex count, so
        // the next one keeps its facing.
        const SBatchVertex last = joined.back();
        joined.push_back(last);
        joined.push_back(vertices.front());
    }
    joined.insert(joined.end(), vertices.begin(), vertices.end());
}

RibbonGathering::RibbonGathering() {
    ++g_gatheringDepth;
}

RibbonGathering::~RibbonGathering() {
    --g_gatheringDepth;
}

void FlushRibbonStrips() {
    Gathered& gathered = Waiting();
    if (!gathered.anyRibbon) return;
    gpu::Device* device = Device();
    if (device != nullptr) {
        device->SetFVF(CBillboard::kFvf);
        for (std::size_t i = 0; i < gathered.used; ++i) {
            GatheredStrip& strip = gathered.strips[i];
            if (strip.vertices.empty()) continue;
            device_guard::TextureGuard textureGuard(Bound(strip.texture.Get()));
            SetTexture(device, strip.texture.Get());
            device_guard::ZEnableGuard depth(strip.zEnable);
            DrawStrip(device, strip.vertices);
        }
    }
    for (std::size_t i = 0; i < gathered.used; ++i) gathered.strips[i].texture.Reset();
    gathered.used = 0;
    gathered.anyRibbon = false;
}
