// What the frame and the screen services need of higher subsystems: the
// graphics device and the layers drawn outside the process list (sprites,
// planes, menus, balloons). The program's start-up wiring registers them;
// until then there is no device and every layer is empty.
#pragma once

#include <cstdint>
#include <vector>

#include "core/seam.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace app {

// Device results with the device's numbering.
inline constexpr win::Hresult kErrDeviceLost = static_cast<win::Hresult>(0x88760868);
inline constexpr win::Hresult kErrDeviceNotReset = static_cast<win::Hresult>(0x88760869);
inline constexpr win::Hresult kErrDriverInternalError = static_cast<win::Hresult>(0x88760827);

struct content_rect_t {
    std::int32_t left = 0, top = 0, right = 1280, bottom = 720;
};

// A picture read back from the render target: 32-bit 0xAARRGGBB pixels,
// rows top to bottom.
struct captured_picture_t {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class frame_device_i {
public:
    virtual ~frame_device_i() = default;
    virtual win::Hresult TestCooperativeLevel() = 0;
    virtual win::Hresult BeginScene() = 0;
    virtual win::Hresult EndScene() = 0;
    virtual win::Hresult Present() = 0;
    // Resets the device with its current presentation parameters.
    virtual win::Hresult Reset() = 0;
    // Clears target, depth and stencil to colour, 1.0 and 0.
    virtual void Clear(std::uint32_t colour) = 0;
    // Point filtering on sampler 0; depth writes, depth test and fog off;
    // alpha blending SRCALPHA / INVSRCALPHA.
    virtual void SetOverlayStates() = 0;
    // Alpha blending SRCALPHA / INVSRCALPHA only.
    virtual void SetAlphaBlend() = 0;
    virtual win::Hresult SetDialogBoxMode(bool on) = 0;
    // The presentation settings say full screen.
    virtual bool RendersFullScreen() = 0;
    // The device can render windowed in the desktop format.
    virtual bool CanRenderWindowed() = 0;
    // The Windowed field and the back-buffer size of the presentation settings.
    virtual void SetPresentation(bool windowed, int width, int height) = 0;
    virtual bool Windowed() = 0;
    virtual bool SupportsColourCursor() = 0;
    // The device's vertex and pixel shader versions; false without a device.
    virtual bool ShaderVersions(std::uint32_t& vertex, std::uint32_t& pixel) = 0;
    virtual void ShowCursor(bool show) = 0;
    // Moves the hardware cursor to (x, y) at once, not at the next present.
    virtual void SetCursorPosition(int x, int y) = 0;
    // Reads render target 0 inside rect; false when it cannot be read.
    virtual bool CaptureRenderTarget(const content_rect_t& rect, captured_picture_t& picture) = 0;
    // The display mode's refresh rate and format name, the depth format name.
    virtual int RefreshRate() = 0;
    virtual const char* DisplayFormatName() = 0;
    virtual const char* DepthFormatName() = 0;
    // Draws text at (x, y) in colour; false when the font cannot be made.
    virtual bool DrawOverlayText(int height, int x, int y, const char* text,
                                 std::uint32_t colour) = 0;
};

// The device, or null when there is none.
void set_frame_device(frame_device_i* device);
frame_device_i* frame_device();
const vessik::core::seam_base_t& frame_device_seam();

// A layer that lives outside the process list and that the frame advances
// before the scene and draws after the top process: sprite animations,
// planes, menus and balloons. Each belongs to a subsystem above the shell and
// registers itself at start-up.
class frame_layer_i {
public:
    virtual ~frame_layer_i() = default;
    // Advances the layer by dt seconds (0 while paused).
    virtual void advance(double dt) = 0;
    virtual void draw() = 0;
};

enum class frame_layer_kind {
    sprites,   // every sprite animation not managed by its owner
    planes,    // planes with an update callback; planes drawn after the scene
    menus,     // the older menus and the widget registry
    balloons,  // advancing clears each balloon's drawn flag
};
inline constexpr int kFrameLayerKinds = 4;

// Registers the layer of a kind (null empties the seam).
void set_frame_layer(frame_layer_kind kind, frame_layer_i* layer);
// The registered layer, else one that does nothing.
frame_layer_i& frame_layer(frame_layer_kind kind);
const vessik::core::seam_base_t& frame_layer_seam(frame_layer_kind kind);

// The main window (null before it exists).
void set_main_window(win::Hwnd window);
win::Hwnd main_window();

// The game picture inside the back buffer.
content_rect_t& content_rect();

// The 2D scale: min(back-buffer width / 1280, back-buffer height / 720), set
// at start-up with the game picture; 1.0 before.
double& screen_scale();

void reset_frame_hooks_for_testing();

}  // namespace app
