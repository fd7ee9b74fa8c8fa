// A recording device and a fixture that resets every shell state the frame
// and the screen services keep.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/disguise.h"
#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/loop_flags.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/settings_values.h"
#include "core/registry_values.h"
#include "core/toplevel_menu.h"
#include "platform/ui/dialog.h"
#include "platform/win/hresult.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "vlib/path_table.h"

class FakeFrameDevice : public app::frame_device_i {
public:
    win::Hresult TestCooperativeLevel() override { return cooperative; }
    win::Hresult BeginScene() override {
        calls.push_back("begin");
        return win::kSOk;
    }
    win::Hresult EndScene() override {
        calls.push_back("end");
        return win::kSOk;
    }
    win::Hresult Present() override {
        calls.push_back("present");
        return present_result;
    }
    win::Hresult Reset() override {
        calls.push_back("reset");
        return reset_result;
    }
    // The colour is written in decimal, so a test looking for opaque black, 0xFF000000, must ask
    // for "clear 4278190080".
    void Clear(std::uint32_t colour) override {
        calls.push_back("clear " + std::to_string(colour));
    }
    void SetOverlayStates() override {}
    void SetAlphaBlend() override {}
    win::Hresult SetDialogBoxMode(bool on) override {
        calls.push_back(on ? "dialog on" : "dialog off");
        return win::kSOk;
    }
    // The full-screen answer and Windowed() both come from the one flag SetPresentation writes, so
    // the two cannot disagree. The requested size is dropped.
    bool RendersFullScreen() override { return !windowed; }
    bool CanRenderWindowed() override { return true; }
    void SetPresentation(bool window_mode, int, int) override { windowed = window_mode; }
    bool Windowed() override { return windowed; }
    bool SupportsColourCursor() override { return colour_cursor; }
    bool ShaderVersions(std::uint32_t& vertex, std::uint32_t& pixel) override {
        vertex = vertex_shader;
        pixel = pixel_shader;
        return true;
    }
    void ShowCursor(bool show) override { cursor_shown = show; }
    void SetCursorPosition(int x, int y) override { cursor_at = {x, y}; }
    // Fills the picture row by row with right and bottom exclusive, giving each pixel a colour
    // that tells where it came from: the pixel at x 13, y 22 is 0xFF000D16. A y above 255 would
    // run into the x bits. Pixels are appended, so the picture must arrive empty.
    bool CaptureRenderTarget(const app::content_rect_t& rect,
                             app::captured_picture_t& picture) override {
        picture.width = rect.right - rect.left;
        picture.height = rect.bottom - rect.top;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                picture.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x << 8 | y));
            }
        }
        return true;
    }
    int RefreshRate() override { return 60; }
    const char* DisplayFormatName() override { return "X8R8G8B8"; }
    const char* DepthFormatName() override { return "D24S8"; }
    bool DrawOverlayText(int, int, int, const char* text, std::uint32_t) override {
        overlay_texts.push_back(text);
        return true;
    }

    // Compares whole entries: "clear" does not count "clear 0".
    int Count(const std::string& call) const {
        int count = 0;
        for (const std::string& entry : calls) count += entry == call ? 1 : 0;
        return count;
    }

    win::Hresult cooperative = win::kSOk;
    win::Hresult present_result = win::kSOk;
    win::Hresult reset_result = win::kSOk;
    bool windowed = true;
    bool colour_cursor = false;
    std::uint32_t vertex_shader = 0;
    std::uint32_t pixel_shader = 0;
    bool cursor_shown = false;
    // Starts off the screen, so a move to (0, 0) can be told from no move.
    std::pair<int, int> cursor_at{-1, -1};
    std::vector<std::string> calls;
    std::vector<std::string> overlay_texts;
};

// Resets before and after each test, so a test neither inherits state from an earlier one nor
// leaves its own behind.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // The state is process-wide, hence a static function. It covers only what is listed: key
    // state, the shell sound, cursor graphics and the debug output sink are put back by the
    // fixture or test that sets them.
    static void Reset() {
        app::reset_disguise_for_testing();
        app::reset_frame_function_for_testing();
        app::reset_frame_hooks_for_testing();
        app::reset_loop_flags_for_testing();
        app::reset_dialog_box_mode_for_testing();
        app::reset_mouse_cursor_for_testing();
        app::reset_screen_mode_for_testing();
        app::reset_screenshot_for_testing();
        reset_settings_values_for_testing();
        reset_path_tables_for_testing();
        vessik::reset_toplevel_menus_for_testing();
        win::reset_window_display_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_dialogs_for_testing();
        win::reset_windows_for_testing();
    }

    // Every message posted to window so far.
    static std::vector<win::Msg> Posted(win::Hwnd window) {
        // Reading removes the messages, so a second call returns only what was posted since. Tests
        // also call this and drop the result to start from an empty queue.
        std::vector<win::Msg> messages;
        win::Msg msg;
        while (win::PeekMessage(&msg, window, 0, 0, win::kPmRemove)) messages.push_back(msg);
        return messages;
    }
};
