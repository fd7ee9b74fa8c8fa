// The field's trail: the screen copy and its zoomed redraw.
#include "field/screen_trail.h"

#include <algorithm>
#include <cmath>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"

namespace ombrel {

namespace {

constexpr std::uint8_t kNewCopy = 0x01;  // CFieldObj's field-flag bit 0
constexpr double kCopyPeriod = 1.0 / 60.0;

// One clock serves every trail, so each `Advance` that gets past its early returns moves it for
// all of them.
double g_trail_clock = 0.0;

bool CopyBackBuffer(D3DTexture& copy) {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    auto* texture = static_cast<gpu::Texture*>(copy.texture.Get());
    if (device == nullptr || texture == nullptr) return false;
    gpu::Ref<gpu::Surface> back, target;
    return gpu::Succeeded(device->GetBackBuffer(0, 0, 0, back.Put())) && back.Get() != nullptr &&
           gpu::Succeeded(texture->GetSurfaceLevel(0, target.Put())) &&
           gpu::Succeeded(
               device->StretchRect(back.Get(), nullptr, target.Get(), nullptr, gpu::kTexFLinear));
}

}  // namespace

double& TrailClock() {
    return g_trail_clock;
}

CScreenTrail::~CScreenTrail() {
    Release();
}

// Clearing the pointer makes a second call harmless. `Draw` then does nothing until `Advance` has
// made a new texture and filled it.
void CScreenTrail::Release() {
    if (copy_ != nullptr) copy_->Release();
    copy_ = nullptr;
}

void CScreenTrail::Advance(double step, float strength, std::uint8_t* field_flags) {
    // Written as a negated comparison so that a NaN strength is refused as well.
    if (!(strength > 0.0f) || d3d_app == nullptr) return;
    if (copy_ == nullptr) {
        const gpu::PresentParameters& screen = d3d_app->present_parameters;
        D3DTexture* made = nullptr;
        if (gpu::Failed(CreateEmptyTexture(&made, screen.back_buffer_width,
                                           screen.back_buffer_height, gpu::kUsageRenderTarget,
                                           gpu::kFmtUnknown, gpu::Pool::kDefault)) ||
            made == nullptr) {
            return;  // tried again next step
        }
        copy_ = made;
    }
    // The clock is counted in whole periods before and after the step. From 0.010 s a step of
    // 0.010 s goes from period 0 to 1 and copies; a step of 0.05 s crosses several periods but
    // still copies once.
    const double before = std::trunc(g_trail_clock / kCopyPeriod);
    g_trail_clock += step;
    const double after = std::trunc(g_trail_clock / kCopyPeriod);
    // A failed copy leaves the flag as it was, and the clock has already moved on, so the next
    // attempt waits for the next period.
    if (before != after && CopyBackBuffer(*copy_)) *field_flags |= kNewCopy;
}

void CScreenTrail::Draw(float strength, float zoom, const float* centre,
                        std::uint8_t* field_flags) {
    // The bit is cleared after drawing, so one copy is drawn at most once, and a frame without a
    // fresh copy gets no trail.
    if (copy_ == nullptr || !(strength > 0.0f) || (*field_flags & kNewCopy) == 0) return;
    const float w = static_cast<float>(copy_->texture_width);
    const float h = static_cast<float>(copy_->texture_height);
    const float grow = zoom - 1.0f;
    D3DTexture::FRect dest;
    // The extra size is shared out so that the centre point stays put. With width 640, zoom 1.1
    // and centre 0.5 the quad runs from -32 to 672, and its middle is still 320.
    dest.left = -w * grow * centre[0];
    dest.right = w + w * grow * (1.0f - centre[0]);
    dest.top = -h * grow * centre[1];
    dest.bottom = h + h * grow * (1.0f - centre[1]);
    // A strength above 1 stays opaque rather than wrapping the alpha byte.
    const auto alpha = static_cast<std::uint32_t>(std::min(strength, 1.0f) * 255.0f);
    copy_->DrawQuad(dest, nullptr, (alpha << 24) | 0xFFFFFFu, 0.0f);
    *field_flags &= static_cast<std::uint8_t>(~kNewCopy);
}

}  // namespace ombrel
