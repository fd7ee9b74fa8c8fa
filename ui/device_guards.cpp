/*
 * Puts the device into a known state for menu drawing and limits drawing to a rectangle, undoing
 * both at scope end. The state guard records values through its member guards as it sets them. The
 * clip guard reads scissor and viewport at construction, changes them in Set and writes back in
 * Restore what it managed to read. Without a device the clip guard does nothing.
 */
#include "ui/device_guards.h"

#include <algorithm>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"

namespace menu2 {
namespace {

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

bool ScissorSupported() {
    return d3d_app != nullptr && (d3d_app->caps.raster_caps & 0x01000000u) != 0;
}

}  // namespace

CDeviceStateGuard::CDeviceStateGuard(std::uint32_t filter) : mip_levels_(TextureMipLevels) {
    std::uint32_t fvf = 0;
    // The format guard is made only after a successful read, so a failed GetFVF or a missing
    // device leaves fvf_ empty and nothing is put back for it.
    if (gpu::Device* device = Device(); device != nullptr && gpu::Succeeded(device->GetFVF(&fvf)))
        fvf_.emplace(fvf);
    const struct {
        std::uint32_t state, value;
    } states[] = {
        {gpu::kRsCullMode, gpu::kCullCcw},
        {gpu::kRsLighting, 0},
        {gpu::kRsZEnable, 1},
        {gpu::kRsZWriteEnable, 0},
        {gpu::kRsZFunc, gpu::kCmpAlways},
        {gpu::kRsSrcBlend, gpu::kBlendSrcAlpha},
        {gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha},
        {gpu::kRsBlendOp, gpu::kBlendOpAdd},
        {gpu::kRsAlphaBlendEnable, 1},
        {gpu::kRsAlphaTestEnable, 0},
        {gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual},
        {gpu::kRsAlphaRef, 0},
        {gpu::kRsScissorTestEnable, 0},
        {gpu::kRsStencilEnable, 0},
        {gpu::kRsStencilRef, 0},
        {gpu::kRsStencilMask, 0xFFFFFFFFu},
        {gpu::kRsStencilWriteMask, 0xFFFFFFFFu},
        {gpu::kRsStencilFunc, gpu::kCmpAlways},
        {gpu::kRsStencilFail, gpu::kStencilOpKeep},
        {gpu::kRsStencilZFail, gpu::kStencilOpKeep},
        {gpu::kRsStencilPass, gpu::kStencilOpKeep},
    };
    for (const auto& s : states) states_.render(s.state, s.value);
    states_.sampler(0, gpu::kSampAddressU, gpu::kTAddressWrap);
    states_.sampler(0, gpu::kSampAddressV, gpu::kTAddressWrap);
    states_.sampler(0, gpu::kSampMagFilter, filter);
    states_.sampler(0, gpu::kSampMinFilter, filter);
    TextureMipLevels = 1;
}

CDeviceStateGuard::~CDeviceStateGuard() {
    // This runs before the members are destroyed; they then unwind in reverse order of
    // declaration, states_ first and streams_ last.
    TextureMipLevels = mip_levels_;
}

CClipGuard::CClipGuard() : scissor_supported_(ScissorSupported()) {
    gpu::Device* device = Device();
    if (device == nullptr) return;
    if (scissor_supported_) {
        std::uint32_t test = 0;
        if (gpu::Succeeded(device->GetRenderState(gpu::kRsScissorTestEnable, &test)))
            scissor_test_ = test;
        gpu::Rect rect;
        if (gpu::Succeeded(device->GetScissorRect(&rect))) scissor_rect_ = rect;
    }
    gpu::Viewport viewport;
    if (gpu::Succeeded(device->GetViewport(&viewport))) viewport_ = viewport;
}

CClipGuard::~CClipGuard() {
    Restore();
}

void CClipGuard::Set(const gpu::Rect& rect) {
    gpu::Device* device = Device();
    if (device == nullptr) return;
    changed_ = true;
    if (scissor_supported_) {
        device->SetScissorRect(&rect);
        device->SetRenderState(gpu::kRsScissorTestEnable, 1);
        return;
    }
    // The device takes depth ranges within 0 to 1 only.
    gpu::Viewport viewport;
    // The fields are unsigned, so negative values are raised to 0 before the cast; left 30 with
    // right 10 gives width 0 instead of a huge number.
    viewport.x = static_cast<std::uint32_t>(std::max(rect.left, 0));
    viewport.y = static_cast<std::uint32_t>(std::max(rect.top, 0));
    viewport.width = static_cast<std::uint32_t>(std::max(rect.right - rect.left, 0));
    viewport.height = static_cast<std::uint32_t>(std::max(rect.bottom - rect.top, 0));
    viewport.min_z = 0.0f;
    viewport.max_z = 1.0f;
    device->SetViewport(&viewport);
}

void CClipGuard::Restore() {
    gpu::Device* device = Device();
    if (device == nullptr || !changed_) return;
    // Clearing the mark makes a second call, such as the destructor's, do nothing. The saved
    // values stay, so Set and Restore can be paired again.
    changed_ = false;
    if (scissor_test_) device->SetRenderState(gpu::kRsScissorTestEnable, *scissor_test_);
    if (scissor_rect_) device->SetScissorRect(&*scissor_rect_);
    if (viewport_) device->SetViewport(&*viewport_);
}

}  // namespace menu2
