// The object that enumerates the adapters and makes devices, shaped after the
// Direct3D 9 extended interface. Each display of the back end is an adapter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

namespace gpu {

class Backend;

class Direct3D : public Unknown {
public:
    std::uint32_t GetAdapterCount() const;
    Hresult GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                 AdapterIdentifier* identifier) const;
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, Format format) const;
    Hresult EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                             DisplayMode* out) const;
    Hresult GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode* mode) const;
    // The adapter's monitor rectangle on the desktop (what the system's
    // monitor query answers for the adapter's monitor).
    Hresult GetAdapterMonitorRect(std::uint32_t adapter, Rect* rect) const;
    Hresult GetDeviceCaps(std::uint32_t adapter, std::uint32_t type, Caps* caps) const;
    Hresult CheckDeviceType(std::uint32_t adapter, std::uint32_t type, Format display_format,
                            Format back_buffer_format, std::int32_t windowed) const;
    Hresult CheckDeviceFormat(std::uint32_t adapter, std::uint32_t type, Format adapter_format,
                              std::uint32_t usage, ResourceType resource_type, Format format) const;
    Hresult CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t type, Format adapter_format,
                                   Format render_target_format, Format depth_format) const;
    Hresult CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t type, Format format,
                                       std::int32_t windowed, std::uint32_t multisample,
                                       std::uint32_t* quality_levels) const;
    // `focus` is the windowing layer's window (may be null).
    Hresult CreateDeviceEx(std::uint32_t adapter, std::uint32_t type, WindowHandle focus,
                           std::uint32_t behavior, PresentParameters* params,
                           const DisplayMode* fullscreen_mode, Device** device);

    Backend& backend() const { return *backend_; }

    static Hresult Create(std::shared_ptr<Backend> backend, Direct3D** out);

private:
    explicit Direct3D(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
    Hresult CheckAdapter(std::uint32_t adapter, std::uint32_t type) const;
    // The display of an adapter below GetAdapterCount().
    DisplayOutput Output(std::uint32_t adapter) const;

    std::shared_ptr<Backend> backend_;
};

// Makes the back end for a new Direct3D object; null with a reason on failure.
using BackendFactory = std::function<std::shared_ptr<Backend>(std::string* why)>;

// Chooses the back end of the Direct3D objects made from now on; an empty
// factory restores the default, the OpenGL back end.
void SetBackendFactory(BackendFactory factory);

// A new Direct3D object on the chosen back end; kErrNotAvailable (and the
// reason in `why`, when given) when the back end cannot be made.
Hresult CreateDirect3D(Direct3D** out, std::string* why = nullptr);

}  // namespace gpu
