// Device-surface records.
#include "graphics/device/d3d_surface.h"

#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"

namespace {

std::vector<D3DSurface*>& Surfaces() {
    static std::vector<D3DSurface*> list;
    return list;
}

}  // namespace

D3DSurface::D3DSurface() {
    std::lock_guard lock(D3DLock);
    Surfaces().push_back(this);
}

D3DSurface::~D3DSurface() {
    std::lock_guard lock(D3DLock);
    surface.Reset();
    std::erase(Surfaces(), this);
}

void D3DSurface::Release() {
    if (--references <= 0) delete this;
}

gpu::Hresult D3DSurface::CreateFromRecord() {
    if (!d3d_app || !d3d_app->device) return gpu::kErrFail;
    gpu::Device* device = d3d_app->device;
    if (lockable != -1)
        return device->CreateRenderTarget(width, height, format, multisample_type,
                                          multisample_quality, lockable, surface.Put());
    if (discard == -1)
        return device->CreateOffscreenPlainSurface(width, height, format, gpu::Pool::kDefault,
                                                   surface.Put());
    return device->CreateDepthStencilSurface(width, height, format, multisample_type,
                                             multisample_quality, discard, surface.Put());
}

gpu::Hresult CreateDeviceSurface(D3DSurface** out, const char* name, std::uint32_t width,
                                 std::uint32_t height, gpu::Format format,
                                 std::uint32_t multisample, std::uint32_t quality,
                                 std::int32_t lockable, std::int32_t discard) {
    *out = nullptr;
    auto* record = new D3DSurface();
    if (name) record->name = name;
    record->format = format;
    record->pool = gpu::Pool::kDefault;
    record->multisample_type = multisample;
    record->multisample_quality = quality;
    record->width = width;
    record->height = height;
    record->lockable = lockable;
    record->discard = lockable != -1 ? -1 : discard;
    const gpu::Hresult hr = record->CreateFromRecord();
    if (gpu::Failed(hr)) {
        LogDeviceResultNamed("D3DSurface::CreateDepthStencilSurface", hr,
                             record->name.empty() ? nullptr : record->name.c_str(), "no name");
        record->Release();
        return hr;
    }
    *out = record;
    return hr;
}

void ReleaseDefaultPoolSurfaces() {
    std::lock_guard lock(D3DLock);
    for (D3DSurface* s : Surfaces())
        if (s->pool == gpu::Pool::kDefault) s->surface.Reset();
}

gpu::Hresult RestoreDefaultPoolSurfaces() {
    std::lock_guard lock(D3DLock);
    for (D3DSurface* s : Surfaces()) {
        if (s->pool != gpu::Pool::kDefault || s->surface) continue;
        if (gpu::Hresult hr = s->CreateFromRecord(); gpu::Failed(hr)) {
            LogDeviceResultNamed("D3DSurface::Restore", hr,
                                 s->name.empty() ? nullptr : s->name.c_str(), "no name");
            return hr;
        }
    }
    return gpu::kOk;
}

void ReleaseAllSurfaces() {
    std::lock_guard lock(D3DLock);
    while (!Surfaces().empty()) Surfaces().front()->Release();
}

std::size_t surface_registry_size() {
    std::lock_guard lock(D3DLock);
    return Surfaces().size();
}
