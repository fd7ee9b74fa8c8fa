// The process-wide Direct3D application object: the device and everything the
// program needs to know about it (present parameters, capabilities, adapter,
// camera and transforms), device creation, reset around device loss with
// every registered resource released and rebuilt, and release at shut-down.
// Also the device lock, the device-loss callbacks and small device helpers.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class D3DTexture;

class D3DApplication {
public:
    gpu::Direct3D* d3d = nullptr;
    gpu::Device* device = nullptr;
    std::uint32_t adapter = 0;
    gpu::PresentParameters present_parameters;
    std::uint32_t device_type = 0;
    // Bit 0: full-screen X8R8G8B8 is accepted; bit 1: a windowed device in
    // the desktop format is accepted.
    std::uint32_t mode_flags = 0;
    gpu::Caps caps;
    gpu::AdapterIdentifier identifier;
    float fov = 0, aspect = 0, near_z = 0, far_z = 0;
    gpu::Vector3 eye, at, up;
    gpu::Matrix world, view, projection;
    gpu::Viewport viewport;
    gpu::Vector3 view_direction;
    float pixels_per_unit = 0;
    gpu::Matrix viewport_matrix;
    gpu::Matrix view_projection;
    gpu::Matrix camera;
    bool camera_inverse_valid = false;
    gpu::Matrix inverse_camera;

    // Releases every resource, resets the device with the parameters (null:
    // the stored ones) and rebuilds the resources; calls the device-loss
    // callbacks around it. kErrDeviceLost while the device is still lost.
    gpu::Hresult Reset(const gpu::PresentParameters* params);
    // Releases everything and frees the object (the global pointer is
    // cleared).
    void Release();
};

// The one application object, or null.
extern D3DApplication* d3d_app;

// The lock guarding every device-layer registry (textures, planes, effects,
// surfaces, the file-data cache) and the reset and release sequences.
// Re-entrant.
extern std::recursive_mutex D3DLock;

// z of every screen-space quad the device layer builds; 0.0 at start.
extern float D3D_QuadDepth;

// The present parameters the shell composes and hands to SetDevice and Reset.
extern gpu::PresentParameters d3d_present_parameters;

// Creates the application object and its Direct3D object (the 9-on-12 choice
// has no counterpart here and is ignored). False when none can be made.
bool LoadDirect3D9Ex(bool use_9on12);

// Fills the adapter, swap effect, formats, refresh rate, interval and
// multisampling of d3d_present_parameters from the settings.
void ComposePresentParameters();

namespace D3DApp {
gpu::Hresult CheckDeviceCaps(std::uint32_t adapter, std::uint32_t device_type);
// `focus_window` is the windowing layer's window, or null.
gpu::Hresult SetDevice(const gpu::PresentParameters* params, std::uint32_t device_type,
                       gpu::WindowHandle focus_window = nullptr);
}  // namespace D3DApp

// Device-loss callbacks: (phase, success, data). Phase 0 before a reset with
// success 0; phase 1 after it with the reset's success.
using DeviceLostCallback = void (*)(int phase, int success, void* data);
void RegisterDeviceLostCallback(DeviceLostCallback callback, void* data);
// Removes the first entry with both equal: 1 when found, else 0.
int UnregisterDeviceLostCallback(DeviceLostCallback callback, void* data);

gpu::Hresult D3D_SetRenderTarget(D3DTexture* texture);
gpu::Hresult D3D_SetTransform(std::uint32_t type, const gpu::Matrix* matrix);
gpu::Hresult D3D_SetViewport(const gpu::Viewport* viewport);
gpu::Hresult D3D_SetPerspective(float fov, float aspect, float near_z, float far_z);
void D3D_SetView(const gpu::Vector3& eye, const gpu::Vector3& at, const gpu::Vector3& up);
void D3D_UpdateCamera();

struct FloatRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
gpu::Hresult D3D_ColorFill(const FloatRect* rect, gpu::Color colour);
gpu::Hresult D3D_ColorFillRect(const gpu::Rect* rect, gpu::Color colour);
void D3D_DispInfo();
void D3D_ReportMode();
// The format's name without its prefix ("Unknown" for others) and its bits
// per pixel (0 for block, video and unknown formats).
const char* D3DFormatName(gpu::Format format, int* bits);

// Test support: frees the object without the release sequence's logging
// expectations and empties the callbacks.
void reset_d3d_application_for_testing();
