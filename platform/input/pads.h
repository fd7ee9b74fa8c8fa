// Game pads in the two shapes the game reads: XInput pads (button word,
// triggers 0-255, sticks -32768..32767, user index 0-3) made from the window
// system's game controllers, and DirectInput joysticks (axes in a set range,
// POV in hundredths of degrees, up to 128 buttons) made from its joysticks.
// The conversions are pure functions of device records; the devices are
// reached through PadDevices (SdlPads, or ScriptedPads for tests).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/guid.h"
#include "platform/win/types.h"

namespace input {

// XInput button bits.
inline constexpr win::Word kXInputDpadUp = 0x0001;
inline constexpr win::Word kXInputDpadDown = 0x0002;
inline constexpr win::Word kXInputDpadLeft = 0x0004;
inline constexpr win::Word kXInputDpadRight = 0x0008;
inline constexpr win::Word kXInputStart = 0x0010;
inline constexpr win::Word kXInputBack = 0x0020;
inline constexpr win::Word kXInputLeftThumb = 0x0040;
inline constexpr win::Word kXInputRightThumb = 0x0080;
inline constexpr win::Word kXInputLeftShoulder = 0x0100;
inline constexpr win::Word kXInputRightShoulder = 0x0200;
inline constexpr win::Word kXInputA = 0x1000;
inline constexpr win::Word kXInputB = 0x2000;
inline constexpr win::Word kXInputX = 0x4000;
inline constexpr win::Word kXInputY = 0x8000;

inline constexpr win::Dword kXInputUserCount = 4;
// Result of the XInput calls for a user index without a pad.
inline constexpr win::Dword kErrorDeviceNotConnected = 1167;

// DirectInput results.
inline constexpr win::Hresult kDiErrInputLost = static_cast<win::Hresult>(0x8007001E);
inline constexpr win::Hresult kDiErrNotAcquired = static_cast<win::Hresult>(0x8007000C);
inline constexpr win::Hresult kDiErrOtherAppHasPrio = static_cast<win::Hresult>(0x80070005);

struct XInputGamepad {
    win::Word buttons = 0;
    win::Byte left_trigger = 0;
    win::Byte right_trigger = 0;
    std::int16_t thumb_lx = 0;  // +x right
    std::int16_t thumb_ly = 0;  // +y up
    std::int16_t thumb_rx = 0;
    std::int16_t thumb_ry = 0;
    friend bool operator==(const XInputGamepad&, const XInputGamepad&) = default;
};

// A game controller as the window system reports it: axes in its own order
// (left x, left y, right x, right y with +y down; left and right trigger
// 0..32767) and its buttons in its own order (A, B, X, Y, back, guide, start,
// left stick, right stick, left shoulder, right shoulder, D-pad up, down,
// left, right).
struct ControllerRecord {
    std::array<std::int16_t, 6> axes{};
    std::array<bool, 15> buttons{};
};

XInputGamepad GamepadFromController(const ControllerRecord& record);

// The DirectInput joystick layout DIJOYSTATE2.
struct DiJoyState2 {
    win::Long x = 0, y = 0, z = 0;     // lX, lY, lZ
    win::Long rx = 0, ry = 0, rz = 0;  // lRx, lRy, lRz
    std::array<win::Long, 2> sliders{};
    std::array<win::Dword, 4> pov{};  // hundredths of degrees clockwise from up; 0xFFFFFFFF centred
    std::array<win::Byte, 128> buttons{};
    win::Long vx = 0, vy = 0, vz = 0, vrx = 0, vry = 0, vrz = 0;
    std::array<win::Long, 2> vsliders{};
    win::Long ax = 0, ay = 0, az = 0, arx = 0, ary = 0, arz = 0;
    std::array<win::Long, 2> asliders{};
    win::Long fx = 0, fy = 0, fz = 0, frx = 0, fry = 0, frz = 0;
    std::array<win::Long, 2> fsliders{};
};

inline constexpr win::Dword kPovCentred = 0xFFFFFFFF;

// Device capabilities (DIDEVCAPS).
struct DiDevCaps {
    win::Dword size = 44;
    win::Dword flags = 0;
    win::Dword dev_type = 0;  // low byte type, next byte subtype
    win::Dword axes = 0;
    win::Dword buttons = 0;
    win::Dword povs = 0;
    win::Dword ff_sample_period = 0;
    win::Dword ff_min_time_resolution = 0;
    win::Dword firmware_revision = 0;
    win::Dword hardware_revision = 0;
    win::Dword ff_driver_version = 0;
};
inline constexpr win::Dword kDiDcAttached = 0x1;
inline constexpr win::Dword kDi8DevTypeJoystick = 0x14;
inline constexpr win::Dword kDi8DevTypeGamepad = 0x15;

// A joystick as the window system reports it: axes -32768..32767 (at most 8
// used: x, y, z, rx, ry, rz, two sliders), hats as direction bits (1 up,
// 2 right, 4 down, 8 left; at most 4 used) and buttons (at most 128 used).
struct JoystickRecord {
    std::vector<std::int16_t> axes;
    std::vector<std::uint8_t> hats;
    std::vector<bool> buttons;
};

// Fills `state` from `record`, axes scaled to minimum..maximum.
void JoyStateFromJoystick(const JoystickRecord& record, win::Long minimum, win::Long maximum,
                          DiJoyState2& state);

struct JoystickInfo {
    win::Guid instance;
    std::string product_name;  // code page 932 text
    std::string instance_name;
    int joystick_id = 0;  // enumeration order; lower ids first
    DiDevCaps caps;
};

class Joystick {
public:
    virtual ~Joystick() = default;
    virtual win::Hresult Acquire() = 0;
    virtual win::Hresult Unacquire() = 0;
    virtual win::Hresult Poll() = 0;
    // Axes are scaled to the range of SetRange (-1000..1000 until set).
    virtual win::Hresult GetState(DiJoyState2& state) = 0;
    virtual win::Hresult SetRange(win::Long minimum, win::Long maximum) = 0;
    virtual const JoystickInfo& Info() const = 0;
};

class PadDevices {
public:
    virtual ~PadDevices() = default;
    // 0, or kErrorDeviceNotConnected with a zeroed state.
    virtual win::Dword XInputGetState(win::Dword user_index, XInputGamepad& gamepad) = 0;
    virtual win::Dword XInputGetCapabilities(win::Dword user_index) = 0;
    virtual std::vector<JoystickInfo> EnumGameControllers() = 0;
    // Null when no attached joystick has that instance.
    virtual std::unique_ptr<Joystick> CreateJoystick(const win::Guid& instance) = 0;
};

// The window system's game controllers and joysticks.
PadDevices& SdlPads();

// Pads whose states are fields: for tests.
class ScriptedPads final : public PadDevices {
public:
    struct ScriptedJoystick {
        JoystickInfo info;
        JoystickRecord record;
        win::Hresult poll_result = 0;
        win::Hresult acquire_result = 0;
    };

    win::Dword XInputGetState(win::Dword user_index, XInputGamepad& gamepad) override;
    win::Dword XInputGetCapabilities(win::Dword user_index) override;
    std::vector<JoystickInfo> EnumGameControllers() override;
    std::unique_ptr<Joystick> CreateJoystick(const win::Guid& instance) override;

    // Records of the XInput pads by user index; a pad is connected while set.
    std::array<std::shared_ptr<ControllerRecord>, kXInputUserCount> controllers;
    std::vector<std::shared_ptr<ScriptedJoystick>> joysticks;
};

}  // namespace input
