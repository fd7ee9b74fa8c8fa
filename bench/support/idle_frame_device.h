// A frame device that does nothing, for benchmarks that run the frame or ask
// the shell about the device: it reports the shader versions it is given
// (none unless set).
#pragma once

#include <cstdint>

#include "app/frame_hooks.h"

class IdleFrameDevice : public app::frame_device_i {
public:
    win::Hresult TestCooperativeLevel() override { return 0; }
    win::Hresult BeginScene() override { return 0; }
    win::Hresult EndScene() override { return 0; }
    win::Hresult Present() override { return 0; }
    win::Hresult Reset() override { return 0; }
    void Clear(std::uint32_t) override {}
    void SetOverlayStates() override {}
    void SetAlphaBlend() override {}
    win::Hresult SetDialogBoxMode(bool) override { return 0; }
    bool RendersFullScreen() override { return false; }
    bool CanRenderWindowed() override { return true; }
    void SetPresentation(bool, int, int) override {}
    bool Windowed() override { return true; }
    bool SupportsColourCursor() override { return false; }
    bool ShaderVersions(std::uint32_t& vertex, std::uint32_t& pixel) override {
        vertex = vertex_shader;
        pixel = pixel_shader;
        return vertex_shader != 0;
    }
    void ShowCursor(bool) override {}
    void SetCursorPosition(int, int) override {}
    bool CaptureRenderTarget(const app::content_rect_t&, app::captured_picture_t&) override {
        return false;
    }
    int RefreshRate() override { return 60; }
    const char* DisplayFormatName() override { return ""; }
    const char* DepthFormatName() override { return ""; }
    bool DrawOverlayText(int, int, int, const char*, std::uint32_t) override { return false; }

    std::uint32_t vertex_shader = 0;  // 0: no device versions to report
    std::uint32_t pixel_shader = 0;
};
