// Pad records to the XInput and DirectInput shapes.
#include "platform/input/pads.h"

#include <gtest/gtest.h>

namespace {

// Feeds hand-made records to the conversions from SDL's shapes to the XInput and DirectInput ones,
// so no device is needed. The cases sit at the edges: full deflection, rounding toward zero, hat
// directions, and more inputs than the target can hold. The last test covers the scripted pads'
// answers for devices that are not there.
TEST(GamepadFromController, AxesTriggersAndButtons) {
    struct Case {
        const char* name;
        std::int16_t y;
        std::int16_t expected_y;
    };
    const Case cases[] = {
        {"full up", -32768, 32767},  // inverted in 32 bits, then limited
        {"full down", 32767, -32767},
        {"rest", 0, 0},
        {"half down", 16384, -16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input::ControllerRecord record;
        // Axes 1 and 3 are the two vertical ones; the same value goes to both, since both sticks
        // must be inverted alike.
        record.axes[1] = c.y;
        record.axes[3] = c.y;
        const input::XInputGamepad gamepad = input::GamepadFromController(record);
        EXPECT_EQ(gamepad.thumb_ly, c.expected_y);
        EXPECT_EQ(gamepad.thumb_ry, c.expected_y);
    }

    input::ControllerRecord record;
    // Horizontal axes are not inverted, so the lowest value passes through unchanged.
    record.axes[0] = -32768;
    record.axes[4] = 32767;
    // Just above one trigger step: 129 / 128 gives 1, and full travel gives 32767 / 128 = 255.
    record.axes[5] = 129;
    record.buttons[0] = true;   // A
    record.buttons[5] = true;   // guide: no XInput bit
    record.buttons[6] = true;   // start
    record.buttons[14] = true;  // D-pad right
    const input::XInputGamepad gamepad = input::GamepadFromController(record);
    EXPECT_EQ(gamepad.thumb_lx, -32768);
    EXPECT_EQ(gamepad.left_trigger, 255);
    EXPECT_EQ(gamepad.right_trigger, 1);
    EXPECT_EQ(gamepad.buttons, input::kXInputA | input::kXInputStart | input::kXInputDpadRight);
}

TEST(JoyStateFromJoystick, AxesHatsAndButtons) {
    input::JoystickRecord record;
    record.axes = {-32768, 32767, 0, -16384, 16384, 1, -1, 100, /*ninth, ignored=*/5};
    record.hats = {0x1, 0x3, 0x6, 0x0, /*fifth, ignored=*/0x2};
    record.buttons.assign(140, false);
    record.buttons[0] = true;
    record.buttons[127] = true;
    // Past the 128 buttons of the state, so it must be ignored.
    record.buttons[139] = true;
    input::DiJoyState2 state;
    input::JoyStateFromJoystick(record, -1000, 1000, state);
    EXPECT_EQ(state.x, -1000);
    EXPECT_EQ(state.y, 1000);
    EXPECT_EQ(state.z, 0);
    EXPECT_EQ(state.rx, -500);
    EXPECT_EQ(state.ry, 500);
    // Raw 1 is a tiny fraction of a unit in the range of 1000 and must become 0; raw 100 is about
    // 3.05 and becomes 3.
    EXPECT_EQ(state.rz, 0);
    EXPECT_EQ(state.sliders[0], 0);
    EXPECT_EQ(state.sliders[1], 3);
    EXPECT_EQ(state.pov[0], 0u);
    // Directions are in hundredths of a degree, clockwise from up. Hat bits 0x1 (up) and 0x2
    // (right) together give 45 degrees, or 4500.
    EXPECT_EQ(state.pov[1], 4500u);
    EXPECT_EQ(state.pov[2], 13500u);
    EXPECT_EQ(state.pov[3], input::kPovCentred);
    EXPECT_EQ(state.buttons[0], 0x80);
    EXPECT_EQ(state.buttons[1], 0);
    EXPECT_EQ(state.buttons[127], 0x80);

    const std::pair<std::uint8_t, win::Dword> hats[] = {
        {0x2, 9000},  {0x4, 18000}, {0xC, 22500},
        {0x8, 27000}, {0x9, 31500}, {0x5, input::kPovCentred},
    };
    for (const auto& [hat, pov] : hats) {
        record.hats = {hat};
        input::JoyStateFromJoystick(record, -1000, 1000, state);
        EXPECT_EQ(state.pov[0], pov) << int{hat};
        // The state is reused and held 4500 here before, so this shows that hats absent from the
        // record are reset to centred. The pair 0x5, up with down, names no direction and is
        // centred too.
        EXPECT_EQ(state.pov[1], input::kPovCentred);
    }
}

TEST(ScriptedPads, ConnectedPadsAndJoysticks) {
    input::ScriptedPads pads;
    input::XInputGamepad gamepad;
    // Set beforehand so that the check below proves a failed call clears the state.
    gamepad.buttons = 1;
    EXPECT_EQ(pads.XInputGetState(0, gamepad), input::kErrorDeviceNotConnected);
    EXPECT_EQ(gamepad.buttons, 0);
    EXPECT_EQ(pads.XInputGetState(9, gamepad), input::kErrorDeviceNotConnected);
    pads.controllers[1] = std::make_shared<input::ControllerRecord>();
    EXPECT_EQ(pads.XInputGetCapabilities(1), 0u);
    win::Guid guid;
    guid.bytes[3] = 1;
    EXPECT_EQ(pads.CreateJoystick(guid), nullptr);
}

}  // namespace
