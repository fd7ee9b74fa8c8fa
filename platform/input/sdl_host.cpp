// The desktop of the window system.
#include <SDL.h>

#include "platform/input/host.h"
#include "platform/input/raw_input.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/sdl_keys.h"
#include "platform/win/window.h"
#include "platform/win/window_keys.h"

namespace input {
namespace {

// The window system keeps no keyboard repeat settings for programs: these
// give a repeat delay of 0.5 s and an interval of 0.04 s.
constexpr int kDefaultDelay = 1;
constexpr int kDefaultSpeed = 31;

Uint32 MouseButtonMask(int virtual_key) {
    switch (virtual_key) {
        case win::kVkLButton:
            return SDL_BUTTON_LMASK;
        case win::kVkRButton:
            return SDL_BUTTON_RMASK;
        case win::kVkMButton:
            return SDL_BUTTON_MMASK;
        case win::kVkXButton1:
            return SDL_BUTTON_X1MASK;
        case win::kVkXButton2:
            return SDL_BUTTON_X2MASK;
        default:
            return 0;
    }
}

// Whether a table key counts for `virtual_key` (its own code, or the shared
// code of a left or right modifier).
bool KeyCounts(const win::KeyRow& row, int virtual_key) {
    return row.virtual_key == virtual_key || win::MessageVirtualKey(row) == virtual_key;
}

// The off-screen and dummy video drivers never give a window the keyboard
// focus: there every window of the program counts as active.
bool Headless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr &&
           (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

class Desktop final : public Host {
public:
    bool IsActiveWindow(win::Hwnd window) override {
        if (window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
        SDL_Window* focus = SDL_GetKeyboardFocus();
        if (focus == nullptr) return Headless() && win::IsWindow(window) != 0;
        return win::EventWindow(SDL_GetWindowID(focus)) == window;
    }

    std::int16_t GetAsyncKeyState(int virtual_key) override {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
        constexpr auto kDown = static_cast<std::int16_t>(0x8000);
        if (const Uint32 mask = MouseButtonMask(virtual_key); mask != 0) {
            return (SDL_GetMouseState(nullptr, nullptr) & mask) != 0 ? kDown : 0;
        }
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        for (int scancode = 0; scancode < count; ++scancode) {
            if (keys[scancode] == 0) continue;
            const win::KeyRow* row = win::FindKeyBySdlScancode(scancode);
            if (row != nullptr && KeyCounts(*row, virtual_key)) return kDown;
        }
        return 0;
    }

    bool GetKeyboardDelay(int& delay) override {
        delay = kDefaultDelay;
        return true;
    }
    bool GetKeyboardSpeed(int& speed) override {
        speed = kDefaultSpeed;
        return true;
    }
    // The window system swaps no buttons for programs and reports no wheel hardware.
    bool MouseButtonsSwapped() override { return false; }
    bool MouseWheelPresent() override { return true; }

    bool GetCursorClientPos(win::Hwnd window, win::Point& point) override {
        if (window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
        const auto own = [&](SDL_Window* candidate) {
            return candidate != nullptr && win::EventWindow(SDL_GetWindowID(candidate)) == window;
        };
        int x = 0;
        int y = 0;
        if (own(SDL_GetMouseFocus())) {
            SDL_GetMouseState(&x, &y);  // relative to the window under the cursor
        } else if (SDL_Window* focus = SDL_GetKeyboardFocus(); own(focus)) {
            int left = 0;
            int top = 0;
            SDL_GetGlobalMouseState(&x, &y);
            SDL_GetWindowPosition(focus, &left, &top);
            x -= left;
            y -= top;
        } else {
            return false;  // the window system names no window of ours to measure from
        }
        point = win::Point{x, y};
        return true;
    }

    win::Dword RegisterRawInput(int usage, bool remove) override {
        return RegisterRawInputEvents(usage, remove);
    }
};

}  // namespace

Host& SdlHost() {
    static Desktop desktop;
    return desktop;
}

}  // namespace input
