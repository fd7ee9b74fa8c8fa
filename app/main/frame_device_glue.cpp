// The frame device over D3DApplication; the overlay text is drawn with the
// 2D layer's device font.
#include "app/main/frame_device_glue.h"

#include <cstring>

#include "graphics/device/d3d_application.h"
#include "graphics/text/overlay_font.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "platform/win/hresult.h"

namespace app {
namespace {

// The device's cursor flag that moves the cursor at once.
constexpr std::uint32_t kCursorImmediateUpdate = 1;

// Null both before the application object exists and while it has no device. The pointer is read
// afresh on each call and not kept, so a device that is created or replaced later is picked up
// without telling this class.
gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// Holds no state of its own: calls go to d3d_app, its device or the global d3d_present_parameters.
// Without a device, drawing and presenting calls answer kEFail, queries that need one answer
// false, 0 or "Unknown", and setters on the device do nothing, so callers need no null check.
class D3DFrameDevice final : public frame_device_i {
public:
    win::Hresult TestCooperativeLevel() override {
        return Device() ? Device()->TestCooperativeLevel() : win::kEFail;
    }
    win::Hresult BeginScene() override { return Device() ? Device()->BeginScene() : win::kEFail; }
    win::Hresult EndScene() override { return Device() ? Device()->EndScene() : win::kEFail; }
    win::Hresult Present() override {
        // Four nulls present the whole back buffer to the whole client area of the device's own
        // window.
        return Device() ? Device()->Present(nullptr, nullptr, nullptr, nullptr) : win::kEFail;
    }
    win::Hresult Reset() override {
        // Goes through the application object and not straight to the device, so the test here is
        // for d3d_app alone.
        return d3d_app != nullptr ? d3d_app->Reset(nullptr) : win::kEFail;
    }
    void Clear(std::uint32_t colour) override {
        if (Device())
            Device()->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer | gpu::kClearStencil,
                            colour, 1.0f, 0);
    }
    // With depth test and depth writes off, the overlay covers the frame whatever depth was drawn
    // before. Point filtering keeps texels sharp. The earlier states are not saved, so drawing
    // that follows and needs depth or fog has to set them again.
    void SetOverlayStates() override {
        gpu::Device* device = Device();
        if (device == nullptr) return;
        device->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFPoint);
        device->SetSamplerState(0, gpu::kSampMinFilter, gpu::kTexFPoint);
        device->SetRenderState(gpu::kRsZWriteEnable, 0);
        device->SetRenderState(gpu::kRsZEnable, 0);
        device->SetRenderState(gpu::kRsFogEnable, 0);
        SetAlphaBlend();
    }
    // Blends by source alpha: a source value of 200 at alpha 128 over 100 gives about 150.
    void SetAlphaBlend() override {
        gpu::Device* device = Device();
        if (device == nullptr) return;
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
    // Dialogs are message boxes of their own window: nothing to switch.
    win::Hresult SetDialogBoxMode(bool) override { return Device() ? win::kSOk : win::kEFail; }
    bool RendersFullScreen() override {
        return Device() != nullptr && d3d_app->present_parameters.windowed == 0;
    }
    bool CanRenderWindowed() override { return d3d_app != nullptr && (d3d_app->mode_flags & 2); }
    // Only records the wanted mode in the global parameters; the device is not touched here.
    // Windowed reads this record back, while RendersFullScreen asks the application object's own
    // parameters.
    void SetPresentation(bool windowed, int width, int height) override {
        d3d_present_parameters.windowed = windowed ? 1 : 0;
        d3d_present_parameters.back_buffer_width = static_cast<std::uint32_t>(width);
        d3d_present_parameters.back_buffer_height = static_cast<std::uint32_t>(height);
    }
    bool Windowed() override { return d3d_present_parameters.windowed != 0; }
    // The two outputs are left untouched when the answer is false.
    bool ShaderVersions(std::uint32_t& vertex, std::uint32_t& pixel) override {
        if (Device() == nullptr) return false;
        vertex = d3d_app->caps.vertex_shader_version;
        pixel = d3d_app->caps.pixel_shader_version;
        return true;
    }
    bool SupportsColourCursor() override {
        return Device() != nullptr && (d3d_app->caps.cursor_caps & gpu::kCursorCapsColor) != 0;
    }
    void ShowCursor(bool show) override {
        if (Device()) Device()->ShowCursor(show ? 1 : 0);
    }
    void SetCursorPosition(int x, int y) override {
        if (Device()) Device()->SetCursorPosition(x, y, kCursorImmediateUpdate);
    }
    bool CaptureRenderTarget(const content_rect_t& rect, captured_picture_t& picture) override;
    int RefreshRate() override {
        gpu::DisplayMode mode;
        // The mode is read only after the query succeeded, since it holds nothing useful before
        // that; 0 stands for an unknown rate.
        return Device() && gpu::Succeeded(Device()->GetDisplayMode(0, &mode))
                   ? static_cast<int>(mode.refresh_rate)
                   : 0;
    }
    const char* DisplayFormatName() override {
        gpu::DisplayMode mode;
        if (!Device() || gpu::Failed(Device()->GetDisplayMode(0, &mode))) return "Unknown";
        return D3DFormatName(mode.format, nullptr);
    }
    const char* DepthFormatName() override {
        return D3DFormatName(d3d_present_parameters.auto_depth_stencil_format, nullptr);
    }
    bool DrawOverlayText(int height, int x, int y, const char* text,
                         std::uint32_t colour) override {
        return Device() != nullptr && DrawOverlayFontText(height, x, y, text, colour);
    }
};

// Copies the target into system memory, clips the rectangle to it and packs the rows without gaps.
// On failure the caller's picture is left as it was.
bool D3DFrameDevice::CaptureRenderTarget(const content_rect_t& rect, captured_picture_t& picture) {
    gpu::Device* device = Device();
    if (device == nullptr) return false;
    gpu::Surface* target = nullptr;
    if (gpu::Failed(device->GetRenderTarget(0, &target)) || target == nullptr) return false;
    const gpu::SurfaceDesc desc = target->desc();
    gpu::Surface* copy = nullptr;
    // GetRenderTargetData needs a system memory surface of the same size and format as the target.
    // The second call is skipped when creation fails, so it never receives a null copy.
    bool ok = gpu::Succeeded(device->CreateOffscreenPlainSurface(
                  desc.width, desc.height, desc.format, gpu::Pool::kSystemMem, &copy)) &&
              gpu::Succeeded(device->GetRenderTargetData(target, copy));
    // GetRenderTarget added a reference, given back here whether or not the copy worked. The
    // description was taken by value and stays usable.
    target->Release();
    // On a target 640 wide, a span from -10 to 100 becomes 0 to 100, while one from 700 to 800
    // becomes 700 to 640 and is refused below as empty.
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    const int right = std::min(static_cast<int>(desc.width), rect.right);
    const int bottom = std::min(static_cast<int>(desc.height), rect.bottom);
    gpu::LockedRect locked;
    // The lock comes last, so it is taken only when the copy will go ahead. Both accepted formats
    // use four bytes a pixel, which the offsets below rely on.
    ok = ok && right > left && bottom > top &&
         (desc.format == gpu::kFmtX8R8G8B8 || desc.format == gpu::kFmtA8R8G8B8) &&
         gpu::Succeeded(copy->LockRect(&locked, nullptr, 0));
    if (ok) {
        picture.width = right - left;
        picture.height = bottom - top;
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            // Rows are stepped by the pitch, which may be larger than the width times four. With
            // top 10, y 2, left 5 and a pitch of 2560 the offset is 12 * 2560 + 20 = 30740.
            const auto* row = static_cast<const std::uint8_t*>(locked.bits) +
                              static_cast<std::ptrdiff_t>(top + y) * locked.pitch + left * 4;
            std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * picture.width], row,
                        static_cast<std::size_t>(picture.width) * 4);
            // The top byte of this format has no defined content, so it is made opaque: 0x00336699
            // becomes 0xFF336699. The other format keeps its alpha.
            if (desc.format == gpu::kFmtX8R8G8B8) {
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] |= 0xFF000000u;
            }
        }
        copy->UnlockRect();
    }
    // The copy can exist even when a later step failed, so its release does not depend on ok.
    if (copy != nullptr) copy->Release();
    return ok;
}

}  // namespace

frame_device_i& d3d_frame_device() {
    static D3DFrameDevice device;
    return device;
}

}  // namespace app
