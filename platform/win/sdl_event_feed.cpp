// The SDL event source of the message queue.
#include "platform/win/sdl_event_feed.h"
#include "platform/win/text_input.h"

#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/debug_output.h"
#include "platform/win/input_method.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_keys.h"
#include "platform/win/termination_signals.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

// Whether the program's own windows besides its main window are open, and
// whether the last loss of focus went to them.
bool (*g_own_windows_open)() = nullptr;
// Written when focus is lost and used up by the next gain: if the program stayed active in
// between, that gain must not announce activation again.
bool g_focus_kept = false;

// Guards g_windows only. It is not recursive, so code holding it must not call WindowOf.
std::mutex g_windows_lock;
std::unordered_map<std::uint32_t, Hwnd> g_windows;

// Null for an id that was never bound or has been unbound. Events can still be queued for such a
// window, so callers check the result.
Hwnd WindowOf(std::uint32_t sdl_window_id) {
    std::lock_guard guard(g_windows_lock);
    const auto found = g_windows.find(sdl_window_id);
    return found == g_windows.end() ? nullptr : found->second;
}

// Reads SDL's last error, so it must run before another SDL call replaces that text. Going through
// unsigned char keeps a byte such as 0xE9 at 233 instead of letting a signed char turn it
// negative.
void Report(std::string_view call) {
    std::wstring text(call.begin(), call.end());
    text += L": ";
    for (const char* error = SDL_GetError(); *error != '\0'; ++error) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(*error));
    }
    text += L"\r\n";
    OutputDebugText(text);
}

// Feeds the message queue from SDL. Poll and Wait take events off SDL's queue and pass each to
// Translate, which finds the bound program window and posts the matching window messages. The
// button state and last pointer position persist between events, because SDL events of one kind
// lack what messages of another kind must carry.
class SdlEventSource final : public EventSource {
public:
    explicit SdlEventSource(Uint32 wake_type) : wake_type_(wake_type) {}

    void Poll() override {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) Translate(event);
    }

    bool Wait(std::optional<std::chrono::milliseconds> timeout) override {
        SDL_Event event;
        // SDL keeps an old error until it is cleared, and below an error text is what tells a
        // failure from a plain timeout.
        SDL_ClearError();
        int got;
        if (timeout) {
            // SDL takes the timeout as an int. A longer wait is cut to 2147483647 ms, about 24.8
            // days, instead of wrapping to a negative number.
            const auto ms = std::min<std::chrono::milliseconds::rep>(timeout->count(), 0x7FFFFFFF);
            got = SDL_WaitEventTimeout(&event, static_cast<int>(ms));
            // A timeout also gives 0, but sets no error.
            if (got == 0 && SDL_GetError()[0] != '\0') {
                Report("SDL_WaitEventTimeout");
                return false;
            }
        } else {
            got = SDL_WaitEvent(&event);
            if (got == 0) {
                Report("SDL_WaitEvent");
                return false;
            }
        }
        // The wait has already removed this event from SDL's queue, so it must be translated here;
        // Poll then handles whatever else has arrived.
        if (got == 1) Translate(event);
        Poll();
        return true;
    }

    // The pushed event has no content. Its arrival is enough to end a blocking SDL wait, and SDL
    // lets other threads push events.
    void Wake() override {
        SDL_Event event{};
        event.type = wake_type_;
        SDL_PushEvent(&event);
    }

    bool CloseWaiting() override {
        // SDL_HasEvent and SDL_PeepEvents look only at what is already queued, so new events are
        // gathered first.
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_QUIT) == SDL_TRUE) return true;
        SDL_Event events[64];
        // Peeking leaves the events queued, so a close request found here is still translated by a
        // later Poll. Up to 64 window events are examined.
        const int count = SDL_PeepEvents(events, static_cast<int>(std::size(events)), SDL_PEEKEVENT,
                                         SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        for (int i = 0; i < count; ++i) {
            if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
        }
        return false;
    }

private:
    // Modifier and button bits of mouse messages.
    WParam MouseKeys() const {
        const SDL_Keymod mods = SDL_GetModState();
        // Buttons come from the events translated so far, which keeps them in step with the
        // message being built; the modifiers are SDL's current state.
        WParam keys = buttons_;
        if ((mods & KMOD_SHIFT) != 0) keys |= kMkShift;
        if ((mods & KMOD_CTRL) != 0) keys |= kMkControl;
        return keys;
    }

    static Point ScreenPoint(std::uint32_t sdl_window_id, int x, int y) {
        // A window held inside a host's frame is where its program window's
        // rectangle says; its own position is within the frame.
        if (WindowDisplayHosted(sdl_window_id)) {
            Point point{x, y};
            ClientToScreen(WindowOf(sdl_window_id), &point);
            return point;
        }
        int left = 0;
        int top = 0;
        // For a window at (100, 50), the client point (10, 20) becomes (110, 70). If SDL no longer
        // knows the id, the offset stays 0.
        if (SDL_Window* window = SDL_GetWindowFromID(sdl_window_id)) {
            SDL_GetWindowPosition(window, &left, &top);
        }
        return Point{left + x, top + y};
    }

    void Key(const SDL_KeyboardEvent& key, bool down) {
        const Hwnd window = KeyboardEventWindow(key.windowID);
        // Events made by the program may carry only the key symbol.
        const bool has_scancode = key.keysym.scancode != SDL_SCANCODE_UNKNOWN;
        // The scan code identifies the physical key. Without one, SDL derives it from the symbol
        // using the current keyboard layout.
        const KeyRow* row = FindKeyBySdlScancode(
            has_scancode ? key.keysym.scancode : SDL_GetScancodeFromKey(key.keysym.sym));
        if (window == nullptr || row == nullptr) return;
        const int virtual_key = MessageVirtualKey(*row);
        // Ctrl with Alt does not count as a system key below, because that pair, also produced by
        // AltGr, is used to type characters.
        const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
        const bool control = (key.keysym.mod & KMOD_CTRL) != 0;
        // Alt combinations and F10 are system keys, as is Alt itself.
        const bool system =
            (alt && !control) || virtual_key == kVkF1 + 9 || (virtual_key == kVkMenu && !control);
        // Bits 16-23 carry the scan code of the event's own scan code.
        Dword bits = 1;
        // The low 16 bits hold the repeat count of 1, so scan code 0x1E gives 0x1E0001. An event
        // that carried only a symbol leaves these bits zero.
        if (has_scancode) bits |= static_cast<Dword>(row->scan_code) << 16;
        if (row->extended) bits |= kKeyExtendedBit;
        if (alt) bits |= kKeyAltDownBit;
        // A released key was by definition down before, so both bits go together. A press sets the
        // was-down bit only when it is an automatic repeat.
        if (!down) bits |= kKeyWasDownBit | kKeyReleasedBit;
        if (down && key.repeat != 0) bits |= kKeyWasDownBit;
        // The window system sends a key's printable character as text input
        // as well while text input is on.
        if (SDL_IsTextInputActive() == SDL_TRUE) bits |= kKeyTextFollowsBit;
        const Uint message =
            down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
        // Key events have no pointer position, so the last one seen in a mouse event goes with the
        // message.
        PostInputMessage(window, message, static_cast<WParam>(virtual_key),
                         static_cast<LParam>(bits), last_point_);
    }

    void Button(const SDL_MouseButtonEvent& button, bool down) {
        const Hwnd window = WindowOf(button.windowID);
        Uint first;  // the button-down message; up is +1, double-click +2
        WParam bit;
        WParam extra = 0;
        switch (button.button) {
            case SDL_BUTTON_LEFT:
                first = kWmLButtonDown, bit = kMkLButton;
                break;
            case SDL_BUTTON_RIGHT:
                first = kWmRButtonDown, bit = kMkRButton;
                break;
            case SDL_BUTTON_MIDDLE:
                first = kWmMButtonDown, bit = kMkMButton;
                break;
            case SDL_BUTTON_X1:
                first = kWmXButtonDown, bit = kMkXButton1, extra = kXButton1;
                break;
            case SDL_BUTTON_X2:
                first = kWmXButtonDown, bit = kMkXButton2, extra = kXButton2;
                break;
            default:
                return;
        }
        // Updated before the window check, so a release over an unbound window does not leave the
        // button marked as held. It also comes before MouseKeys below: a press message includes
        // its own button and a release message does not.
        buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
        if (window == nullptr) return;
        // Only the second click of a series is a double-click: clicks 1, 2 and 3 give down,
        // double-click and down.
        const Uint message = !down ? first + 1 : (button.clicks == 2 ? first + 2 : first);
        last_point_ = ScreenPoint(button.windowID, button.x, button.y);
        NotePointerOverWindow(last_point_);
        // The high word tells the two X buttons apart, as they share the same messages; it is 0
        // for the other buttons.
        PostInputMessage(window, message, MouseKeys() | (extra << 16),
                         MakeLParam(button.x, button.y), last_point_);
    }

    void Wheel(const SDL_MouseWheelEvent& wheel) {
        const Hwnd window = WindowOf(wheel.windowID);
        if (window == nullptr) return;
        // With flipped scrolling SDL reports the opposite sign, and this turns it back: y = -2
        // becomes +2 * kWheelDelta.
        const int sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // The wheel's message carries the pointer in screen coordinates.
        last_point_ = ScreenPoint(wheel.windowID, wheel.mouseX, wheel.mouseY);
        NotePointerOverWindow(last_point_);
        const int x = last_point_.x;
        const int y = last_point_.y;
        // One event can scroll on both axes, and each nonzero axis gets its own message. The delta
        // goes into the high word and the keys into the low one.
        if (wheel.y != 0) {
            PostInputMessage(
                window, kWmMouseWheel,
                MakeWParam(static_cast<int>(MouseKeys()), sign * wheel.y * kWheelDelta),
                MakeLParam(x, y), last_point_);
        }
        if (wheel.x != 0) {
            PostInputMessage(
                window, kWmMouseHWheel,
                MakeWParam(static_cast<int>(MouseKeys()), sign * wheel.x * kWheelDelta),
                MakeLParam(x, y), last_point_);
        }
    }

    // The window system has no DPI-change event: a window that moved to
    // another display, or whose display changed, takes that display's DPI.
    static void PostDpiChanged(Hwnd window, int display) {
        float dpi_x = 96.0f;
        float dpi_y = 96.0f;
        // A failed query falls back to 96, the standard Windows DPI, on both axes, whatever the
        // call left in the variables.
        if (SDL_GetDisplayDPI(display, nullptr, &dpi_x, &dpi_y) != 0) dpi_x = dpi_y = 96.0f;
        PostMessage(
            window, kWmDpiChanged,
            MakeWParam(static_cast<int>(std::lround(dpi_x)), static_cast<int>(std::lround(dpi_y))),
            0);
    }

    static void DisplayEvent(const SDL_DisplayEvent& change) {
        std::vector<std::pair<std::uint32_t, Hwnd>> windows;
        {
            std::lock_guard guard(g_windows_lock);
            // The list is copied so that the lock is released before the SDL calls and the
            // posting; a window bound or unbound meanwhile does not disturb the loop.
            windows.assign(g_windows.begin(), g_windows.end());
        }
        for (const auto& [id, window] : windows) {
            // A window destroyed since the copy was made gives null here and is skipped.
            SDL_Window* sdl_window = SDL_GetWindowFromID(id);
            if (sdl_window != nullptr &&
                SDL_GetWindowDisplayIndex(sdl_window) == static_cast<int>(change.display))
                PostDpiChanged(window, static_cast<int>(change.display));
        }
    }

    void WindowEvent(const SDL_WindowEvent& change) {
        const Hwnd window = WindowOf(change.windowID);
        if (window == nullptr) return;
        int width = 0;
        int height = 0;
        // The maximized and restored events carry no size, so it is asked for here. It stays 0 by
        // 0 if the SDL window is already gone.
        if (SDL_Window* sdl_window = SDL_GetWindowFromID(change.windowID)) {
            SDL_GetWindowSize(sdl_window, &width, &height);
        }
        const LParam size = MakeLParam(width, height);
        switch (change.event) {
            case SDL_WINDOWEVENT_SHOWN:
                PostMessage(window, kWmShowWindow, 1, 0);
                break;
            case SDL_WINDOWEVENT_HIDDEN:
                PostMessage(window, kWmShowWindow, 0, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                PostMessage(window, kWmPaint, 0, 0);
                break;
            case SDL_WINDOWEVENT_MOVED:
                PostMessage(window, kWmMove, 0, MakeLParam(change.data1, change.data2));
                break;
            // SDL sends this for each size change, including those the program makes itself.
            // SDL_WINDOWEVENT_RESIZED follows it only for outside changes, so handling that too
            // would post the size twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                PostMessage(window, kWmSize, kSizeRestored, MakeLParam(change.data1, change.data2));
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                PostMessage(window, kWmSize, kSizeMinimized, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                PostMessage(window, kWmSize, kSizeMaximized, size);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                PostMessage(window, kWmSize, kSizeRestored, size);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // Skipped when focus returns from one of the program's own windows: the matching
                // loss posted no deactivation, so the pair stays balanced.
                if (!g_focus_kept) PostMessage(window, kWmActivateApp, 1, 0);
                g_focus_kept = false;
                PostMessage(window, kWmActivate, kWaActive, 0);
                PostMessage(window, kWmSetFocus, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Posted whether or not the program stays active, because this window loses
                // activation even to a dialog of the same program.
                PostMessage(window, kWmActivate, kWaInactive, 0);
                // Focus that goes to one of the program's own windows (a
                // dialog) keeps the program active.
                g_focus_kept = g_own_windows_open != nullptr && g_own_windows_open();
                if (!g_focus_kept) PostMessage(window, kWmActivateApp, 0, 0);
                PostMessage(window, kWmKillFocus, 0, 0);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                PostMessage(window, kWmClose, 0, 0);
                break;
            case SDL_WINDOWEVENT_LEAVE:
                // The window system reports no pointer motion over the window's
                // frame and caption; leaving the client area stands for it.
                PostMessage(window, kWmNcMouseMove, kHtNowhere,
                            MakeLParam(last_point_.x, last_point_.y));
                break;
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                // For this event data1 is the index of the display the window is now on.
                PostDpiChanged(window, change.data1);
                break;
            default:
                break;
        }
    }

    void Translate(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                // A quit request ends the message loop directly, whereas closing a single window
                // only posts kWmClose and leaves the decision to its procedure.
                PostQuitMessage(0);
                break;
            case SDL_KEYDOWN:
                Key(event.key, true);
                break;
            case SDL_KEYUP:
                Key(event.key, false);
                break;
            case SDL_MOUSEMOTION: {
                const Hwnd window = WindowOf(event.motion.windowID);
                // Recorded even when no program window is bound, since later key and leave
                // messages use the last point.
                last_point_ = ScreenPoint(event.motion.windowID, event.motion.x, event.motion.y);
                if (window != nullptr) {
                    NotePointerOverWindow(last_point_);
                    PostInputMessage(window, kWmMouseMove, MouseKeys(),
                                     MakeLParam(event.motion.x, event.motion.y), last_point_);
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                Button(event.button, true);
                break;
            case SDL_MOUSEBUTTONUP:
                Button(event.button, false);
                break;
            case SDL_MOUSEWHEEL:
                Wheel(event.wheel);
                break;
            case SDL_TEXTEDITING: {
                // Goes through KeyboardEventWindow, as keys do, so text composed without a focused
                // window still finds a target.
                const Hwnd window = KeyboardEventWindow(event.edit.windowID);
                if (NoteComposition(event.edit.text[0] != '\0') && window != nullptr)
                    PostMessage(window, kWmImeNotify, kImnSetOpenStatus, 0);
                break;
            }
            case SDL_TEXTINPUT:
                // Committed text ends the composition, so the state is cleared before the text
                // itself is posted.
                NoteComposition(false);
                PostTextInput(KeyboardEventWindow(event.text.windowID), event.text.text);
                break;
            case SDL_WINDOWEVENT:
                WindowEvent(event.window);
                break;
            case SDL_DISPLAYEVENT:
                DisplayEvent(event.display);
                break;
            default:
                break;  // the wake event and what no window procedure handles
        }
    }

    Uint32 wake_type_;
    // The kMk button bits currently held, without modifiers, which MouseKeys adds.
    WParam buttons_ = 0;
    // In screen coordinates. Motion, button and wheel events update it.
    Point last_point_{};
};

// Makes repeated starts and stops harmless, and stays false when a start fails.
bool g_started = false;

void ApplyRunSeconds() {
    const char* text = getenv("SOLVENK_RUN_SECONDS");
    if (text == nullptr) return;
    const auto run = RunSecondsFromText(text);
    if (!run) {
        OutputDebugText(L"SOLVENK_RUN_SECONDS: not a number of seconds; ignored\r\n");
        return;
    }
    // The deadline counts from this call, not from the start of the process. A steady clock keeps
    // it unaffected by changes to the system time.
    SetQuitDeadline(std::chrono::steady_clock::now() + *run);
}

// A variable that is set but empty counts as absent, so DISPLAY="" does not name a display.
bool Named(const char* variable) {
    const char* value = getenv(variable);
    return value != nullptr && *value != '\0';
}

bool HasDisplay() {
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

// The window systems whose display the environment names, in SDL's own
// order of trying them.
std::string NamedVideoDrivers() {
    // SDL accepts a comma-separated list and tries it from left to right: with both displays named
    // the result is "x11,wayland".
    std::string drivers = Named("DISPLAY") ? "x11" : "";
    if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

}  // namespace

std::optional<std::chrono::milliseconds> RunSecondsFromText(std::string_view text) {
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(copy.c_str(), &end);
    // Rejects text without a number, trailing characters, infinities and NaN, negatives and more
    // than 1e9 seconds. "2.5" gives 2500 ms, while "5s" gives nothing because of the s. The upper
    // limit keeps the rounded product, at most 1e12, well inside 64 bits.
    if (end == copy.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 1e9) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
}

void SetOwnWindowsQuery(bool (*own_windows_open)()) {
    g_own_windows_open = own_windows_open;
    // An answer from the previous query must not suppress the next activation message.
    g_focus_kept = false;
}

bool StartEventFeed() {
    // Comes before the g_started check, so calling again while running reads the variable again
    // and can set a new deadline.
    ApplyRunSeconds();
    if (g_started) return true;
    // Without a display the program still runs, drawing off screen. A driver chosen through the
    // environment is respected, and sound is silenced only if no audio driver was chosen.
    if (!HasDisplay() && getenv("SDL_VIDEODRIVER") == nullptr) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Closing a window asks its procedure (kWmClose); only a real quit request
    // of the window system ends the loop directly.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A named display that does not answer is an error: SDL would go on
    // with its off-screen driver, and the program would run where nobody
    // sees it (and hold its single instance).
    const bool display_named = HasDisplay() && getenv("SDL_VIDEODRIVER") == nullptr;
    if (display_named) SDL_SetHint(SDL_HINT_VIDEODRIVER, NamedVideoDrivers().c_str());
    const bool video_started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // Reset whether or not the start succeeded, so the limit applies to this attempt only.
    if (display_named) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!video_started) {
        Report("SDL_InitSubSystem");
        return false;
    }
    const Uint32 wake_type = SDL_RegisterEvents(1);
    // SDL returns the largest Uint32 when no event numbers are left. The subsystems started above
    // are then stopped again, so a failed start leaves none of them running.
    if (wake_type == static_cast<Uint32>(-1)) {
        Report("SDL_RegisterEvents");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SetEventSource(std::make_shared<SdlEventSource>(wake_type));
    // After the window system's start, so that ours replace its handlers: a
    // signal must end the loop even while no event is read (a long frame).
    if (!CatchTerminationSignals())
        OutputDebugText(L"CatchTerminationSignals: the signals keep their handlers\r\n");
    g_started = true;
    return true;
}

// Undoes the start with the source removed before SDL stops, so the queue is not left with a
// source whose subsystem is gone.
void StopEventFeed() {
    if (!g_started) return;
    ReleaseTerminationSignals();
    SetEventSource(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_started = false;
}

Hwnd EventWindow(std::uint32_t sdl_window_id) {
    return WindowOf(sdl_window_id);
}

Hwnd KeyboardEventWindow(std::uint32_t sdl_window_id) {
    // SDL gives id 0 when no window has keyboard focus. Such input goes to the bound window with
    // the lowest id, so ids 3, 1 and 7 select 1; with nothing bound the result is null.
    if (sdl_window_id != 0) return WindowOf(sdl_window_id);
    // The window system numbers its windows in the order they are made.
    std::lock_guard guard(g_windows_lock);
    const auto first =
        std::min_element(g_windows.begin(), g_windows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return first == g_windows.end() ? nullptr : first->second;
}

// Null removes the binding and anything else adds or replaces it. A window should be unbound
// before its Hwnd ceases to be valid, since events are posted to whatever is stored here.
void BindEventWindow(std::uint32_t sdl_window_id, Hwnd window) {
    std::lock_guard guard(g_windows_lock);
    if (window == nullptr) {
        g_windows.erase(sdl_window_id);
    } else {
        g_windows[sdl_window_id] = window;
    }
}

}  // namespace win
