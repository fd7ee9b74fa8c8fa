// Raw reports from the window system's events, kept in a ring.
#include "platform/input/raw_input.h"

#include <SDL.h>

#include <array>
#include <mutex>

#include "platform/input/host.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/sdl_keys.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace input {
namespace {

// Code of a raw-input registration without the window system's events.
constexpr win::Dword kErrorNotReady = 21;

// The handle is kept beside its report so that a look-up can tell whether the slot has since been
// reused. Handles are given out from 1, so 0 marks an empty slot.
struct Slot {
    win::LParam handle = 0;
    RawInput report;
};

// Guards all the state below. It is not recursive, so code that holds it must not call
// StoreRawInput, GetRawInputData or RegisterRawInputEvents.
std::mutex g_lock;
std::array<Slot, 256> g_ring;
win::LParam g_next_handle = 1;
bool g_keyboard = false;
bool g_mouse = false;
// Whether Watch is meant to be installed, which is the case while at least one of the two classes
// is on.
bool g_watching = false;

void PostTo(win::Hwnd window, const RawInput& report) {
    // The message carries only the handle, and its receiver fetches the report with
    // GetRawInputData. Without a window nothing is stored, so no slot is used up.
    if (window != nullptr) win::PostMessage(window, kWmInput, 0, StoreRawInput(report));
}

void Post(std::uint32_t sdl_window_id, const RawInput& report) {
    PostTo(win::EventWindow(sdl_window_id), report);
}

RawInput MouseReport() {
    RawInput report;
    report.type = kRimTypeMouse;
    report.size = kRawMouseSize;
    return report;
}

// The result indexes both the button-down and the button-up table; -1 makes the caller drop the
// event.
int ButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

int Watch(void*, SDL_Event* event) {
    bool keyboard;
    bool mouse;
    {
        // The flags are copied and the lock is released before any report is posted, because
        // storing the report takes the same lock and would otherwise deadlock.
        std::lock_guard guard(g_lock);
        keyboard = g_keyboard;
        mouse = g_mouse;
    }
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (!keyboard) break;
            const win::KeyRow* row = win::FindKeyBySdlScancode(event->key.keysym.scancode);
            if (row == nullptr) break;
            const int virtual_key = win::MessageVirtualKey(*row);
            // Alt+Enter is the main window's accelerator (the screen mode's
            // switch): its Enter is no key press of the game's.
            if (event->type == SDL_KEYDOWN && (event->key.keysym.mod & KMOD_ALT) != 0 &&
                virtual_key == win::kVkReturn)
                break;
            RawInput report;
            report.type = kRimTypeKeyboard;
            report.size = kRawKeyboardSize;
            report.keyboard.make_code = static_cast<std::uint16_t>(row->scan_code);
            // A plain press has flags 0. Releasing a key with the E0 prefix sets both bits.
            report.keyboard.flags = static_cast<std::uint16_t>(
                (event->type == SDL_KEYUP ? kRiKeyBreak : 0) | (row->extended ? kRiKeyE0 : 0));
            report.keyboard.virtual_key = static_cast<std::uint16_t>(virtual_key);
            PostTo(win::KeyboardEventWindow(event->key.windowID), report);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (!mouse) break;
            RawInput report = MouseReport();
            report.mouse.last_x = event->motion.xrel;
            report.mouse.last_y = event->motion.yrel;
            Post(event->motion.windowID, report);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = ButtonIndex(event->button.button);
            if (!mouse || index < 0) break;
            RawInput report = MouseReport();
            report.mouse.button_flags = event->type == SDL_MOUSEBUTTONDOWN
                                            ? kRiMouseButtonDown[index]
                                            : kRiMouseButtonUp[index];
            Post(event->button.windowID, report);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // A purely horizontal turn has y 0 and gives no report.
            if (!mouse || event->wheel.y == 0) break;
            // A flipped wheel reports its values with the opposite sign, so y -1 becomes one
            // positive step again.
            const int sign = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            RawInput report = MouseReport();
            report.mouse.button_flags = kRiMouseWheel;
            report.mouse.button_data =
                static_cast<std::int16_t>(sign * event->wheel.y * win::kWheelDelta);
            Post(event->wheel.windowID, report);
            break;
        }
        default:
            break;
    }
    // SDL ignores the result of an event watch, so the event goes on to the queue either way.
    return 1;
}

}  // namespace

win::LParam StoreRawInput(const RawInput& report) {
    std::lock_guard guard(g_lock);
    const win::LParam handle = g_next_handle++;
    // A new report overwrites the one 256 handles older: handles 1 and 257 share slot 1.
    g_ring[static_cast<std::size_t>(handle) % g_ring.size()] = Slot{handle, report};
    return handle;
}

bool GetRawInputData(win::LParam handle, RawInput& report) {
    std::lock_guard guard(g_lock);
    // Without this test handle 0 would match an empty slot and return a blank report.
    if (handle <= 0) return false;
    const Slot& slot = g_ring[static_cast<std::size_t>(handle) % g_ring.size()];
    // Handle 5 is refused once 261 has been stored, as both fall on slot 5 and the slot now holds
    // 261.
    if (slot.handle != handle) return false;
    report = slot.report;
    return true;
}

win::Dword RegisterRawInputEvents(int usage, bool remove) {
    if (usage != kUsageKeyboard && usage != kUsageMouse) return kErrorNotReady;
    // Only switching on needs the event system; switching off also works before SDL is started.
    if (!remove && SDL_WasInit(SDL_INIT_EVENTS) == 0) return kErrorNotReady;
    bool add = false;
    bool drop = false;
    {
        std::lock_guard guard(g_lock);
        (usage == kUsageKeyboard ? g_keyboard : g_mouse) = !remove;
        // One watch serves both classes. With the keyboard on, adding the mouse installs nothing
        // more, and the watch goes only when the second of them is switched off. At most one of
        // `add` and `drop` is true, so `add` is also the new value of `g_watching`.
        add = (g_keyboard || g_mouse) && !g_watching;
        drop = !g_keyboard && !g_mouse && g_watching;
        if (add || drop) g_watching = add;
    }
    // Outside the lock: the watch runs under the window system's own lock.
    if (add) SDL_AddEventWatch(Watch, nullptr);
    // SDL finds the watch by its function and user pointer, so both must be the same as when it
    // was added.
    if (drop) SDL_DelEventWatch(Watch, nullptr);
    return 0;
}

void reset_raw_input_for_testing() {
    // Both classes are switched off before the lock is taken, since each call locks it itself.
    // With the watch gone, the ring is emptied and handles start over at 1.
    RegisterRawInputEvents(kUsageKeyboard, true);
    RegisterRawInputEvents(kUsageMouse, true);
    std::lock_guard guard(g_lock);
    g_ring = {};
    g_next_handle = 1;
}

}  // namespace input
