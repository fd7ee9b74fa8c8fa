/*
 * Softens the screen behind a rectangle by copying that part of the back buffer into one texture
 * and drawing it back nine times at small offsets. The bokeh_t objects own the shared state and a
 * static weak pointer finds it, so the texture goes away with the last of them. DrawBokeh joins
 * that state, fits the texture to the rectangle, copies, then draws. A device loss empties the
 * state through a callback, and the next draw builds the texture again.
 */
#include "ui/bokeh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "app/frame_hooks.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/device_state_records.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "ui/widget_base.h"

namespace menu2 {

class bokeh_t::shared_t {
public:
    // The callback is given this object's raw address, so the destructor must unregister it, and a
    // copied object would release the same texture reference twice.
    shared_t() { RegisterDeviceLostCallback(&OnDeviceLost, this); }
    ~shared_t() {
        UnregisterDeviceLostCallback(&OnDeviceLost, this);
        ReleaseTexture();
    }
    shared_t(const shared_t&) = delete;
    shared_t& operator=(const shared_t&) = delete;

    void ReleaseTexture() {
        if (texture != nullptr) texture->Release();
        texture = nullptr;
    }

    // One owned reference, given up by ReleaseTexture. Null before the first rebuild, after a
    // device loss and when no size could be created.
    D3DTexture* texture = nullptr;
    bool needs_rebuild = true;
    int half_width = 0, half_height = 0;  // the largest backdrop's half size

private:
    // Direct3D 9 can't reset a device while default-pool textures are still held, so the reference
    // is dropped here. With the sizes at zero, the next Rebuild fits whichever backdrop is drawn
    // first.
    static void OnDeviceLost(int, int, void* data) {
        auto* self = static_cast<shared_t*>(data);
        self->ReleaseTexture();
        self->needs_rebuild = true;
        self->half_width = self->half_height = 0;
    }
};

namespace {

// A strong pointer here would keep the texture and the device callback until the program ends; the
// weak one expires with the last bokeh_t.
std::weak_ptr<bokeh_t::shared_t>& LiveShared() {
    static std::weak_ptr<bokeh_t::shared_t> shared;
    return shared;
}

// Positions are already in screen space (rhw is 1). The field order has to match the vertex format
// flags passed in DrawBokeh.
struct vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

// An offset in pixels and the colour that multiplies the copy; its alpha is the copy's weight over
// what earlier taps have drawn.
struct tap_t {
    float dx, dy;
    std::uint32_t colour;
};

// One darkened copy and eight weaker ones smeared by up to 2.5 scaled pixels.
std::array<tap_t, 9> Taps(double scale) {
    const auto near = static_cast<float>(1.25 * scale);
    const auto far = static_cast<float>(2.5 * scale);
    // 0xB2 is 178 of 255, so the first tap lays the copy down at about 70% brightness. The white
    // taps, weighing 63/255 and 31/255, leave it a share of about 0.753^4 * 0.878^4 = 0.19, so at
    // alpha 1 a flat area ends near 94% of its brightness.
    return {{{0, 0, 0xFFB2B2B2u},
             {-near, -near, 0x3FFFFFFFu},
             {near, -near, 0x3FFFFFFFu},
             {-near, near, 0x3FFFFFFFu},
             {near, near, 0x3FFFFFFFu},
             {0, -far, 0x1FFFFFFFu},
             {0, far, 0x1FFFFFFFu},
             {-far, 0, 0x1FFFFFFFu},
             {far, 0, 0x1FFFFFFFu}}};
}

std::uint32_t ScaleAlpha(std::uint32_t colour, float alpha) {
    const float scaled = std::trunc(static_cast<float>(colour >> 24) * alpha);
    // Casting a negative or NaN float to unsigned is undefined, hence the checks first. At alpha
    // 0.5 a byte of 0x3F gives 31.5, cut to 31; at alpha 2 a byte of 0xFF stays 255.
    const auto a =
        static_cast<std::uint32_t>(std::isnan(scaled) ? 0.0f : std::clamp(scaled, 0.0f, 255.0f));
    return (a << 24) | (colour & 0x00FFFFFFu);
}

// Records the requested half size even when a smaller texture has to do, so that backdrops of that
// size don't force a rebuild on every draw. If no size works the texture stays null, which makes
// the next DrawBokeh try again.
bool Rebuild(bokeh_t::shared_t& shared, int half_width, int half_height) {
    shared.ReleaseTexture();
    shared.needs_rebuild = false;
    shared.half_width = half_width;
    shared.half_height = half_height;
    // The side covers the larger half: a backdrop of 1920 by 300 has halves 960 and 150 and gets
    // 1024. Each failed creation halves the side, down to 32.
    unsigned side = 512;
    while (side < static_cast<unsigned>(std::max(half_width, half_height))) side *= 2;
    for (; side > 31; side /= 2) {
        auto* texture = new D3DTexture();
        if (gpu::Succeeded(texture->Create(side, side, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                           gpu::Pool::kDefault))) {
            texture->display_name = "Bokeh";
            shared.texture = texture;
            return true;
        }
        texture->Release();
    }
    return false;
}

}  // namespace

bokeh_t::bokeh_t() {
    shared_ = LiveShared().lock();
    if (shared_) return;
    shared_ = std::make_shared<shared_t>();
    LiveShared() = shared_;
}

bokeh_t::~bokeh_t() = default;

unsigned BokehTextureSide() {
    const std::shared_ptr<bokeh_t::shared_t> shared = LiveShared().lock();
    return shared && shared->texture != nullptr ? shared->texture->texture_width : 0;
}

bool DrawBokeh(std::unique_ptr<bokeh_t>& holder, const bokeh_rect_t& rect, float alpha) {
    // The holder is filled before the lock because its bokeh_t is what keeps the shared state
    // alive.
    if (!holder) holder = std::make_unique<bokeh_t>();
    const std::shared_ptr<bokeh_t::shared_t> live = LiveShared().lock();
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (!live || device == nullptr) return false;
    bokeh_t::shared_t& shared = *live;

    gpu::Surface* back_buffer = nullptr;
    if (gpu::Failed(device->GetBackBuffer(0, 0, 0, &back_buffer)) || back_buffer == nullptr)
        return false;
    const gpu::Ref<gpu::Surface> back(back_buffer);
    const int width = static_cast<int>(back->desc().width);
    const int height = static_cast<int>(back->desc().height);
    const bokeh_rect_t clamped{std::clamp(rect.left, 0, width), std::clamp(rect.top, 0, height),
                               std::clamp(rect.right, 0, width),
                               std::clamp(rect.bottom, 0, height)};
    // Half sizes are enough because the copy may be shrunk to about half resolution. An inverted
    // rectangle gives a negative half and ends here too.
    const int half_width = (clamped.right - clamped.left) / 2;
    const int half_height = (clamped.bottom - clamped.top) / 2;
    if (half_width <= 0 || half_height <= 0) return false;

    // A larger backdrop costs a new texture only when the present one is too small: with a side of
    // 512, a width of 900 (half 450) still fits, but 1200 (half 600) does not.
    if (!shared.needs_rebuild &&
        (shared.half_width < half_width || shared.half_height < half_height)) {
        shared.half_width = std::max(shared.half_width, half_width);
        shared.half_height = std::max(shared.half_height, half_height);
        if (shared.texture != nullptr &&
            (shared.texture->texture_width < static_cast<unsigned>(shared.half_width) ||
             shared.texture->texture_height < static_cast<unsigned>(shared.half_height)))
            shared.needs_rebuild = true;
    }
    if ((shared.needs_rebuild || shared.texture == nullptr) &&
        !Rebuild(shared, half_width, half_height))
        return false;

    // Copy the screen around the rectangle into the texture. Without scissor
    // tests the source shrinks instead, so that the smear stays inside.
    const double scale = app::screen_scale();
    const bool scissor = (d3d_app->caps.raster_caps & 0x01000000u) != 0;
    // The padding exceeds the farthest tap: at scale 1 it is 4 pixels against 2.5. With scissoring
    // the quads overlap the rectangle's edges and are clipped, so the offset copies leave no gaps
    // there.
    const int pad = static_cast<int>(std::ceil(4 * scale)) * (scissor ? 1 : -1);
    const gpu::Rect source{
        std::clamp(clamped.left - pad, 0, width), std::clamp(clamped.top - pad, 0, height),
        std::clamp(clamped.right + pad, 0, width), std::clamp(clamped.bottom + pad, 0, height)};
    const auto texture_width = static_cast<int>(shared.texture->texture_width);
    const auto texture_height = static_cast<int>(shared.texture->texture_height);
    const gpu::Rect destination{0, 0, std::min(source.right - source.left, texture_width),
                                std::min(source.bottom - source.top, texture_height)};
    // A negative pad can turn a small rectangle inside out: 6 pixels wide at scale 1 leaves 6 - 8
    // = -2, and nothing is drawn.
    if (destination.right <= 0 || destination.bottom <= 0) return false;
    auto* device_texture = static_cast<gpu::Texture*>(shared.texture->texture.Get());
    gpu::Surface* level = nullptr;
    if (device_texture == nullptr || gpu::Failed(device_texture->GetSurfaceLevel(0, &level)))
        return false;
    const gpu::Ref<gpu::Surface> surface(level);
    if (gpu::Failed(device->StretchRect(back.Get(), &source, surface.Get(), &destination,
                                        gpu::kTexFLinear)))
        return false;

    // Nine copies of one quad, one per tap.
    const float u = static_cast<float>(destination.right) / static_cast<float>(texture_width);
    const float v = static_cast<float>(destination.bottom) / static_cast<float>(texture_height);
    // Direct3D 9 has pixel centres at whole coordinates, so without the half-pixel shift the
    // texels would fall between pixels.
    const float x0 = static_cast<float>(source.left) - 0.5f;
    const float x1 = static_cast<float>(source.right) - 0.5f;
    const float y0 = static_cast<float>(source.top) - 0.5f;
    const float y1 = static_cast<float>(source.bottom) - 0.5f;
    static std::array<vertex_t, 54> vertices;
    std::size_t n = 0;
    for (const tap_t& tap : Taps(scale)) {
        const std::uint32_t c = ScaleAlpha(tap.colour, alpha);
        const vertex_t a{x0 + tap.dx, y0 + tap.dy, 0, 1, c, 0, 0};
        const vertex_t b{x1 + tap.dx, y0 + tap.dy, 0, 1, c, u, 0};
        const vertex_t d{x1 + tap.dx, y1 + tap.dy, 0, 1, c, u, v};
        const vertex_t e{x0 + tap.dx, y1 + tap.dy, 0, 1, c, 0, v};
        for (const vertex_t& corner : {a, b, d, d, e, a}) vertices[n++] = corner;
    }

    vessik::graphic::state_stack_t states;
    states.sampler(0, gpu::kSampMinFilter, gpu::kTexFLinear);
    states.sampler(0, gpu::kSampMagFilter, gpu::kTexFLinear);
    states.sampler(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    states.sampler(0, gpu::kSampAddressV, gpu::kTAddressClamp);
    states.render(gpu::kRsCullMode, gpu::kCullNone);
    states.render(gpu::kRsLighting, 0);
    // All nine quads lie at depth 0 and blend in order, so a depth test could reject the later
    // ones.
    states.render(gpu::kRsZEnable, 0);
    states.render(gpu::kRsZWriteEnable, 0);
    states.render(gpu::kRsZFunc, gpu::kCmpAlways);
    states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    states.render(gpu::kRsBlendOp, gpu::kBlendOpAdd);
    states.render(gpu::kRsAlphaBlendEnable, 1);
    states.render(gpu::kRsAlphaTestEnable, 0);
    states.render(gpu::kRsScissorTestEnable, scissor ? 1 : 0);
    // Each tap's colour and alpha modulate the copy, so that the first tap
    // darkens it and the weaker ones blend in by their alpha.
    states.modulating_stage(0);
    const vessik::widget::scoped_fvf_texture_t saved(
        gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1, nullptr);
    // The scissor rectangle is not a render state, so it is read here and put back by hand after
    // the draw.
    gpu::Rect saved_scissor;
    const bool scissor_read = scissor && gpu::Succeeded(device->GetScissorRect(&saved_scissor));
    if (const gpu::Hresult hr = device->SetTexture(0, device_texture); gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
    if (scissor) {
        const gpu::Rect clip{clamped.left, clamped.top, clamped.right, clamped.bottom};
        device->SetScissorRect(&clip);
    }
    const bool drawn = gpu::Succeeded(device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleList, 18,
                                                              vertices.data(), sizeof(vertex_t)));
    if (scissor_read) device->SetScissorRect(&saved_scissor);
    return drawn;
}

}  // namespace menu2
