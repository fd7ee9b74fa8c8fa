// The Direct3D application object: creation, reset, release and the small
// device helpers.
#include "graphics/device/d3d_application.h"

#include <cmath>
#include <vector>

#include "app/settings_values.h"
#include "core/environment_report_format.h"
#include "core/log.h"
#include "core/system_library.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_surface.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/file_data_cache.h"
#include "graphics/device/model_resources.h"
#include "graphics/text/d3d_font.h"
#include "platform/win/hresult.h"
#include "platform/win/last_error.h"

// Null until LoadDirect3D9Ex succeeds and again after Release. Its device stays null until
// SetDevice has created one, which is why the functions below test both.
D3DApplication* d3d_app = nullptr;
// Recursive because a thread that holds it may take it again, as D3DApplication::Release does.
std::recursive_mutex D3DLock;
// The z given to the corners of the quad that D3D_ColorFill draws.
float D3D_QuadDepth = 0.0f;
// The parameters ComposePresentParameters works on. The application object has its own copy, which
// changes only when SetDevice or Reset is given new ones.
gpu::PresentParameters d3d_present_parameters;

namespace {

// Callback and data together identify an entry when it is unregistered.
struct LostCallbackEntry {
    DeviceLostCallback callback;
    void* data;
};

std::vector<LostCallbackEntry>& LostCallbacks() {
    // Created on first use, so a callback can be registered before this file's own globals are set
    // up.
    static std::vector<LostCallbackEntry> list;
    return list;
}

// Reset calls this with phase 0 before it gives up resources and with phase 1 at the end, when
// `success` tells the outcome.
void CallLostCallbacks(int phase, int success) {
    // A copy, so that a callback may unregister itself.
    const std::vector<LostCallbackEntry> list = LostCallbacks();
    // Since the loop runs over the copy, an entry removed by an earlier callback of the same round
    // is still called once more.
    for (const LostCallbackEntry& e : list) e.callback(phase, success, e.data);
}

// The field order is fixed by the vertex format D3D_ColorFill sets: position with rhw, then the
// diffuse colour. The size serves as the stride.
struct ColourVertex {
    float x, y, z, rhw;
    gpu::Color colour;
};

const char* DeviceTypeText(std::uint32_t type) {
    switch (type) {
        case gpu::kDevTypeHal:
            return "HAL";
        case gpu::kDevTypeRef:
            return "REF";
        case gpu::kDevTypeNullRef:
            return "NULLREF";
        default:
            return "Unknown";
    }
}

}  // namespace

bool LoadDirect3D9Ex(bool) {
    // The previous application goes first, so a failure further down leaves no application at all
    // and not the old one.
    if (d3d_app) d3d_app->Release();
    d3d_app = nullptr;
    auto* app = new D3DApplication();
    std::string why;
    if (gpu::Failed(gpu::CreateDirect3D(&app->d3d, &why)) || !app->d3d) {
        if (!why.empty()) log_printf("%s", why.c_str());
        delete app;
        return false;
    }
    // The global is set only once the Direct3D object exists; other code never sees a half-made
    // application from here.
    d3d_app = app;
    return true;
}

// Completes d3d_present_parameters from the settings and the adapter's abilities. The window mode,
// the automatic depth flag and the multisample type are inputs and must be set beforehand; caps
// and mode_flags come from D3DApp::CheckDeviceCaps. The steps build on each other: the depth check
// needs the back buffer format, and the multisample check needs the swap effect and both formats.
void ComposePresentParameters() {
    if (!d3d_app || !d3d_app->d3d) return;
    gpu::PresentParameters& pp = d3d_present_parameters;
    gpu::Direct3D* d3d = d3d_app->d3d;
    // The type is still 0 when no device check has stored one; the hardware device is assumed
    // then.
    const std::uint32_t type = d3d_app->device_type ? d3d_app->device_type : gpu::kDevTypeHal;
    // The adapter setting counts in full screen only; a window uses adapter 0. SetDevice later
    // creates the device on the adapter stored here.
    d3d_app->adapter = pp.windowed ? 0 : std::uint32_t(settings_values().DisplayAdapter);
    pp.swap_effect = (d3d_app->caps.caps3 & gpu::kCaps3AlphaFullscreenFlipOrDiscard)
                         ? gpu::SwapEffect::kDiscard
                         : gpu::SwapEffect::kCopy;
    // Every system this runs on counts as a newer one: 32-bit colour unless
    // the adapter refuses full-screen X8R8G8B8.
    const bool full_colour = (d3d_app->mode_flags & 1) != 0;
    pp.back_buffer_format = full_colour ? gpu::kFmtX8R8G8B8 : gpu::kFmtR5G6B5;
    if (pp.windowed) {
        gpu::DisplayMode desktop;
        // A window takes over the desktop's format. If the query fails, the format chosen above
        // stays.
        if (gpu::Succeeded(d3d->GetAdapterDisplayMode(0, &desktop)))
            pp.back_buffer_format = desktop.format;
    }
    const std::uint32_t adapter = d3d_app->adapter;
    if (pp.enable_auto_depth_stencil) {
        // Tells whether a depth format can be used with the back buffer format chosen above.
        auto passes = [&](gpu::Format depth) {
            return gpu::Succeeded(d3d->CheckDepthStencilMatch(adapter, type, pp.back_buffer_format,
                                                              pp.back_buffer_format, depth));
        };
        // A setting of 0 states no wish. The first format that passes wins: with no wish and D24S8
        // refused, D24X4S4 is tried, and D15S1 is taken without a check when that is refused too.
        const auto wanted = gpu::Format(settings_values().DepthFormat);
        if (wanted != 0 && passes(wanted))
            pp.auto_depth_stencil_format = wanted;
        else if (passes(gpu::kFmtD24S8))
            pp.auto_depth_stencil_format = gpu::kFmtD24S8;
        else if (passes(gpu::kFmtD24X4S4))
            pp.auto_depth_stencil_format = gpu::kFmtD24X4S4;
        else
            pp.auto_depth_stencil_format = gpu::kFmtD15S1;
    }
    // Direct3D requires a refresh rate of 0 for a window.
    pp.fullscreen_refresh_rate = pp.windowed ? 0 : std::uint32_t(settings_values().RefreshRate);
    pp.presentation_interval =
        settings_values().Vsync ? gpu::kPresentIntervalDefault : gpu::kPresentIntervalImmediate;
    // Direct3D 9 allows multisampling only with the discard swap effect, so the copy effect
    // switches it off.
    if (pp.swap_effect != gpu::SwapEffect::kDiscard) {
        pp.multisample_type = 0;
    } else if (pp.multisample_type != 0) {
        // Colour and depth buffer must both support the sample type. If either does not,
        // multisampling is dropped altogether; no lower type is tried.
        const bool ok =
            gpu::Succeeded(d3d->CheckDeviceMultiSampleType(
                adapter, type, pp.back_buffer_format, pp.windowed, pp.multisample_type, nullptr)) &&
            gpu::Succeeded(
                d3d->CheckDeviceMultiSampleType(adapter, type, pp.auto_depth_stencil_format,
                                                pp.windowed, pp.multisample_type, nullptr));
        if (!ok) pp.multisample_type = 0;
    }
}

namespace D3DApp {

// Fetches the caps and finds out which modes work: bit 1 of mode_flags stands for full screen in
// X8R8G8B8, bit 2 for a window in the desktop's format. The result follows the window check, so a
// refused full-screen format alone is no failure. Bits are only added here, not cleared.
gpu::Hresult CheckDeviceCaps(std::uint32_t adapter, std::uint32_t device_type) {
    if (!d3d_app || !d3d_app->d3d) return gpu::kErrFail;
    gpu::Direct3D* d3d = d3d_app->d3d;
    gpu::DisplayMode desktop;
    gpu::Hresult hr = d3d->GetDeviceCaps(adapter, device_type, &d3d_app->caps);
    if (gpu::Succeeded(hr)) hr = d3d->GetAdapterDisplayMode(adapter, &desktop);
    if (gpu::Succeeded(hr)) {
        if (gpu::Succeeded(d3d->CheckDeviceType(adapter, device_type, gpu::kFmtX8R8G8B8,
                                                gpu::kFmtX8R8G8B8, 0)))
            d3d_app->mode_flags |= 1;
        hr = d3d->CheckDeviceType(adapter, device_type, desktop.format, desktop.format, 1);
        // Adapter and type are stored before the result is looked at, so they also change when the
        // window check fails.
        d3d_app->adapter = adapter;
        d3d_app->device_type = device_type;
        if (gpu::Succeeded(hr)) {
            d3d_app->mode_flags |= 2;
            return hr;
        }
    }
    LogDeviceResult("", hr);
    return hr;
}

// Replaces the device: the old one is released, the caps are checked, the new one is created, its
// details are logged and the viewport is set to the full back buffer. A step runs only if the one
// before it succeeded, and a failure ends at the log line at the bottom. The adapter is the one
// stored in the application.
gpu::Hresult SetDevice(const gpu::PresentParameters* params, std::uint32_t device_type,
                       gpu::WindowHandle focus_window) {
    if (!d3d_app || !d3d_app->d3d) return gpu::kErrFail;
    D3DApplication& app = *d3d_app;
    // Null keeps the parameters of the previous call.
    if (params) app.present_parameters = *params;
    if (app.device) {
        app.device->Release();
        // Cleared at once, so the other functions find no device if the creation below fails.
        app.device = nullptr;
    }
    gpu::Hresult hr = CheckDeviceCaps(app.adapter, device_type);
    const char* behavior_text = "Software vp";
    if (gpu::Succeeded(hr)) {
        std::uint32_t behavior = gpu::kCreateSoftwareVertexProcessing | gpu::kCreateMultithreaded |
                                 gpu::kCreateFpuPreserve;
        // Hardware vertex processing needs the transform capability and a shader version above
        // 1.1. The low two bytes are major and minor number, as the log lines below split them, so
        // 0xFFFE0101 reads as 1.1. Otherwise the software flags stay.
        if ((app.caps.dev_caps & gpu::kDevCapsHwTransformAndLight) &&
            app.caps.vertex_shader_version > 0xFFFE0101u) {
            behavior = gpu::kCreateHardwareVertexProcessing | gpu::kCreateMultithreaded |
                       gpu::kCreateFpuPreserve;
            behavior_text = "Hardware vp";
        }
        gpu::DisplayMode mode{app.present_parameters.back_buffer_width,
                              app.present_parameters.back_buffer_height,
                              app.present_parameters.fullscreen_refresh_rate,
                              app.present_parameters.back_buffer_format};
        // CreateDeviceEx takes a display mode for full screen only; a window must pass null.
        hr = app.d3d->CreateDeviceEx(
            app.adapter, device_type, focus_window, behavior, &app.present_parameters,
            app.present_parameters.windowed ? nullptr : &mode, &app.device);
    }
    if (gpu::Succeeded(hr)) hr = app.d3d->GetAdapterIdentifier(app.adapter, 0, &app.identifier);
    if (gpu::Succeeded(hr)) {
        const gpu::AdapterIdentifier& id = app.identifier;
        log_printf("Display Driver Name: %s", id.description);
        log_printf("Driver File Name: %s", id.driver);
        // The version packs four 16-bit parts, highest first: 0x00090012000D0001 is printed as
        // 9.18.13.0001.
        log_printf("Driver Version: %d.%02d.%02d.%04d", int(id.driver_version >> 48),
                   int((id.driver_version >> 32) & 0xFFFF), int((id.driver_version >> 16) & 0xFFFF),
                   int(id.driver_version & 0xFFFF));
        if (id.whql_level != 0) log_printf("WHQL Certified.");
        log_printf("Device Type: %s", DeviceTypeText(device_type));
        log_printf("Behavior: %s", behavior_text);
        // Major number in the second-lowest byte, minor in the lowest: a value ending in 0x0300 is
        // printed as 3.0.
        log_printf("Pixel Shader: %d.%d", int((app.caps.pixel_shader_version >> 8) & 0xFF),
                   int(app.caps.pixel_shader_version & 0xFF));
        log_printf("Vertex Shader: %d.%d", int((app.caps.vertex_shader_version >> 8) & 0xFF),
                   int(app.caps.vertex_shader_version & 0xFF));
        log_printf("Backend: Direct3D %d", 9);
        gpu::DisplayMode desktop;
        hr = app.d3d->GetAdapterDisplayMode(app.adapter, &desktop);
        if (gpu::Succeeded(hr)) {
            int bits = 0;
            D3DFormatName(desktop.format, &bits);
            if (desktop.refresh_rate)
                log_printf("Desktop: %dx%dx%d(%dHz)", int(desktop.width), int(desktop.height), bits,
                           int(desktop.refresh_rate));
            else
                log_printf("Desktop: %dx%dx%d", int(desktop.width), int(desktop.height), bits);
            const gpu::Viewport viewport{0,
                                         0,
                                         app.present_parameters.back_buffer_width,
                                         app.present_parameters.back_buffer_height,
                                         0.0f,
                                         1.0f};
            // Set through D3D_SetViewport and not on the device directly, so the application keeps
            // the copy that D3D_SetRenderTarget puts back.
            D3D_SetViewport(&viewport);
            D3D_ReportMode();
            return hr;
        }
    }
    LogDeviceResult("D3DApp::SetDevice", hr);
    return hr;
}

}  // namespace D3DApp

// Writes the mode and the buffers to the log. A query that fails costs its own line only. The size
// comes from the present parameters, while colour depth and refresh rate come from the device.
void D3D_ReportMode() {
    if (!d3d_app || !d3d_app->device) return;
    gpu::Device* device = d3d_app->device;
    const gpu::PresentParameters& pp = d3d_app->present_parameters;
    gpu::DisplayMode mode;
    if (gpu::Succeeded(device->GetDisplayMode(0, &mode))) {
        int bits = 0;
        D3DFormatName(mode.format, &bits);
        log_printf(pp.windowed ? "\r\nChanged windowed mode: %dx%dx%d:%dHz"
                               : "\r\nChanged fullscreen mode: %dx%dx%d:%dHz",
                   int(pp.back_buffer_width), int(pp.back_buffer_height), bits,
                   int(mode.refresh_rate));
    }
    gpu::Ref<gpu::Surface> target;
    if (gpu::Succeeded(device->GetRenderTarget(0, target.Put()))) {
        const gpu::SurfaceDesc& d = target->desc();
        log_printf("Back Buffer:  %dx%d(%s)", int(d.width), int(d.height),
                   D3DFormatName(d.format, nullptr));
    }
    if (pp.enable_auto_depth_stencil) {
        gpu::Ref<gpu::Surface> depth;
        if (gpu::Succeeded(device->GetDepthStencilSurface(depth.Put()))) {
            const gpu::SurfaceDesc& d = depth->desc();
            log_printf("Depth Buffer: %dx%d(%s)", int(d.width), int(d.height),
                       D3DFormatName(d.format, nullptr));
        }
    }
}

// Resets the device in a fixed order: announce, give up the default-pool resources, reset, bring
// them back, announce the outcome. The lock is held throughout, also while the callbacks run.
gpu::Hresult D3DApplication::Reset(const gpu::PresentParameters* params) {
    std::lock_guard lock(D3DLock);
    if (!device) return gpu::kErrFail;
    gpu::Hresult hr = device->TestCooperativeLevel();
    // A device that is still lost cannot be reset yet. Returning here, before anything is
    // released, leaves all resources as they are and calls no callback, so the caller can simply
    // try again later.
    if (hr == gpu::kErrDeviceLost) {
        LogDeviceResult("D3DApplication::Reset", hr);
        return hr;
    }
    // The callbacks run while the effects, surfaces and textures still exist, so they can let go
    // of their own uses first.
    CallLostCallbacks(0, 0);
    LoseAllEffects();
    ReleaseDefaultPoolSurfaces();
    ReleasePlaneSurfacesForReset();
    BackupAndReleaseDefaultPoolTextures();
    if (params) present_parameters = *params;
    gpu::DisplayMode mode{
        present_parameters.back_buffer_width, present_parameters.back_buffer_height,
        present_parameters.fullscreen_refresh_rate, present_parameters.back_buffer_format};
    // As on creation, the display mode is passed for full screen only.
    hr = device->ResetEx(&present_parameters, present_parameters.windowed ? nullptr : &mode);
    // Each restore step needs the one before it. After a failure the rest is skipped and the error
    // goes to the log and the caller.
    if (gpu::Succeeded(hr)) hr = ResetAllEffects();
    if (gpu::Succeeded(hr)) hr = RestoreDefaultPoolTextures();
    if (gpu::Succeeded(hr)) hr = RestoreAllPlaneSurfaces();
    if (gpu::Succeeded(hr)) hr = RestoreDefaultPoolSurfaces();
    int success = 0;
    if (gpu::Succeeded(hr)) {
        D3D_ReportMode();
        success = 1;
    } else {
        LogDeviceResult("D3DApplication::Reset", hr);
    }
    // Sent after a failure too, so every phase 0 is followed by a phase 1.
    CallLostCallbacks(1, success);
    return hr;
}

// Gives up what was made on the device first, then the device, then the Direct3D object it came
// from. The object deletes itself, so it must have been made with new, and the caller must not
// touch it afterwards. The lock is a global and outlives the object.
void D3DApplication::Release() {
    std::lock_guard lock(D3DLock);
    ReleaseAllFonts();
    ReleaseModelResources();
    ReleaseAllEffects();
    ReleaseAllSurfaces();
    ReleaseAllPlanes();
    ReleaseAllTextures();
    ClearFileDataCache();
    {
        // Taken a second time by the same thread, which only a recursive mutex allows.
        std::lock_guard codec_lock(D3DLock);
        ReleaseImageCodec();
    }
    if (device) device->Release();
    if (d3d) d3d->Release();
    // An application that is not the current one leaves the global alone.
    if (d3d_app == this) d3d_app = nullptr;
    delete this;
}

// Duplicates are not filtered: a pair registered twice is called twice and must be unregistered
// twice.
void RegisterDeviceLostCallback(DeviceLostCallback callback, void* data) {
    LostCallbacks().push_back({callback, data});
}

int UnregisterDeviceLostCallback(DeviceLostCallback callback, void* data) {
    auto& list = LostCallbacks();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->callback == callback && it->data == data) {
            // Erasing makes the iterator invalid, so the function returns at once. Only the first
            // matching entry goes.
            list.erase(it);
            return 1;
        }
    }
    return 0;
}

// Makes the top level of a texture the render target, or the back buffer when `texture` is null.
gpu::Hresult D3D_SetRenderTarget(D3DTexture* texture) {
    if (!d3d_app || !d3d_app->device) return gpu::kErrFail;
    gpu::Device* device = d3d_app->device;
    gpu::Ref<gpu::Surface> surface;
    gpu::Hresult hr = gpu::kErrFail;
    if (texture) {
        // Only a plain 2D texture has GetSurfaceLevel in this form; the type test makes the cast
        // below valid, and other kinds give kErrInvalidCall.
        if (texture->texture && texture->texture->GetType() == gpu::ResourceType::kTexture)
            hr = static_cast<gpu::Texture*>(texture->texture.Get())
                     ->GetSurfaceLevel(0, surface.Put());
        else
            hr = gpu::kErrInvalidCall;
    } else {
        hr = device->GetBackBuffer(0, 0, 0, surface.Put());
    }
    if (gpu::Succeeded(hr)) hr = device->SetRenderTarget(0, surface.Get());
    // Setting a target resets the viewport; ours is put back whatever happened.
    device->SetViewport(&d3d_app->viewport);
    if (gpu::Failed(hr)) LogDeviceResult("D3D_SetRenderTarget", hr);
    return hr;
}

// Keeps a copy of the world, view and projection matrices for D3D_UpdateCamera and other readers;
// other types go to the device only. The copy is stored before the device call, so it changes even
// if that call fails.
gpu::Hresult D3D_SetTransform(std::uint32_t type, const gpu::Matrix* matrix) {
    if (!d3d_app || !d3d_app->device || !matrix) return gpu::kErrFail;
    if (type == gpu::kTsWorld)
        d3d_app->world = *matrix;
    else if (type == gpu::kTsView)
        d3d_app->view = *matrix;
    else if (type == gpu::kTsProjection)
        d3d_app->projection = *matrix;
    return d3d_app->device->SetTransform(type, matrix);
}

gpu::Hresult D3D_SetViewport(const gpu::Viewport* viewport) {
    if (!d3d_app || !d3d_app->device || !viewport) return gpu::kErrFail;
    // The stored copy feeds the camera matrices and the restore in D3D_SetRenderTarget.
    d3d_app->viewport = *viewport;
    return d3d_app->device->SetViewport(viewport);
}

gpu::Hresult D3D_SetPerspective(float fov, float aspect, float near_z, float far_z) {
    if (!d3d_app || !d3d_app->device) return gpu::kErrFail;
    d3d_app->fov = fov;
    d3d_app->aspect = aspect;
    d3d_app->near_z = near_z;
    d3d_app->far_z = far_z;
    gpu::Matrix m = gpu::MatrixPerspectiveFovLH(fov, aspect, near_z, far_z);
    // m[2][3] is the factor that turns view depth into w. Dividing the whole matrix by it makes it
    // 1 without moving any projected point, as x, y, z and w shrink alike: a factor of 2 scales
    // everything by 0.5. A left-handed perspective matrix already has 1 there, so the loop is
    // normally skipped.
    const float w = m.m[2][3];
    if (w != 0.0f && w != 1.0f) {
        const float scale = 1.0f / w;
        for (auto& row : m.m)
            for (float& v : row) v *= scale;
    }
    d3d_app->projection = m;
    return d3d_app->device->SetTransform(gpu::kTsProjection, &m);
}

// Stores the view even without a device. The matrices derived from it change only at the next
// D3D_UpdateCamera.
void D3D_SetView(const gpu::Vector3& eye, const gpu::Vector3& at, const gpu::Vector3& up) {
    if (!d3d_app) return;
    d3d_app->eye = eye;
    d3d_app->at = at;
    d3d_app->up = up;
    d3d_app->view = gpu::MatrixLookAtLH(eye, at, up);
    if (d3d_app->device) d3d_app->device->SetTransform(gpu::kTsView, &d3d_app->view);
}

// Works out the values that depend on view, projection and viewport together. Call it after
// changing any of them; the setters do not.
void D3D_UpdateCamera() {
    if (!d3d_app) return;
    D3DApplication& a = *d3d_app;
    a.view_direction = gpu::Vec3Normalize(a.at - a.eye);
    const gpu::Matrix& p = a.projection;
    const float hw = float(a.viewport.width) * 0.5f, hh = float(a.viewport.height) * 0.5f;
    // The view depth at which w becomes 1 in a perspective projection. m[2][3] must not be 0, so
    // an orthographic matrix does not fit here.
    const float r = 1.0f / p.m[2][3];
    // Projects the point (1, 1, r) and scales its x to pixels. With a centred projection, a
    // viewport 800 wide and m[0][0] of 1.5, this is 400 * 1.5 / 1 = 600 pixels per unit.
    a.pixels_per_unit = hw * (p.m[0][0] + p.m[1][0] + r * p.m[2][0] + p.m[3][0]) /
                        (p.m[0][3] + p.m[1][3] + r * p.m[2][3] + p.m[3][3]);
    gpu::Matrix vp;
    // Maps the projected range -1 to 1 to pixels, with y turned over because it grows downwards on
    // screen. For 800 by 600 at the origin, x of -1 becomes -400 + 400 = 0, x of 1 becomes 800,
    // and y of 1 becomes -300 + 300 = 0.
    vp.m[0][0] = hw;
    vp.m[1][1] = -hh;
    vp.m[2][2] = a.viewport.max_z - a.viewport.min_z;
    vp.m[3][0] = float(a.viewport.x) + hw;
    vp.m[3][1] = float(a.viewport.y) + hh;
    vp.m[3][2] = a.viewport.min_z;
    vp.m[3][3] = 1.0f;
    a.viewport_matrix = vp;
    a.view_projection = gpu::MatrixMultiply(a.view, a.projection);
    // Points are row vectors, so the matrices apply from left to right: view, projection,
    // viewport. The product leads from world space to pixels.
    a.camera = gpu::MatrixMultiply(a.view_projection, vp);
    // The inverse leads from pixels back to the world. The flag must be tested before it is used,
    // as a singular camera matrix has no inverse.
    a.camera_inverse_valid = gpu::MatrixInverse(&a.inverse_camera, nullptr, a.camera);
}

// Draws a rectangle of one colour over the current target, or over an area the size of the back
// buffer when `rect` is null. It leaves its vertex format and the empty texture stage 0 set on the
// device.
gpu::Hresult D3D_ColorFill(const FloatRect* rect, gpu::Color colour) {
    if (!d3d_app || !d3d_app->device) return gpu::kErrFail;
    gpu::Device* device = d3d_app->device;
    FloatRect r;
    if (rect) {
        r = *rect;
    } else {
        gpu::Ref<gpu::Surface> back;
        gpu::Hresult hr = device->GetBackBuffer(0, 0, 0, back.Put());
        gpu::SurfaceDesc desc;
        if (gpu::Succeeded(hr)) hr = back->GetDesc(&desc);
        if (gpu::Failed(hr)) {
            LogDeviceResult("D3D_ColorFill", hr);
            return hr;
        }
        // Direct3D 9 puts pixel centres at whole coordinates, so the edges move by half a pixel: a
        // width of 800 runs from -0.5 to 799.5 and covers pixels 0 to 799.
        r = {-0.5f, -0.5f, float(desc.width) - 0.5f, float(desc.height) - 0.5f};
    }
    // Corners in strip order: the second triangle shares the right top and left bottom ones. An
    // rhw of 1 marks the positions as finished pixel coordinates that no matrix touches.
    const ColourVertex quad[4] = {{r.left, r.top, D3D_QuadDepth, 1.0f, colour},
                                  {r.right, r.top, D3D_QuadDepth, 1.0f, colour},
                                  {r.left, r.bottom, D3D_QuadDepth, 1.0f, colour},
                                  {r.right, r.bottom, D3D_QuadDepth, 1.0f, colour}};
    gpu::Hresult hr = device->SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
    if (gpu::Succeeded(hr)) {
        // Without a texture the vertex colour alone decides. A failure here is logged but does not
        // stop the draw.
        const gpu::Hresult tex = device->SetTexture(0, nullptr);
        if (gpu::Failed(tex)) LogDeviceResult("D3D_SetTexture", tex);
        hr = device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad,
                                     sizeof(ColourVertex));
    }
    if (gpu::Failed(hr)) LogDeviceResult("D3D_ColorFill", hr);
    return hr;
}

gpu::Hresult D3D_ColorFillRect(const gpu::Rect* rect, gpu::Color colour) {
    // Null is passed on, so that D3D_ColorFill takes the back buffer's size.
    if (!rect) return D3D_ColorFill(nullptr, colour);
    const FloatRect r{float(rect->left), float(rect->top), float(rect->right), float(rect->bottom)};
    return D3D_ColorFill(&r, colour);
}

void D3D_DispInfo() {
    // D3DLock is taken before model_layer_lock. The second is let go at once, so it only waits for
    // a current holder to finish.
    std::lock_guard lock(D3DLock);
    { std::lock_guard model(model_layer_lock); }
    if (d3d_app && d3d_app->device) {
        log_printf(
            "\r\n%-24s: %s", "AvailableTextureMem",
            format_byte_size_signed(std::int64_t(d3d_app->device->GetAvailableTextureMem())));
    }
    // The video memory kinds come from the display library's object; no
    // display library of this platform offers it, so the report is the load
    // or look-up failure.
    const win::Hmodule display_library = load_system_library("ddraw.dll");
    if (display_library == nullptr ||
        win::GetProcAddress(display_library, "DirectDrawCreateEx") == nullptr) {
        // The error is read before FreeLibrary, which could overwrite it.
        const win::Dword error = win::GetLastError();
        if (display_library != nullptr) win::FreeLibrary(display_library);
        LogDeviceResult("D3D_DispInfo", win::HresultFromWin32(error));
        return;
    }
    win::FreeLibrary(display_library);
}

// Looks the format up by linear search and returns a literal that the caller must not free. `bits`
// may be null. It counts the whole pixel, so D24S8 gives 32, and it is 0 for an unknown format as
// well as for table entries such as DXT1 that have no whole-pixel size listed.
const char* D3DFormatName(gpu::Format format, int* bits) {
    struct Entry {
        gpu::Format format;
        const char* name;
        int bits;
    };
    static constexpr Entry kNames[] = {
        {gpu::kFmtR3G3B2, "R3G3B2", 8},
        {gpu::kFmtA8, "A8", 8},
        {gpu::kFmtP8, "P8", 8},
        {gpu::kFmtL8, "L8", 8},
        {gpu::kFmtA4L4, "A4L4", 8},
        {gpu::kFmtR5G6B5, "R5G6B5", 16},
        {gpu::kFmtX1R5G5B5, "X1R5G5B5", 16},
        {gpu::kFmtA1R5G5B5, "A1R5G5B5", 16},
        {gpu::kFmtA4R4G4B4, "A4R4G4B4", 16},
        {gpu::kFmtA8R3G3B2, "A8R3G3B2", 16},
        {gpu::kFmtX4R4G4B4, "X4R4G4B4", 16},
        {gpu::kFmtA8P8, "A8P8", 16},
        {gpu::kFmtA8L8, "A8L8", 16},
        {gpu::kFmtV8U8, "V8U8", 16},
        {gpu::kFmtL6V5U5, "L6V5U5", 16},
        {gpu::kFmtD16Lockable, "D16_LOCKABLE", 16},
        {gpu::kFmtD15S1, "D15S1", 16},
        {gpu::kFmtD16, "D16", 16},
        {gpu::kFmtL16, "L16", 16},
        {gpu::kFmtR16F, "R16F", 16},
        {gpu::kFmtCxV8U8, "CxV8U8", 16},
        {gpu::kFmtIndex16, "INDEX16", 16},
        {gpu::kFmtR8G8B8, "R8G8B8", 24},
        {gpu::kFmtA8R8G8B8, "A8R8G8B8", 32},
        {gpu::kFmtX8R8G8B8, "X8R8G8B8", 32},
        {gpu::kFmtA2B10G10R10, "A2B10G10R10", 32},
        {gpu::kFmtA8B8G8R8, "A8B8G8R8", 32},
        {gpu::kFmtX8B8G8R8, "X8B8G8R8", 32},
        {gpu::kFmtG16R16, "G16R16", 32},
        {gpu::kFmtA2R10G10B10, "A2R10G10B10", 32},
        {gpu::kFmtX8L8V8U8, "X8L8V8U8", 32},
        {gpu::kFmtQ8W8V8U8, "Q8W8V8U8", 32},
        {gpu::kFmtV16U16, "V16U16", 32},
        {gpu::kFmtA2W10V10U10, "A2W10V10U10", 32},
        {gpu::kFmtD32, "D32", 32},
        {gpu::kFmtD24S8, "D24S8", 32},
        {gpu::kFmtD24X8, "D24X8", 32},
        {gpu::kFmtD24X4S4, "D24X4S4", 32},
        {gpu::kFmtD32FLockable, "D32F_LOCKABLE", 32},
        {gpu::kFmtD24FS8, "D24FS8", 32},
        {gpu::kFmtIndex32, "INDEX32", 32},
        {gpu::kFmtG16R16F, "G16R16F", 32},
        {gpu::kFmtR32F, "R32F", 32},
        {gpu::kFmtG8R8G8B8, "G8R8_G8B8", 32},
        {gpu::kFmtR8G8B8G8, "R8G8_B8G8", 32},
        {gpu::kFmtA16B16G16R16, "A16B16G16R16", 64},
        {gpu::kFmtQ16W16V16U16, "Q16W16V16U16", 64},
        {gpu::kFmtA16B16G16R16F, "A16B16G16R16F", 64},
        {gpu::kFmtG32R32F, "G32R32F", 64},
        {gpu::kFmtA32B32G32R32F, "A32B32G32R32F", 128},
        {gpu::kFmtVertexData, "VERTEXDATA", 0},
        {gpu::kFmtMulti2Argb8, "MULTI2_ARGB8", 0},
        {gpu::kFmtDxt1, "DXT1", 0},
        {gpu::kFmtDxt2, "DXT2", 0},
        {gpu::kFmtDxt3, "DXT3", 0},
        {gpu::kFmtDxt4, "DXT4", 0},
        {gpu::kFmtDxt5, "DXT5", 0},
        {gpu::kFmtYuy2, "YUY2", 0},
        {gpu::kFmtUyvy, "UYVY", 0},
    };
    for (const Entry& e : kNames) {
        if (e.format == format) {
            if (bits) *bits = e.bits;
            return e.name;
        }
    }
    if (bits) *bits = 0;
    return "Unknown";
}

// The callbacks, the quad depth and the present parameters are globals that outlive the
// application object, so they are set back separately after its release.
void reset_d3d_application_for_testing() {
    if (d3d_app) d3d_app->Release();
    d3d_app = nullptr;
    LostCallbacks().clear();
    D3D_QuadDepth = 0.0f;
    d3d_present_parameters = {};
}
