// The input object: device set-up, message handling, polling and the report.
#include "audio_input/di_application.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "audio_input/keyboard_map.h"
#include "audio_input/repeat_timer.h"
#include "core/log.h"
#include "core/result_text.h"
#include "platform/win/hresult.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

// The single instance, created by Initialize and destroyed by Shutdown, both under Lock().
std::unique_ptr<DIApplication> g_instance;

// Most attempts of an acquire or release that reports a lost device: a
// device that stays lost would otherwise hold the caller forever.
constexpr int kAcquireAttempts = 8;

// The virtual keys of the five mouse buttons, in the mouse record's order.
constexpr int kMouseButtonKeys[5] = {win::kVkLButton, win::kVkRButton, win::kVkMButton,
                                     win::kVkXButton1, win::kVkXButton2};

void log_result(const char* operation, win::Hresult code) {
    std::string text;
    log_printf("%s: %s", operation, hresult_text(text, code));
}

// Puts the low 16 bits of a Win32 code into a failure result: 5 becomes 0x80070005. Even 0 would
// come out as a failure, so it must be called with real errors only.
win::Hresult hresult_from_win32(win::Dword code) {
    return static_cast<win::Hresult>(0x80070000u | (code & 0xFFFFu));
}

// A zero-filled state is not neutral: a POV of 0 means "up", so each POV has to be set to centred
// explicitly.
pad_state_t cleared_pad() {
    pad_state_t state;
    state.joy.pov.fill(input::kPovCentred);
    return state;
}

// The high bit marks a pressed key or button in the key, mouse and pad arrays alike.
bool held(std::uint8_t value) {
    return (value & 0x80) != 0;
}

// Scales a stick value so that -32768 gives minimum and 32767 maximum.
std::int32_t scale_stick(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
    // The two signs are scaled apart because the stick has 32768 steps below zero and 32767 above.
    // With a range of ±1000, -16384 gives -500. The product is formed in 64 bits so that a wide
    // range cannot overflow it.
    std::int64_t scaled = 0;
    if (value < 0) scaled = std::int64_t{value} * -std::int64_t{minimum} / 32768;
    if (value > 0) scaled = std::int64_t{value} * maximum / 32767;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, minimum, maximum));
}

}  // namespace

std::int32_t MergeStickAndDpad(std::int32_t stick, std::int32_t dpad, std::int32_t minimum,
                               std::int32_t maximum) {
    // Inside a third of the range an input counts as resting. For ±1000 that is -333 to 333.
    const auto significant = [&](std::int32_t value) {
        return value < minimum / 3 || value > maximum / 3;
    };
    std::int64_t result;
    if (significant(stick) && significant(dpad)) {
        // Both inputs are averaged: stick 500 with pad 1000 gives 750, and full strokes in
        // opposite directions cancel to 0.
        result = (std::int64_t{stick} + dpad) / 2;
    } else if (significant(stick)) {
        result = stick;
    } else {
        // Also taken when neither input is significant, so a slight stick deflection vanishes:
        // stick 200 with pad 0 gives 0.
        result = dpad;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, minimum, maximum));
}

void XInputToJoyState(const input::XInputGamepad& gamepad, std::int32_t minimum,
                      std::int32_t maximum, input::DiJoyState2& state) {
    // The vertical axes point down in the joystick layout. The inversion is
    // done in 32 bits: -32768 inverted is 32768, a full stroke down.
    state.x = scale_stick(gamepad.thumb_lx, minimum, maximum);
    state.y = scale_stick(-std::int32_t{gamepad.thumb_ly}, minimum, maximum);
    state.rx = scale_stick(gamepad.thumb_rx, minimum, maximum);
    state.ry = scale_stick(-std::int32_t{gamepad.thumb_ry}, minimum, maximum);
    // Both triggers share one axis, left towards the maximum and right towards the minimum. A full
    // left trigger alone gives 255 × 1000 / 255 = 1000 for a range of ±1000; both pulled fully
    // cancel to 0.
    const std::int32_t triggers = std::int32_t{gamepad.left_trigger} - gamepad.right_trigger;
    state.z = triggers >= 0 ? triggers * maximum / 255 : triggers * -minimum / 255;

    const bool up = (gamepad.buttons & input::kXInputDpadUp) != 0;
    const bool down = (gamepad.buttons & input::kXInputDpadDown) != 0;
    const bool left = (gamepad.buttons & input::kXInputDpadLeft) != 0;
    const bool right = (gamepad.buttons & input::kXInputDpadRight) != 0;
    const int vertical = (up ? 1 : 0) - (down ? 1 : 0);  // opposite directions cancel
    const int horizontal = (right ? 1 : 0) - (left ? 1 : 0);
    // POV by (vertical, horizontal), in hundredths of degrees clockwise from up.
    static constexpr win::Dword kPov[3][3] = {
        /*down=*/{22500, 18000, 13500},
        /*level=*/{27000, input::kPovCentred, 9000},
        /*up=*/{31500, 0, 4500},
    };
    // Adding 1 turns -1..1 into a table index. Up with right is row 2, column 2: 4500, or 45
    // degrees. Opposite directions together land on the level row or middle column.
    state.pov[0] = kPov[vertical + 1][horizontal + 1];

    // The position in this list is the button's index in the joystick state, so reordering it
    // would renumber the buttons for readers of that state.
    constexpr win::Word kButtons[10] = {
        input::kXInputA,
        input::kXInputB,
        input::kXInputX,
        input::kXInputY,
        input::kXInputLeftShoulder,
        input::kXInputRightShoulder,
        input::kXInputBack,
        input::kXInputStart,
        input::kXInputLeftThumb,
        input::kXInputRightThumb,
    };
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        state.buttons[i] = (gamepad.buttons & kButtons[i]) != 0 ? 0x80 : 0;
    }
}

// Recursive because locked methods call one another: Initialize calls Shutdown, SetPadDevice calls
// SetAcquire and SetPadRange, Refresh calls Poll. It lives outside the instance, so it can stay
// locked while the instance is destroyed.
std::recursive_mutex& DIApplication::Lock() {
    static std::recursive_mutex lock;
    return lock;
}

// Takes no lock, and the pointer is good only until the next Shutdown or Initialize. Null when
// there is no instance.
DIApplication* DIApplication::Instance() {
    return g_instance.get();
}

win::Hresult DIApplication::Initialize(win::Hwnd window, input::Host& host,
                                       input::PadDevices& pads) {
    std::lock_guard guard(Lock());
    // An earlier instance goes first, so its raw input registrations are removed before new
    // devices register.
    Shutdown();
    g_instance = std::make_unique<DIApplication>(window, host, pads);
    BuildKeyboardMap();
    return win::kSOk;
}

// Does nothing without an instance, so it may be called repeatedly. Registrations are withdrawn
// and the pad unacquired while the object still exists, since both need its members.
void DIApplication::Shutdown() {
    std::lock_guard guard(Lock());
    if (!g_instance) return;
    DIApplication& self = *g_instance;
    if (self.keyboard_) self.host_.RegisterRawInput(input::kUsageKeyboard, /*remove=*/true);
    if (self.mouse_record_) self.host_.RegisterRawInput(input::kUsageMouse, /*remove=*/true);
    self.ReleasePad();
    g_instance.reset();
}

DIApplication::DIApplication(win::Hwnd window, input::Host& host, input::PadDevices& pads)
    : host_(host),
      pads_(pads),
      window_(window),
      pad_(cleared_pad()),
      previous_pad_(cleared_pad()) {}

DIApplication::~DIApplication() = default;

// Drops whichever kind of pad is set. SetPadDevice calls it before choosing, so a DirectInput and
// an XInput pad are not held side by side.
void DIApplication::ReleasePad() {
    if (joystick_) joystick_->Unacquire();
    joystick_.reset();
    xinput_.reset();
}

// Starts with a fresh record, all earlier key states forgotten. `raw` then decides the source:
// when registration fails, ProcessMessage feeds the record from ordinary key messages instead.
void DIApplication::SetKeyboardDevice() {
    std::lock_guard guard(Lock());
    keyboard_ = std::make_unique<keyboard_record_t>();
    const win::Dword error = host_.RegisterRawInput(input::kUsageKeyboard, /*remove=*/false);
    keyboard_->raw = error == 0;
    if (error != 0) {
        log_printf("%s: RawInput initialize error. 0x%08x", "DIApplication::SetKeyboardDevice",
                   hresult_from_win32(error));
    }
}

void DIApplication::SetMouseDevice() {
    std::lock_guard guard(Lock());
    mouse_record_ = std::make_unique<mouse_record_t>();
    const win::Dword error = host_.RegisterRawInput(input::kUsageMouse, /*remove=*/false);
    mouse_record_->raw = error == 0;
    if (error != 0) {
        log_printf("%s: RawInput initialize error. 0x%08x", "DIApplication::SetMouseDevice",
                   hresult_from_win32(error));
    }
    // Read here and kept, so a later change of the system's button setting is noticed at the next
    // call only.
    swap_buttons_ = host_.MouseButtonsSwapped() ? 1 : 0;
    // With a wheel delta of 120 the threshold is 60 and the restart value 59; without a wheel all
    // three are 0.
    wheel_delta_ = host_.MouseWheelPresent() ? win::kWheelDelta : 0;
    wheel_threshold_ = wheel_delta_ / 2;
    wheel_restart_ = wheel_threshold_ > 0 ? wheel_threshold_ - 1 : 0;
}

// A valid `user_index` selects XInput, even beside an instance. Otherwise an instance selects that
// DirectInput device. With neither, the first connected XInput pad is taken, and failing that the
// game controller with the lowest joystick id.
win::Hresult DIApplication::SetPadDevice(const win::Guid* instance, win::Dword user_index) {
    std::lock_guard guard(Lock());
    caps_ = input::DiDevCaps{};
    ReleasePad();
    if (instance == nullptr && user_index >= input::kXInputUserCount) {
        for (win::Dword index = 0; index < input::kXInputUserCount; ++index) {
            if (pads_.XInputGetCapabilities(index) == 0) {
                user_index = index;
                break;
            }
        }
    }
    win::Hresult result = win::kSOk;
    if (user_index < input::kXInputUserCount) {
        xinput_ = std::make_unique<xinput_record_t>();
        xinput_->user_index = user_index;
        const win::Dword error = pads_.XInputGetCapabilities(user_index);
        // An unconnected pad is accepted too, only without the attached flag: polling the slot
        // goes on, so the pad works once it is plugged in. Other errors fail the call.
        if (error == 0 || error == input::kErrorDeviceNotConnected) {
            // The low byte holds the device type and the next one the subtype; ReportDevice takes
            // them apart the same way.
            caps_.dev_type = input::kDi8DevTypeGamepad | (2u << 8);
            // The counts describe what XInputToJoyState fills in: x, y, z, rx and ry, ten buttons
            // and one POV. MergePov reads the POV only if it is counted here.
            caps_.axes = 5;
            caps_.buttons = 10;
            caps_.povs = 1;
            caps_.flags = error == 0 ? input::kDiDcAttached : 0;
            pad_button_count_ = 10;
        } else {
            result = hresult_from_win32(error);
        }
    } else {
        if (instance != nullptr) {
            joystick_ = pads_.CreateJoystick(*instance);
            if (!joystick_) result = win::kEFail;
        } else {
            const std::vector<input::JoystickInfo> found = pads_.EnumGameControllers();
            const auto lowest = std::min_element(
                found.begin(), found.end(),
                [](const auto& a, const auto& b) { return a.joystick_id < b.joystick_id; });
            // No controller at all is not an error: nothing is logged, and the success code
            // kSFalse tells the caller that no pad is set.
            if (lowest == found.end()) return win::kSFalse;
            joystick_ = pads_.CreateJoystick(lowest->instance);
            if (!joystick_) result = win::kEFail;
        }
        if (joystick_) {
            caps_ = joystick_->Info().caps;
            pad_button_count_ = static_cast<std::int32_t>(caps_.buttons);
        }
    }
    if (win::Failed(result)) {
        log_result("DIApplication::SetPadDevice", result);
        return result;
    }
    SetAcquire(kAcquirePad, true);
    return SetPadRange();
}

win::Hresult DIApplication::SetPadRange() {
    std::lock_guard guard(Lock());
    if (xinput_) {
        // An XInput pad has no range of its own; these bounds are what PollXInput scales its
        // values to.
        range_minimum_ = -1000;
        range_maximum_ = 1000;
        return win::kSOk;
    }
    if (!joystick_) return win::kSOk;
    const win::Hresult result = joystick_->SetRange(-1000, 1000);
    if (win::Succeeded(result)) {
        range_minimum_ = -1000;
        range_maximum_ = 1000;
    } else {
        log_result("DIApplication::SetPadRange", result);
        // Asks the device for the last range that worked, because MergePov and the thresholds go
        // on calculating with the unchanged bounds.
        joystick_->SetRange(range_minimum_, range_maximum_);
    }
    return result;
}

win::Hresult DIApplication::SetAcquire(win::Dword mask, bool acquire) {
    std::lock_guard guard(Lock());
    // Only the pad bit has an effect, and only for a DirectInput pad; any other request succeeds
    // without doing anything.
    if ((mask & kAcquirePad) == 0 || !joystick_) return win::kSOk;
    win::Hresult result = win::kSOk;
    for (int attempt = 0; attempt < kAcquireAttempts; ++attempt) {
        result = acquire ? joystick_->Acquire() : joystick_->Unacquire();
        // Only a lost device is worth another attempt; success and all other errors leave the loop
        // at once.
        if (result != input::kDiErrInputLost) break;
    }
    if (win::Failed(result) && result != input::kDiErrOtherAppHasPrio) {
        log_result("DIApplication::SetAcquire", result);
    }
    return result;
}

bool DIApplication::take_input_changed() {
    std::lock_guard guard(Lock());
    // Reads and clears in one step, so each change is reported to one caller only.
    return std::exchange(changed_, false);
}

// Raises the changed flag on a real difference only. The repeated key-down messages of a held key
// write 0x80 over 0x80 and go unnoticed.
void DIApplication::SetByte(std::uint8_t& target, std::uint8_t value) {
    if (target == value) return;
    target = value;
    changed_ = true;
}

template <std::size_t N>
void DIApplication::SetHeld(std::array<std::uint8_t, N>& states, unpolled_presses_t<N>& unpolled,
                            std::size_t index, bool down) {
    // Keeps a press visible until a poll has seen it. Down and up between two polls leave the byte
    // at 0x80 with the release noted; the next poll reports the key as held and EndUnpolled then
    // clears it. Without this a quick tap would be lost.
    if (down) {
        unpolled.pressed.set(index);
        // A new press cancels a noted release, so down, up, down between two polls remains held.
        unpolled.released.reset(index);
        SetByte(states[index], 0x80);
    } else if (unpolled.pressed.test(index)) {
        unpolled.released.set(index);
    } else {
        // The press has already been through a poll, so the release can take effect directly.
        SetByte(states[index], 0);
    }
}

// Must run after the poll has copied the states, as it carries out the releases held back until
// then. Clearing the notes lets a later release of a key still held act at once.
template <std::size_t N>
void DIApplication::EndUnpolled(std::array<std::uint8_t, N>& states,
                                unpolled_presses_t<N>& unpolled) {
    for (std::size_t i = 0; i < N; ++i)
        if (unpolled.released.test(i)) SetByte(states[i], 0);
    unpolled = {};
}

bool DIApplication::ProcessMessage(win::Hwnd, win::Uint message, win::WParam wparam,
                                   win::LParam& lparam) {
    std::lock_guard guard(Lock());
    if (message == input::kWmInputLangChange) {
        // The scan map depends on the keyboard layout, which has just changed.
        BuildKeyboardMap();
        return false;
    }
    if (message == input::kWmInput) {
        ProcessRawInput(lparam);
        return true;
    }
    if (message == win::kWmKeyDown || message == win::kWmKeyUp) {
        // Used only when raw input is not registered; otherwise each key would be recorded from
        // both sources.
        if (keyboard_ && !keyboard_->raw) ProcessKeyMessage(message, wparam, lparam);
        return false;
    }
    if (!mouse_record_ || mouse_record_->raw) return false;
    mouse_record_t& mouse = *mouse_record_;
    const auto button = [&](int index, bool down) {
        SetHeld(mouse.buttons, mouse.unpolled, static_cast<std::size_t>(index), down);
    };
    // The record keeps physical buttons, as raw input delivers them, while window messages arrive
    // already swapped. With swapped buttons a left-button message goes to index 1, and the swap in
    // Poll brings it back to index 0.
    const int left = swap_buttons_ != 0 ? 1 : 0;
    switch (message) {
        case win::kWmMouseMove: {
            const auto x = static_cast<std::int16_t>(win::XFromLParam(lparam));
            const auto y = static_cast<std::int16_t>(win::YFromLParam(lparam));
            // Messages carry positions, but the record collects motion, so the difference from the
            // last position is added. The 16-bit casts keep coordinates left of or above the
            // window negative.
            mouse.x += x - mouse.last_x;
            mouse.y += y - mouse.last_y;
            mouse.last_x = x;
            mouse.last_y = y;
            break;
        }
        case win::kWmLButtonDown:
        case win::kWmLButtonUp:
            button(left, message == win::kWmLButtonDown);
            break;
        case win::kWmRButtonDown:
        case win::kWmRButtonUp:
            button(1 - left, message == win::kWmRButtonDown);
            break;
        case win::kWmMButtonDown:
        case win::kWmMButtonUp:
            button(2, message == win::kWmMButtonDown);
            break;
        case win::kWmXButtonDown:
        case win::kWmXButtonUp: {
            const int number = win::HiWord(wparam);
            // X button 1 goes to index 3 and X button 2 to index 4, behind left, right and middle.
            if (number == 1 || number == 2) button(2 + number, message == win::kWmXButtonDown);
            break;
        }
        case win::kWmMouseWheel:
            // The amount is signed: one notch backwards arrives as 0xFF88 and must count as -120,
            // not 65416.
            mouse.wheel += static_cast<std::int16_t>(win::HiWord(wparam));
            break;
        default:
            break;
    }
    return false;
}

void DIApplication::ProcessRawInput(win::LParam handle) {
    input::RawInput report;
    if (!input::GetRawInputData(handle, report)) return;
    // The size is checked before the fields are read, and the record must exist and be in raw
    // mode. Reports for a device not set up are dropped.
    if (report.type == input::kRimTypeMouse && report.size >= input::kRawMouseSize &&
        mouse_record_ && mouse_record_->raw) {
        // Several reports can arrive between two polls, so motion is summed until Poll takes it
        // and starts again from zero.
        mouse_record_->x += report.mouse.last_x;
        mouse_record_->y += report.mouse.last_y;
        // Down and up are tested separately, down first, so a report carrying both for one button
        // still yields a press that lasts one poll.
        for (int i = 0; i < 5; ++i) {
            const auto index = static_cast<std::size_t>(i);
            if ((report.mouse.button_flags & input::kRiMouseButtonDown[i]) != 0) {
                SetHeld(mouse_record_->buttons, mouse_record_->unpolled, index, true);
            }
            if ((report.mouse.button_flags & input::kRiMouseButtonUp[i]) != 0) {
                SetHeld(mouse_record_->buttons, mouse_record_->unpolled, index, false);
            }
        }
        if ((report.mouse.button_flags & input::kRiMouseWheel) != 0) {
            mouse_record_->wheel += report.mouse.button_data;
        }
    } else if (report.type == input::kRimTypeKeyboard && report.size >= input::kRawKeyboardSize &&
               keyboard_ && keyboard_->raw) {
        ProcessRawKey(report.keyboard.virtual_key,
                      (report.keyboard.flags & input::kRiKeyBreak) != 0, report.keyboard);
    }
}

namespace {

// Enter, Shift, Control and Alt become their side's or the keypad's own code
// through the scan map; other keys keep their code. 0 drops the event.
int resolve_key(int vk, std::uint32_t scan, bool e0) {
    if (vk < 1 || vk > 254 || IsIgnoredVirtualKey(vk)) return 0;
    if (vk == win::kVkReturn || vk == win::kVkShift || vk == win::kVkControl ||
        vk == win::kVkMenu) {
        const int mapped = ScanToVk(scan, e0 ? kScanFlagE0 : 0);
        // A scan code without an entry leaves the general code in place instead of losing the key.
        if (mapped != 0) vk = mapped;
    }
    return vk;
}

}  // namespace

void DIApplication::ProcessRawKey(int virtual_key, bool released,
                                  const input::RawKeyboard& report) {
    const int vk =
        resolve_key(virtual_key, report.make_code, (report.flags & input::kRiKeyE0) != 0);
    if (vk != 0)
        SetHeld(keyboard_->keys, keyboard_->unpolled, static_cast<std::size_t>(vk), !released);
}

void DIApplication::ProcessKeyMessage(win::Uint message, win::WParam wparam, win::LParam lparam) {
    const auto bits = static_cast<win::Dword>(lparam);
    // In a key message, bits 16 to 23 of the parameter are the scan code and a further bit marks
    // the extended keys. A code above 0xFF is refused before it is narrowed to int, where it could
    // pass for another key.
    const int vk = wparam <= 0xFF ? resolve_key(static_cast<int>(wparam), (bits >> 16) & 0xFF,
                                                (bits & win::kKeyExtendedBit) != 0)
                                  : 0;
    if (vk != 0) {
        SetHeld(keyboard_->keys, keyboard_->unpolled, static_cast<std::size_t>(vk),
                message != win::kWmKeyUp);
    }
}

// Replaces the collected states with what the system reports at this moment, which recovers from
// missed messages. With `clear` everything is taken as released instead.
win::Hresult DIApplication::Refresh(bool clear) {
    std::lock_guard guard(Lock());
    const auto async = [&](int vk) -> std::uint8_t {
        // A negative result has its top bit set, meaning the key is down now.
        return !clear && host_.GetAsyncKeyState(vk) < 0 ? 0x80 : 0;
    };
    if (mouse_record_) {
        mouse_record_->x = mouse_record_->y = mouse_record_->wheel = 0;
        mouse_record_->unpolled = {};
        // The system is asked for physical buttons, which is the order the record uses before Poll
        // swaps it. Entries 5 to 7 have no virtual key and are always up.
        for (int i = 0; i < 8; ++i)
            SetByte(mouse_record_->buttons[i], i < 5 ? async(kMouseButtonKeys[i]) : 0);
    }
    if (keyboard_) {
        keyboard_->unpolled = {};
        SetByte(keyboard_->keys[0], 0);
        for (int vk = 1; vk < 256; ++vk)
            SetByte(keyboard_->keys[static_cast<std::size_t>(vk)], async(vk));
    }
    // Publishes the new states at once; until a poll, readers would still see the old snapshot.
    return Poll();
}

// Moves the current state to the previous one before clearing it, so a key held when the window
// loses focus shows as released in this poll and as idle from the next one on.
void DIApplication::ReleaseInactive() {
    previous_keys_ = keys_;
    keys_.fill(0);
    if (keyboard_) {
        // A press still waiting to be polled is dropped too, or it would surface when the window
        // becomes active again.
        keyboard_->unpolled = {};
        for (auto& key : keyboard_->keys) SetByte(key, 0);
    }
    previous_mouse_ = mouse_;
    mouse_ = mouse_state_t{};
    if (mouse_record_) {
        mouse_record_->x = mouse_record_->y = mouse_record_->wheel = 0;
        mouse_record_->unpolled = {};
        for (auto& button : mouse_record_->buttons) SetByte(button, 0);
    }
    if (xinput_) {
        xinput_->previous_gamepad = xinput_->gamepad;
        xinput_->previous_buttons = xinput_->buttons;
        xinput_->previous_merged_x = xinput_->merged_x;
        xinput_->previous_merged_y = xinput_->merged_y;
        xinput_->gamepad = input::XInputGamepad{};
        xinput_->buttons = 0;
        xinput_->merged_x = xinput_->merged_y = 0;
    }
    // The converted state is cleared for an XInput pad as for a DirectInput
    // one, so that no pad button reads as held while the window is inactive.
    previous_pad_ = pad_;
    pad_ = cleared_pad();
}

// The last values are saved before the read, so that a failed read also shows as a release of
// whatever was held.
win::Hresult DIApplication::PollXInput() {
    xinput_record_t& pad = *xinput_;
    pad.previous_gamepad = pad.gamepad;
    pad.previous_buttons = pad.buttons;
    pad.previous_merged_x = pad.merged_x;
    pad.previous_merged_y = pad.merged_y;
    input::XInputGamepad gamepad;
    const win::Dword error = pads_.XInputGetState(pad.user_index, gamepad);
    win::Hresult result = win::kSOk;
    if (error == 0) {
        pad.gamepad = gamepad;
        pad.buttons = gamepad.buttons;
        // The triggers become two extra button bits once they pass the threshold, which gives them
        // repeat timers like the real buttons.
        if (gamepad.left_trigger > kTriggerThreshold) pad.buttons |= kLeftTriggerBit;
        if (gamepad.right_trigger > kTriggerThreshold) pad.buttons |= kRightTriggerBit;
        const win::Word dpad = gamepad.buttons & (input::kXInputDpadUp | input::kXInputDpadDown |
                                                  input::kXInputDpadLeft | input::kXInputDpadRight);
        if (dpad == 0) {
            pad.merged_x = gamepad.thumb_lx;
            pad.merged_y = gamepad.thumb_ly;
        } else {
            const auto axis = [&](win::Word plus, win::Word minus) {
                // A direction counts as a full stick stroke. Opposite directions together give
                // 32767 - 32768 = -1, which the merge treats as resting.
                return ((dpad & plus) != 0 ? 32767 : 0) + ((dpad & minus) != 0 ? -32768 : 0);
            };
            pad.merged_x = MergeStickAndDpad(gamepad.thumb_lx,
                                             axis(input::kXInputDpadRight, input::kXInputDpadLeft),
                                             -32768, 32767);
            // Up is positive here, as on the XInput stick, unlike the converted state, where the
            // vertical axis points down.
            pad.merged_y = MergeStickAndDpad(gamepad.thumb_ly,
                                             axis(input::kXInputDpadUp, input::kXInputDpadDown),
                                             -32768, 32767);
        }
    } else {
        // An unplugged pad yields the success code kSFalse, so Poll does not log it each time
        // round.
        result =
            error == input::kErrorDeviceNotConnected ? win::kSFalse : hresult_from_win32(error);
        pad.gamepad = input::XInputGamepad{};
        pad.buttons = 0;
        pad.merged_x = pad.merged_y = 0;
    }
    previous_pad_ = pad_;
    pad_ = cleared_pad();
    if (error == 0) XInputToJoyState(pad.gamepad, range_minimum_, range_maximum_, pad_.joy);
    return result;
}

win::Hresult DIApplication::PollJoystick() {
    previous_pad_ = pad_;
    win::Hresult result = joystick_->Poll();
    // A failed poll usually means the device was lost, so it is acquired again and, if that works,
    // read in the same call.
    if (win::Failed(result)) result = joystick_->Acquire();
    if (win::Succeeded(result)) {
        pad_ = cleared_pad();
        result = joystick_->GetState(pad_.joy);
    }
    // Without a reading, the pad counts as released rather than keeping its last or a partly
    // filled state.
    if (win::Failed(result)) pad_ = cleared_pad();
    return result;
}

void DIApplication::MergePov() {
    input::DiJoyState2& joy = pad_.joy;
    if (caps_.povs >= 1 && joy.pov[0] != input::kPovCentred) {
        // Turns degrees clockwise from up into an angle from the right-hand axis with y pointing
        // down. Up (0) becomes 270 degrees, so x is 0 and y -1000 for a range of ±1000; 4500
        // becomes 315 degrees, giving 707 and -707.
        const double angle = (joy.pov[0] / 100.0 + 270.0) / 360.0 * 2.0 * std::numbers::pi;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // Each sign uses its own bound, so a range that is not symmetric is still reached exactly
        // on both sides.
        pad_.pov_x = static_cast<std::int32_t>(c >= 0 ? c * range_maximum_ : -c * range_minimum_);
        pad_.pov_y = static_cast<std::int32_t>(s >= 0 ? s * range_maximum_ : -s * range_minimum_);
        pad_.merged_x = MergeStickAndDpad(joy.x, pad_.pov_x, range_minimum_, range_maximum_);
        pad_.merged_y = MergeStickAndDpad(joy.y, pad_.pov_y, range_minimum_, range_maximum_);
    } else {
        pad_.pov_x = pad_.pov_y = 0;
        pad_.merged_x = joy.x;
        pad_.merged_y = joy.y;
    }
}

// Compares the current and previous snapshots, so it must run once per poll, after both are set.
// Every timer gets the same clock reading.
void DIApplication::StepTimers() {
    const double now = input_clock_;
    const auto step = [&](double& timer, bool is_held, bool was_held) {
        timer = step_repeat_timer(timer, is_held, was_held, now, repeat_delay_, repeat_interval_);
    };
    for (std::size_t i = 0; i < key_timers_.size(); ++i) {
        step(key_timers_[i], held(keys_[i]), held(previous_keys_[i]));
    }
    for (std::size_t i = 0; i < mouse_button_timers_.size(); ++i) {
        step(mouse_button_timers_[i], held(mouse_.buttons[i]), held(previous_mouse_.buttons[i]));
    }
    for (std::size_t i = 0; i < pad_button_timers_.size(); ++i) {
        step(pad_button_timers_[i], held(pad_.joy.buttons[i]), held(previous_pad_.joy.buttons[i]));
    }
    if (xinput_) {
        for (std::size_t bit = 0; bit < xinput_->timers.size(); ++bit) {
            step(xinput_->timers[bit], ((xinput_->buttons >> bit) & 1) != 0,
                 ((xinput_->previous_buttons >> bit) & 1) != 0);
        }
    }
    const std::int32_t t = pad_threshold_;
    // The order is left, right, up, down, and a value equal to the threshold already counts as
    // held.
    step(pad_direction_timers_[0], pad_.merged_x <= -t, previous_pad_.merged_x <= -t);
    step(pad_direction_timers_[1], pad_.merged_x >= t, previous_pad_.merged_x >= t);
    step(pad_direction_timers_[2], pad_.merged_y <= -t, previous_pad_.merged_y <= -t);
    step(pad_direction_timers_[3], pad_.merged_y >= t, previous_pad_.merged_y >= t);
}

win::Hresult DIApplication::Poll() {
    std::lock_guard guard(Lock());
    // Skips 0 when the counter wraps, so it is never 0 after a poll.
    if (++poll_count_ == 0) poll_count_ = 1;
    win::Hresult result = win::kSOk;
    // Without a window there is no focus to test, and input is always taken.
    if (window_ != nullptr && !host_.IsActiveWindow(window_)) {
        ReleaseInactive();
    } else {
        previous_keys_ = keys_;
        if (keyboard_) {
            // The copy has to come before EndUnpolled, which clears the keys that were tapped
            // since the last poll.
            keys_ = keyboard_->keys;
            EndUnpolled(keyboard_->keys, keyboard_->unpolled);
        }
        previous_mouse_ = mouse_;
        if (mouse_record_) {
            mouse_ = mouse_state_t{mouse_record_->x, mouse_record_->y, mouse_record_->wheel,
                                   mouse_record_->buttons};
            mouse_record_->x = mouse_record_->y = mouse_record_->wheel = 0;
            EndUnpolled(mouse_record_->buttons, mouse_record_->unpolled);
            // Swaps the snapshot only; the record stays in physical order for the messages that
            // follow.
            if (swap_buttons_ != 0) std::swap(mouse_.buttons[0], mouse_.buttons[1]);
            // The key block holds the mouse buttons' keys too, as Refresh
            // reads them: the menus take a click from the left button's key.
            for (std::size_t i = 0; i < std::size(kMouseButtonKeys); ++i)
                keys_[static_cast<std::size_t>(kMouseButtonKeys[i])] = mouse_.buttons[i];
        }
        if (xinput_) {
            result = PollXInput();
        } else if (joystick_) {
            result = PollJoystick();
        } else {
            // With no pad, previous and current are made equal, so no press or release shows.
            previous_pad_ = pad_;
        }
        MergePov();
    }
    // Also runs for an inactive window, so the timers see its cleared states as releases.
    StepTimers();
    // These two failures can last for many polls while another program holds the device, so they
    // are returned but not logged each time.
    if (win::Failed(result) && result != input::kDiErrOtherAppHasPrio &&
        result != input::kDiErrNotAcquired) {
        log_result("DIApplication::Poll", result);
    }
    return result;
}

// Builds the flag word that mouse messages carry, from the snapshot of the last Poll and not from
// the live key state.
win::Dword DIApplication::GetMouseKeyFlags() const {
    std::lock_guard guard(Lock());
    // A modifier can be recorded under its general code or under that of either side, depending on
    // how resolve_key or Refresh stored it, so all three are checked.
    const auto key = [&](int a, int b, int c) {
        return held(keys_[static_cast<std::size_t>(a)]) ||
               held(keys_[static_cast<std::size_t>(b)]) || held(keys_[static_cast<std::size_t>(c)]);
    };
    win::Dword flags = 0;
    if (held(mouse_.buttons[0])) flags |= win::kMkLButton;
    if (held(mouse_.buttons[1])) flags |= win::kMkRButton;
    if (key(win::kVkShift, win::kVkLShift, win::kVkRShift)) flags |= win::kMkShift;
    if (key(win::kVkControl, win::kVkLControl, win::kVkRControl)) flags |= win::kMkControl;
    if (held(mouse_.buttons[2])) flags |= win::kMkMButton;
    if (held(mouse_.buttons[3])) flags |= win::kMkXButton1;
    if (held(mouse_.buttons[4])) flags |= win::kMkXButton2;
    return flags;
}

namespace {

const char* device_type_name(win::Dword type) {
    switch (type) {
        case 0x12:
            return "mouse";
        case 0x13:
            return "keyboard";
        case 0x14:
            return "joystick";
        case 0x15:
            return "game pad";
        case 0x16:
            return "steering type";
        case 0x17:
            return "for Flight Simulator";
        case 0x18:
            return "for 1st person";
        case 0x1A:
            return "screen pointer";
        case 0x1B:
            return "remote control device";
        case 0x1C:
            return "supplemental";
        default:
            return "unknown";
    }
}

}  // namespace

void DIApplication::ReportDevice() {
    std::lock_guard guard(Lock());
    const char* type;
    if (xinput_) {
        log_printf("Game Controller: XInput");
        log_printf("  User index: %d", static_cast<int>(xinput_->user_index));
        type = "game pad";
    } else if (joystick_) {
        const input::JoystickInfo& info = joystick_->Info();
        log_printf("Game Controller: DirectInput");
        log_printf("  Device name: %s(%s)", info.product_name.c_str(), info.instance_name.c_str());
        log_printf("  Firmware Revision: %d", static_cast<int>(caps_.firmware_revision));
        log_printf("  Hardware Revision: %d", static_cast<int>(caps_.hardware_revision));
        log_printf("  Driver Version: %d", static_cast<int>(caps_.ff_driver_version));
        type = device_type_name(caps_.dev_type & 0xFF);
    } else {
        log_printf("Game Controller: No devices.");
        // Leaves before the common lines, which would only print empty capabilities.
        return;
    }
    log_printf("  Device Type: %s (0x%02x, sub:0x%02x)", type, caps_.dev_type & 0xFF,
               (caps_.dev_type >> 8) & 0xFF);
    log_printf("  Axes: %d", static_cast<int>(caps_.axes));
    log_printf("  Buttons: %d", static_cast<int>(caps_.buttons));
    log_printf("  POVs: %d", static_cast<int>(caps_.povs));
}

// Tells for each device whether raw input or the window-message fallback is in use;
// "Uninitialized" means its set-up method has not been called on this instance.
void DIApplication::ReportInputDevices() {
    std::lock_guard guard(Lock());
    if (mouse_record_) {
        log_printf("Mouse: %s", mouse_record_->raw ? "RawInput" : "WindowsMessage");
        if (swap_buttons_ != 0) log_printf("  Swap the left and right buttons.");
    } else {
        log_printf("Mouse: Uninitialized.");
    }
    if (keyboard_) {
        log_printf("Keyboard: %s", keyboard_->raw ? "RawInput" : "WindowsMessage");
    } else {
        log_printf("Keyboard: Uninitialized.");
    }
    ReportDevice();
}
