// Records of standalone device surfaces (render targets, depth-stencil and
// plain surfaces) that the model layer makes; a device reset re-creates the
// default-pool ones from their records.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

class D3DSurface {
public:
    std::int32_t references = 1;
    std::string name;
    gpu::Ref<gpu::Surface> surface;
    gpu::Format format = gpu::kFmtUnknown;
    std::uint32_t creator_field1 = 0, creator_field2 = 0;
    gpu::Pool pool = gpu::Pool::kDefault;
    std::uint32_t multisample_type = 0, multisample_quality = 0;
    std::uint32_t width = 0, height = 0;
    std::int32_t lockable = -1;  // -1 unless a render target
    std::int32_t discard = -1;   // -1 unless a depth-stencil surface

    // One reference, no surface, registered.
    D3DSurface();
    D3DSurface(const D3DSurface&) = delete;
    D3DSurface& operator=(const D3DSurface&) = delete;

    void AddRef() { ++references; }
    void Release();
    // Makes the device surface from the record.
    gpu::Hresult CreateFromRecord();

private:
    ~D3DSurface();
};

// Makes a default-pool record and its surface: a render target when
// `lockable` is not -1, a depth-stencil surface when `discard` is not -1, else
// a plain surface. A failure is logged with "D3DSurface::CreateDepthStencilSurface".
gpu::Hresult CreateDeviceSurface(D3DSurface** out, const char* name, std::uint32_t width,
                                 std::uint32_t height, gpu::Format format,
                                 std::uint32_t multisample, std::uint32_t quality,
                                 std::int32_t lockable, std::int32_t discard);

void ReleaseDefaultPoolSurfaces();
gpu::Hresult RestoreDefaultPoolSurfaces();
void ReleaseAllSurfaces();
std::size_t surface_registry_size();
