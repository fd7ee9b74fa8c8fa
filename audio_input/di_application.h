// The program's one input object: keyboard and mouse from raw input (or from
// window messages where raw input cannot be registered) and one game pad,
// either an XInput pad or a DirectInput joystick, turned once per poll into a
// snapshot: the key table by virtual-key code, the mouse state and the pad in
// the DirectInput joystick layout, each with its previous copy and a repeat
// timer per key, button and pad direction. Every entry point takes the input
// lock. Runs on the main thread.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/input/host.h"
#include "platform/input/pads.h"
#include "platform/input/raw_input.h"
#include "platform/win/guid.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

// Device mask bit of the pad for SetAcquire.
inline constexpr win::Dword kAcquirePad = 0x10;

// XInput button-word bits of the triggers (above kTriggerThreshold).
inline constexpr win::Dword kLeftTriggerBit = 0x10000;
inline constexpr win::Dword kRightTriggerBit = 0x20000;
inline constexpr int kTriggerThreshold = 30;

struct mouse_state_t {
    std::int32_t x = 0;  // movement since the last poll
    std::int32_t y = 0;
    std::int32_t wheel = 0;
    // 0 left, 1 right, 2 middle, 3 first extra, 4 second extra; 5-7 always 0.
    std::array<std::uint8_t, 8> buttons{};
};

// The controller snapshot: the joystick layout, then the POV as a vector and
// the stick merged with it, all in the pad range.
struct pad_state_t {
    input::DiJoyState2 joy;
    std::int32_t pov_x = 0;
    std::int32_t pov_y = 0;
    std::int32_t merged_x = 0;
    std::int32_t merged_y = 0;
};

// Presses the program has not polled yet. Such a press reads as held on the
// next poll even when its release came first: a press and its release that
// both fall between two polls (a quick tap on a slow frame, a touchpad's
// tap) would otherwise never be seen.
template <std::size_t N>
struct unpolled_presses_t {
    std::bitset<N> pressed;   // pressed since the last poll
    std::bitset<N> released;  // released since, after such a press
};

struct keyboard_record_t {
    std::array<std::uint8_t, 256> keys{};  // 0x80 held
    unpolled_presses_t<256> unpolled;
    bool raw = false;
};

struct mouse_record_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t wheel = 0;
    std::array<std::uint8_t, 8> buttons{};
    unpolled_presses_t<8> unpolled;
    bool raw = false;
    std::int16_t last_x = 0;  // last cursor position (window-message mode)
    std::int16_t last_y = 0;
};

struct xinput_record_t {
    win::Dword user_index = 0;
    input::XInputGamepad gamepad;
    win::Dword buttons = 0;     // pad buttons + trigger bits
    std::int32_t merged_x = 0;  // left stick with the D-pad, -32768..32767
    std::int32_t merged_y = 0;
    input::XInputGamepad previous_gamepad;
    win::Dword previous_buttons = 0;
    std::int32_t previous_merged_x = 0;
    std::int32_t previous_merged_y = 0;
    std::array<double, 32> timers{};
};

// Combines a stick value with a D-pad value on one axis: a value counts when
// it lies below minimum / 3 or above maximum / 3; both count -> their
// average; one -> that one; none -> the D-pad value; clamped to the range.
std::int32_t MergeStickAndDpad(std::int32_t stick, std::int32_t dpad, std::int32_t minimum,
                               std::int32_t maximum);

// The XInput gamepad in the joystick layout, axes in minimum..maximum; POV 0
// from the D-pad, buttons 0-9 A, B, X, Y, shoulders, Back, Start, thumbs.
void XInputToJoyState(const input::XInputGamepad& gamepad, std::int32_t minimum,
                      std::int32_t maximum, input::DiJoyState2& state);

class DIApplication final {
public:
    // Creates the one instance for `window` over the desktop and pads given
    // (not owned; they must outlive it); shuts down an earlier one first. Logs and returns the
    // failure.
    static win::Hresult Initialize(win::Hwnd window, input::Host& host = input::SdlHost(),
                                   input::PadDevices& pads = input::SdlPads());
    // The instance, or null.
    static DIApplication* Instance();
    // Unregisters raw input, releases the devices and the instance.
    static void Shutdown();
    // The input lock (re-entrant).
    static std::recursive_mutex& Lock();

    DIApplication(win::Hwnd window, input::Host& host, input::PadDevices& pads);
    ~DIApplication();

    void SetKeyboardDevice();
    void SetMouseDevice();
    // `instance` null: XInput `user_index` (below 4), or the first attached
    // XInput pad with 4 or more, else the DirectInput game controller with the
    // lowest id. Returns 1 when there is no device.
    win::Hresult SetPadDevice(const win::Guid* instance, win::Dword user_index);
    win::Hresult SetPadRange();
    win::Hresult SetAcquire(win::Dword mask, bool acquire);
    win::Hresult Poll();
    win::Hresult Refresh(bool clear);
    // The main window procedure's messages; true when handled here.
    bool ProcessMessage(win::Hwnd window, win::Uint message, win::WParam wparam,
                        win::LParam& lparam);
    void ReportDevice();
    // The mouse-message key flags of the current state.
    win::Dword GetMouseKeyFlags() const;
    // Writes the start-up report of mouse and keyboard, then ReportDevice.
    void ReportInputDevices();

    // Tests and clears the flag that keyboard, mouse or pad input changed.
    bool take_input_changed();

    // The input clock (seconds), advanced by the callers before each poll.
    double& input_clock() { return input_clock_; }
    double repeat_delay() const { return repeat_delay_; }
    double repeat_interval() const { return repeat_interval_; }
    void set_repeat_timing(double delay, double interval) {
        repeat_delay_ = delay;
        repeat_interval_ = interval;
    }

    std::uint32_t poll_count() const { return poll_count_; }
    const std::array<std::uint8_t, 256>& keys() const { return keys_; }
    const std::array<std::uint8_t, 256>& previous_keys() const { return previous_keys_; }
    const mouse_state_t& mouse() const { return mouse_; }
    const mouse_state_t& previous_mouse() const { return previous_mouse_; }
    const pad_state_t& pad() const { return pad_; }
    const pad_state_t& previous_pad() const { return previous_pad_; }
    const input::DiDevCaps& pad_caps() const { return caps_; }
    std::int32_t pad_minimum() const { return range_minimum_; }
    std::int32_t pad_maximum() const { return range_maximum_; }
    std::int32_t pad_threshold() const { return pad_threshold_; }
    // Null without an XInput pad.
    const xinput_record_t* xinput() const { return xinput_.get(); }
    // True while a pad is open through DirectInput.
    bool has_joystick() const { return joystick_ != nullptr; }
    bool has_keyboard() const { return keyboard_ != nullptr; }
    bool has_mouse() const { return mouse_record_ != nullptr; }
    bool keyboard_raw() const { return keyboard_ && keyboard_->raw; }
    bool mouse_raw() const { return mouse_record_ && mouse_record_->raw; }
    bool buttons_swapped() const { return swap_buttons_ != 0; }
    std::int32_t wheel_threshold() const { return wheel_threshold_; }
    std::int32_t wheel_restart() const { return wheel_restart_; }
    win::Hwnd window() const { return window_; }
    input::Host& host() const { return host_; }

    const std::array<double, 256>& key_timers() const { return key_timers_; }
    const std::array<double, 8>& mouse_button_timers() const { return mouse_button_timers_; }
    const std::array<double, 128>& pad_button_timers() const { return pad_button_timers_; }
    // Merged x at or below -threshold, x at or above +threshold, y below, y above.
    const std::array<double, 4>& pad_direction_timers() const { return pad_direction_timers_; }

private:
    void SetByte(std::uint8_t& target, std::uint8_t value);
    // A press or release from the window system, kept until the next poll.
    template <std::size_t N>
    void SetHeld(std::array<std::uint8_t, N>& states, unpolled_presses_t<N>& unpolled,
                 std::size_t index, bool down);
    // After a poll: the releases held back for it take effect.
    template <std::size_t N>
    void EndUnpolled(std::array<std::uint8_t, N>& states, unpolled_presses_t<N>& unpolled);
    void ProcessRawKey(int virtual_key, bool released, const input::RawKeyboard& report);
    void ProcessKeyMessage(win::Uint message, win::WParam wparam, win::LParam lparam);
    void ProcessRawInput(win::LParam handle);
    void ReleaseInactive();
    win::Hresult PollXInput();
    win::Hresult PollJoystick();
    void MergePov();
    void StepTimers();
    void ReleasePad();

    input::Host& host_;
    input::PadDevices& pads_;
    std::unique_ptr<keyboard_record_t> keyboard_;
    std::unique_ptr<mouse_record_t> mouse_record_;
    std::unique_ptr<input::Joystick> joystick_;
    std::unique_ptr<xinput_record_t> xinput_;
    std::uint32_t poll_count_ = 1;
    bool changed_ = false;
    win::Hwnd window_ = nullptr;
    std::array<std::uint8_t, 256> keys_{};
    std::array<std::uint8_t, 256> previous_keys_{};
    double repeat_delay_ = 0.5;
    double repeat_interval_ = 0.04;
    double input_clock_ = 0.0;
    mouse_state_t mouse_;
    mouse_state_t previous_mouse_;
    std::int32_t swap_buttons_ = 0;
    std::int32_t wheel_delta_ = 0;
    std::int32_t wheel_threshold_ = 0;
    std::int32_t wheel_restart_ = 0;
    pad_state_t pad_;
    pad_state_t previous_pad_;
    input::DiDevCaps caps_;
    std::int32_t pad_button_count_ = 0;
    std::int32_t range_minimum_ = 0;
    std::int32_t range_maximum_ = 0;
    std::int32_t pad_threshold_ = 500;
    std::array<double, 256> key_timers_{};
    std::array<double, 8> mouse_button_timers_{};
    std::array<double, 128> pad_button_timers_{};
    std::array<double, 4> pad_direction_timers_{};
};
