// Adapter enumeration, capability checks and device creation.
#include "platform/gpu/direct3d.h"

#include <algorithm>
#include <mutex>

#include "platform/gpu/backend.h"
#include "platform/gpu/format.h"

namespace gpu {
namespace {

// The lock and the factory it guards are function-local statics, built on first use, so a call
// made from another unit's static initialiser still finds them ready.
std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

BackendFactory& Factory() {
    static BackendFactory factory;
    return factory;
}

bool Contains(const std::vector<Format>& list, Format format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

}  // namespace

// Takes effect for later CreateDirect3D calls only; objects already created keep the back end they
// hold. Passing an empty factory brings back the OpenGL default.
void SetBackendFactory(BackendFactory factory) {
    std::lock_guard lock(FactoryLock());
    Factory() = std::move(factory);
}

// On failure `*out` is null, provided `out` itself was not. `why` is optional and is written only
// when no back end could be made.
Hresult CreateDirect3D(Direct3D** out, std::string* why) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    // The factory is copied under the lock but called after its release. The mutex is not
    // recursive, so a factory that itself called SetBackendFactory would otherwise deadlock.
    BackendFactory factory;
    {
        std::lock_guard lock(FactoryLock());
        factory = Factory();
    }
    std::string reason;
    std::shared_ptr<Backend> backend = factory ? factory(&reason) : CreateOpenGlBackend(&reason);
    if (!backend) {
        if (why) *why = reason;
        return kErrNotAvailable;
    }
    return Direct3D::Create(std::move(backend), out);
}

// Shares ownership of the back end. When the arguments are refused, `*out` is left as it was.
Hresult Direct3D::Create(std::shared_ptr<Backend> backend, Direct3D** out) {
    if (!out || !backend) return kErrInvalidCall;
    *out = new Direct3D(std::move(backend));
    return kOk;
}

// Adapter 0 is the main output and the others follow in list order: with two other outputs the
// count is 3, and adapter 2 is `other_outputs[1]`.
std::uint32_t Direct3D::GetAdapterCount() const {
    return 1 + std::uint32_t(backend_->adapter().other_outputs.size());
}

// Does no range check, so callers must first compare `adapter` with GetAdapterCount(). The result
// is a copy, mode list included.
DisplayOutput Direct3D::Output(std::uint32_t adapter) const {
    const AdapterInfo& info = backend_->adapter();
    if (adapter == 0) return {info.desktop, info.modes, info.monitor};
    return info.other_outputs[adapter - 1];
}

// The ordinal is tested before the type, so a bad ordinal gives kErrInvalidCall even when the type
// is unsupported too.
Hresult Direct3D::CheckAdapter(std::uint32_t adapter, std::uint32_t type) const {
    if (adapter >= GetAdapterCount()) return kErrInvalidCall;
    if (type != kDevTypeHal) return kErrNotAvailable;
    return kOk;
}

// Every ordinal gets the same identifier, because all outputs belong to the back end's one
// adapter.
Hresult Direct3D::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                                       AdapterIdentifier* identifier) const {
    if (adapter >= GetAdapterCount() || !identifier) return kErrInvalidCall;
    *identifier = backend_->adapter().identifier;
    return kOk;
}

std::uint32_t Direct3D::GetAdapterModeCount(std::uint32_t adapter, Format format) const {
    if (adapter >= GetAdapterCount()) return 0;
    const DisplayOutput output = Output(adapter);
    return std::uint32_t(std::count_if(output.modes.begin(), output.modes.end(),
                                       [&](const DisplayMode& m) { return m.format == format; }));
}

Hresult Direct3D::EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                                   DisplayMode* out) const {
    if (!out || adapter >= GetAdapterCount()) return kErrInvalidCall;
    // `index` counts only modes of the wanted format. If the list holds formats A, B, A, then mode
    // 1 of format A is the third entry, and mode 2 runs off the end and fails.
    std::uint32_t index = 0;
    // Binding the loop to a data member keeps the temporary DisplayOutput alive until the loop
    // ends.
    for (const DisplayMode& m : Output(adapter).modes) {
        if (m.format != format) continue;
        if (index++ == mode) {
            *out = m;
            return kOk;
        }
    }
    return kErrInvalidCall;
}

Hresult Direct3D::GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode* mode) const {
    if (adapter >= GetAdapterCount() || !mode) return kErrInvalidCall;
    *mode = Output(adapter).desktop;
    return kOk;
}

Hresult Direct3D::GetAdapterMonitorRect(std::uint32_t adapter, Rect* rect) const {
    if (adapter >= GetAdapterCount() || !rect) return kErrInvalidCall;
    *rect = Output(adapter).monitor;
    return kOk;
}

Hresult Direct3D::GetDeviceCaps(std::uint32_t adapter, std::uint32_t type, Caps* caps) const {
    if (!caps) return kErrInvalidCall;
    if (Hresult hr = CheckAdapter(adapter, type); Failed(hr)) return hr;
    *caps = backend_->adapter().caps;
    // The back end has one set of caps for all outputs, so the copy is stamped with the type and
    // ordinal asked for.
    caps->device_type = type;
    caps->adapter_ordinal = adapter;
    return kOk;
}

Hresult Direct3D::CheckDeviceType(std::uint32_t adapter, std::uint32_t type, Format display_format,
                                  Format back_buffer_format, std::int32_t) const {
    if (Hresult hr = CheckAdapter(adapter, type); Failed(hr)) return hr;
    if (display_format != kFmtX8R8G8B8 && display_format != kFmtR5G6B5) return kErrNotAvailable;
    // The back buffer may be unknown, equal to the display format, or add alpha to X8R8G8B8.
    // A8R8G8B8 over an R5G6B5 display is therefore refused.
    if (back_buffer_format != kFmtUnknown && back_buffer_format != display_format &&
        !(display_format == kFmtX8R8G8B8 && back_buffer_format == kFmtA8R8G8B8)) {
        return kErrNotAvailable;
    }
    return kOk;
}

Hresult Direct3D::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t type, Format,
                                    std::uint32_t usage, ResourceType resource_type,
                                    Format format) const {
    if (Hresult hr = CheckAdapter(adapter, type); Failed(hr)) return hr;
    const AdapterInfo& info = backend_->adapter();
    // Depth usage is tested first, so if both usage flags are set, the depth list alone decides.
    if (usage & kUsageDepthStencil) {
        return Contains(info.depth_formats, format) ? kOk : kErrNotAvailable;
    }
    if (usage & kUsageRenderTarget) {
        return Contains(info.render_target_formats, format) ? kOk : kErrNotAvailable;
    }
    // A plain surface may have a depth format without the depth usage flag; other resource types
    // fall through to the texture list.
    if (resource_type == ResourceType::kSurface && Contains(info.depth_formats, format)) return kOk;
    return Contains(info.texture_formats, format) ? kOk : kErrNotAvailable;
}

Hresult Direct3D::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t type, Format,
                                         Format render_target_format, Format depth_format) const {
    if (Hresult hr = CheckAdapter(adapter, type); Failed(hr)) return hr;
    const AdapterInfo& info = backend_->adapter();
    // The two formats are looked up independently, so each listed depth format matches each listed
    // target format.
    if (!Contains(info.depth_formats, depth_format)) return kErrNotAvailable;
    if (!Contains(info.render_target_formats, render_target_format)) return kErrNotAvailable;
    return kOk;
}

Hresult Direct3D::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t type,
                                             Format format, std::int32_t, std::uint32_t multisample,
                                             std::uint32_t* quality_levels) const {
    if (Hresult hr = CheckAdapter(adapter, type); Failed(hr)) return hr;
    const AdapterInfo& info = backend_->adapter();
    const bool known =
        Contains(info.render_target_formats, format) || Contains(info.depth_formats, format);
    // Zero means no multisampling and passes even if the back end's list omits it.
    const bool offered =
        multisample == 0 || std::find(info.multisample_types.begin(), info.multisample_types.end(),
                                      multisample) != info.multisample_types.end();
    if (!known || !offered) return kErrNotAvailable;
    if (quality_levels) *quality_levels = 1;
    return kOk;
}

Hresult Direct3D::CreateDeviceEx(std::uint32_t adapter, std::uint32_t type, WindowHandle focus,
                                 std::uint32_t behavior, PresentParameters* params,
                                 const DisplayMode* fullscreen_mode, Device** device) {
    if (!device || !params) return kErrInvalidCall;
    *device = nullptr;
    if (Hresult hr = CheckAdapter(adapter, type); Failed(hr)) return hr;
    if (!params->windowed && !fullscreen_mode) return kErrInvalidCall;
    // Changes go to a copy, so the caller's parameters stay as they were if creation fails.
    PresentParameters p = *params;
    if (!p.device_window) p.device_window = focus;
    Hresult hr = Device::Create(backend_, behavior, p, device);
    // On success the caller sees the parameters the device actually holds.
    if (Succeeded(hr)) *params = (*device)->present_parameters();
    return hr;
}

}  // namespace gpu
