// Conversions of pad records and the scripted pads.
#include "platform/input/pads.h"

#include <algorithm>

#include "platform/win/hresult.h"

namespace input {
namespace {

// Inverts a vertical axis in 32 bits: -32768 becomes 32767, not itself.
std::int16_t Invert(std::int16_t value) {
    return static_cast<std::int16_t>(
        std::min<std::int32_t>(-static_cast<std::int32_t>(value), 32767));
}

win::Byte Trigger(std::int16_t value) {
    // A negative value counts as released. 32767 gives 255 and 16384 gives 127, as the division
    // rounds down; the largest product, 32767 * 255, still fits 32 bits.
    return static_cast<win::Byte>(std::max<std::int32_t>(value, 0) * 255 / 32767);
}

win::Long ScaleAxis(std::int16_t value, win::Long minimum, win::Long maximum) {
    // The negative side has one step more than the positive one, so each side has its own divisor
    // and both ends are reached exactly. With -1000..1000, -32768 gives -1000, -16384 gives -500
    // and 32767 gives 1000. The products are taken in 64 bits because the range limits may be
    // large.
    if (value < 0)
        return static_cast<win::Long>(std::int64_t{value} * -std::int64_t{minimum} / 32768);
    return static_cast<win::Long>(std::int64_t{value} * maximum / 32767);
}

win::Dword PovFromHat(std::uint8_t hat) {
    // Only the four direction bits count. Two neighbours make a diagonal, such as up 1 + right 2 =
    // 3 for 4500; no direction or an opposite pair falls through to centred.
    switch (hat & 0x0F) {
        case 0x1:
            return 0;
        case 0x3:
            return 4500;
        case 0x2:
            return 9000;
        case 0x6:
            return 13500;
        case 0x4:
            return 18000;
        case 0xC:
            return 22500;
        case 0x8:
            return 27000;
        case 0x9:
            return 31500;
        default:
            return kPovCentred;
    }
}

class ScriptedJoystickDevice final : public Joystick {
public:
    explicit ScriptedJoystickDevice(std::shared_ptr<ScriptedPads::ScriptedJoystick> source)
        : source_(std::move(source)) {}

    win::Hresult Acquire() override { return source_->acquire_result; }
    win::Hresult Unacquire() override { return win::kSOk; }
    win::Hresult Poll() override { return source_->poll_result; }
    win::Hresult GetState(DiJoyState2& state) override {
        // The record is converted anew at each call, so a change a test makes to it shows in the
        // next state.
        JoyStateFromJoystick(source_->record, minimum_, maximum_, state);
        return win::kSOk;
    }
    win::Hresult SetRange(win::Long minimum, win::Long maximum) override {
        minimum_ = minimum;
        maximum_ = maximum;
        return win::kSOk;
    }
    const JoystickInfo& Info() const override { return source_->info; }

private:
    // Shared with the ScriptedPads list, so the joystick's data stays alive even if it is taken
    // off that list.
    std::shared_ptr<ScriptedPads::ScriptedJoystick> source_;
    // The range belongs to this device object: a second device made for the same joystick starts
    // again at -1000..1000.
    win::Long minimum_ = -1000;
    win::Long maximum_ = 1000;
};

}  // namespace

XInputGamepad GamepadFromController(const ControllerRecord& record) {
    // Button bits in the controller's button order.
    constexpr win::Word kBits[15] = {
        kXInputA,
        kXInputB,
        kXInputX,
        kXInputY,
        kXInputBack,
        /*guide=*/0,
        kXInputStart,
        kXInputLeftThumb,
        kXInputRightThumb,
        kXInputLeftShoulder,
        kXInputRightShoulder,
        kXInputDpadUp,
        kXInputDpadDown,
        kXInputDpadLeft,
        kXInputDpadRight,
    };
    XInputGamepad gamepad;
    for (std::size_t i = 0; i < record.buttons.size(); ++i) {
        // The bit is looked up by the button's position, so the table must keep the record's
        // order. The guide button has the entry 0 and therefore leaves the word unchanged.
        if (record.buttons[i]) gamepad.buttons = static_cast<win::Word>(gamepad.buttons | kBits[i]);
    }
    gamepad.thumb_lx = record.axes[0];
    // Only the vertical axes are turned round, since the record counts down as positive and XInput
    // counts up: 20000 becomes -20000.
    gamepad.thumb_ly = Invert(record.axes[1]);
    gamepad.thumb_rx = record.axes[2];
    gamepad.thumb_ry = Invert(record.axes[3]);
    gamepad.left_trigger = Trigger(record.axes[4]);
    gamepad.right_trigger = Trigger(record.axes[5]);
    return gamepad;
}

void JoyStateFromJoystick(const JoystickRecord& record, win::Long minimum, win::Long maximum,
                          DiJoyState2& state) {
    // Clearing first leaves 0 in the axes and buttons the record lacks, and in the velocity,
    // acceleration and force fields, which are not filled here.
    state = DiJoyState2{};
    // The order of these pointers decides which axis goes where: the third goes to z and the
    // seventh to the first slider.
    win::Long* axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                          &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
    for (std::size_t i = 0; i < record.axes.size() && i < 8; ++i) {
        *axes[i] = ScaleAxis(record.axes[i], minimum, maximum);
    }
    for (std::size_t i = 0; i < state.pov.size(); ++i) {
        // A missing hat must read as centred, because 0 would mean that it points up.
        state.pov[i] = i < record.hats.size() ? PovFromHat(record.hats[i]) : kPovCentred;
    }
    for (std::size_t i = 0; i < record.buttons.size() && i < state.buttons.size(); ++i) {
        // A pressed button sets the high bit of its byte, as DirectInput does.
        state.buttons[i] = record.buttons[i] ? 0x80 : 0;
    }
}

win::Dword ScriptedPads::XInputGetState(win::Dword user_index, XInputGamepad& gamepad) {
    gamepad = XInputGamepad{};
    // The index is tested before it is used, so an index of 4 or more never reaches the array.
    if (user_index >= kXInputUserCount || !controllers[user_index]) return kErrorDeviceNotConnected;
    gamepad = GamepadFromController(*controllers[user_index]);
    return 0;
}

win::Dword ScriptedPads::XInputGetCapabilities(win::Dword user_index) {
    return user_index < kXInputUserCount && controllers[user_index] ? 0 : kErrorDeviceNotConnected;
}

std::vector<JoystickInfo> ScriptedPads::EnumGameControllers() {
    std::vector<JoystickInfo> infos;
    for (const auto& joystick : joysticks) infos.push_back(joystick->info);
    return infos;
}

std::unique_ptr<Joystick> ScriptedPads::CreateJoystick(const win::Guid& instance) {
    for (const auto& joystick : joysticks) {
        if (joystick->info.instance == instance) {
            // The new device shares the joystick's record, so several devices can read the same
            // one.
            return std::make_unique<ScriptedJoystickDevice>(joystick);
        }
    }
    return nullptr;
}

}  // namespace input
