// What the input layer asks of the desktop: which window is active, the
// asynchronous key state, the keyboard repeat and mouse settings, the cursor
// and the registration of raw input. One real implementation over the window
// system (SdlHost) and a scripted one for tests (ScriptedHost).
#pragma once

#include <array>
#include <cstdint>

#include "platform/win/message_queue.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace input {

// Raw-input device classes (usage page 1).
inline constexpr int kUsageMouse = 2;
inline constexpr int kUsageKeyboard = 6;

class Host {
public:
    virtual ~Host() = default;
    // Whether `window` is the active window (its window holds the keyboard focus).
    virtual bool IsActiveWindow(win::Hwnd window) = 0;
    // Bit 15 set while the key (virtual key 1-255, mouse buttons 1, 2, 4, 5, 6) is down.
    virtual std::int16_t GetAsyncKeyState(int virtual_key) = 0;
    // The keyboard repeat delay setting (0-3, quarter seconds minus one); false
    // when unavailable.
    virtual bool GetKeyboardDelay(int& delay) = 0;
    // The keyboard repeat speed setting (0-31); false when unavailable.
    virtual bool GetKeyboardSpeed(int& speed) = 0;
    virtual bool MouseButtonsSwapped() = 0;
    virtual bool MouseWheelPresent() = 0;
    // The cursor in the window's client coordinates; false without a cursor.
    virtual bool GetCursorClientPos(win::Hwnd window, win::Point& point) = 0;
    // Starts (or, with `remove`, stops) raw input of a device class; returns 0
    // or the system error code.
    virtual win::Dword RegisterRawInput(int usage, bool remove) = 0;
};

// The desktop of the window system.
Host& SdlHost();

// A desktop whose answers are fields: for tests and runs without a display.
class ScriptedHost final : public Host {
public:
    bool IsActiveWindow(win::Hwnd window) override { return active && window != nullptr; }
    std::int16_t GetAsyncKeyState(int virtual_key) override {
        return virtual_key >= 0 && virtual_key < 256 && async_keys[virtual_key]
                   ? static_cast<std::int16_t>(0x8000)
                   : 0;
    }
    bool GetKeyboardDelay(int& value) override {
        value = delay;
        return has_repeat_settings;
    }
    bool GetKeyboardSpeed(int& value) override {
        value = speed;
        return has_repeat_settings;
    }
    bool MouseButtonsSwapped() override { return swapped; }
    bool MouseWheelPresent() override { return wheel; }
    bool GetCursorClientPos(win::Hwnd, win::Point& point) override {
        point = cursor;
        return has_cursor;
    }
    win::Dword RegisterRawInput(int, bool) override { return raw_input_error; }

    bool active = true;
    std::array<bool, 256> async_keys{};
    bool has_repeat_settings = true;
    int delay = 1;
    int speed = 31;
    bool swapped = false;
    bool wheel = true;
    bool has_cursor = true;
    win::Point cursor{};
    win::Dword raw_input_error = 0;
};

}  // namespace input
