// The input object: repeat timers, key codes from scan codes, pads, the
// inactive window, refresh and the device report.
#include "audio_input/di_application.h"
#include "audio_input/input_device_adapter.h"

#include <gtest/gtest.h>

#include <functional>

#include "audio_input/keyboard_map.h"
#include "input_fixture.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

// SDL controller button order: A=0, ..., D-pad up=11, down=12, left=13, right=14.
constexpr std::size_t kPadA = 0;
// These constants index the `buttons` array of a ControllerRecord. The XInput state numbers its
// buttons differently: A is index 0 here, but bit 12 (0x1000) in `xinput()->buttons` and
// `xinput()->timers`.
constexpr std::size_t kPadUp = 11;
constexpr std::size_t kPadDown = 12;
constexpr std::size_t kPadLeft = 13;
constexpr std::size_t kPadRight = 14;

// One row of the repeat test: `set` feeds a press or release into the fixture, and `timer` reads
// back the one timer that this input should drive. The lambdas capture nothing and get the fixture
// as an argument, so the table can be built before a pad is plugged in.
struct TimerSource {
    const char* name;
    std::function<void(InputTest&, bool)> set;  // press (true) or release
    std::function<double(const DIApplication&)> timer;
};

// The using-declarations make these helpers public here, because the lambdas of the table call
// them through a RepeatTimerTest reference, and a derived test class may not reach protected base
// members through a reference to its base.
class RepeatTimerTest : public InputTest {
public:
    using InputTest::Key;
    using InputTest::Send;
    using InputTest::UseJoystick;
    using InputTest::UseXInputPad;
    // Null until a test stores the record that UseJoystick returns; the pad rows of the table
    // write through it, so it has to be set before their `set` runs.
    input::JoystickRecord* joystick = nullptr;
    input::ControllerRecord* controller = nullptr;
};

TEST_F(RepeatTimerTest, PressHoldRepeatAndReleaseForEveryKindOfInput) {
    UseWindowMessages();
    const TimerSource sources[] = {
        {"key", [](InputTest& t, bool down) { static_cast<RepeatTimerTest&>(t).Key('A', down); },
         [](const DIApplication& i) { return i.key_timers()['A']; }},
        {"mouse button",
         [](InputTest& t, bool down) {
             static_cast<RepeatTimerTest&>(t).Send(down ? win::kWmRButtonDown : win::kWmRButtonUp,
                                                   0, 0);
         },
         [](const DIApplication& i) { return i.mouse_button_timers()[1]; }},
        {"pad button",
         [](InputTest& t, bool down) {
             static_cast<RepeatTimerTest&>(t).joystick->buttons[3] = down;
         },
         [](const DIApplication& i) { return i.pad_button_timers()[3]; }},
        // The four pad directions at the threshold (500) and just inside it.
        {"pad left",
         [](InputTest& t, bool down) {
             // -16384 is half of the axis's negative range. The release goes to -16000 rather than
             // to 0, so the timer has to stop as soon as the stick is inside the threshold, not
             // only when it is centred.
             static_cast<RepeatTimerTest&>(t).joystick->axes[0] = down ? -16384 : -16000;
         },
         [](const DIApplication& i) { return i.pad_direction_timers()[0]; }},
        {"pad right",
         [](InputTest& t, bool down) {
             static_cast<RepeatTimerTest&>(t).joystick->axes[0] = down ? 16384 : 16000;
         },
         [](const DIApplication& i) { return i.pad_direction_timers()[1]; }},
        {"pad up",
         [](InputTest& t, bool down) {
             static_cast<RepeatTimerTest&>(t).joystick->axes[1] = down ? -16384 : -16000;
         },
         [](const DIApplication& i) { return i.pad_direction_timers()[2]; }},
        {"pad down",
         [](InputTest& t, bool down) {
             static_cast<RepeatTimerTest&>(t).joystick->axes[1] = down ? 16384 : 16000;
         },
         [](const DIApplication& i) { return i.pad_direction_timers()[3]; }},
    };
    joystick = &UseJoystick();
    for (const TimerSource& source : sources) {
        SCOPED_TRACE(source.name);
        // Each row starts the clock again at 0. That works because the row before it ended
        // released, with its timer back at 0, so no repeat time from a later moment is left over.
        PollAt(0.0);
        source.set(*this, true);
        PollAt(1.0);  // press: minus the first repeat time
        EXPECT_DOUBLE_EQ(source.timer(*input_), -1.5);
        PollAt(1.2);  // held, waiting
        EXPECT_DOUBLE_EQ(source.timer(*input_), 1.5);
        PollAt(1.5);  // the delay has passed: a repeat
        EXPECT_DOUBLE_EQ(source.timer(*input_), -1.54);
        PollAt(1.52);
        EXPECT_DOUBLE_EQ(source.timer(*input_), 1.54);
        // The repeat was due at 1.54, but the next one is counted from this poll: 1.60 + 0.04 =
        // 1.64, not 1.54 + 0.04 = 1.58. Missed repeats are dropped and not caught up.
        PollAt(1.60);  // one repeat per poll, even when polls are further apart
        EXPECT_DOUBLE_EQ(source.timer(*input_), -1.64);
        source.set(*this, false);
        PollAt(1.61);
        EXPECT_EQ(source.timer(*input_), 0.0);
    }
}

TEST_F(RepeatTimerTest, XInputBitsAndDirectionsRepeatAsKeysDo) {
    controller = &UseXInputPad();
    // Taken once and read after several polls, so the polls must update this same object in place.
    // It exists only while an XInput pad is selected, hence after UseXInputPad.
    const auto& pad = *input_->xinput();
    PollAt(0.0);
    controller->buttons[kPadA] = true;
    controller->axes[4] = 32767;  // left trigger: bit 16
    PollAt(2.0);
    // The index into `timers` is the number of the button's bit: 0x1000 is bit 12. Pressed at 2.0,
    // it is due again at 2.5, as a key would be.
    EXPECT_DOUBLE_EQ(pad.timers[12], -2.5);  // A is 0x1000
    EXPECT_DOUBLE_EQ(pad.timers[16], -2.5);
    PollAt(2.5);
    EXPECT_DOUBLE_EQ(pad.timers[12], -2.54);
    controller->buttons[kPadA] = false;
    controller->buttons[kPadUp] = true;  // up: merged y -1000
    PollAt(2.6);
    EXPECT_EQ(pad.timers[12], 0.0);
    // Directions are ordered left, right, up, down, so index 2 is up. The D-pad reaches this timer
    // through the merged stick value; pressed at 2.6, its first repeat is due at 3.1.
    EXPECT_DOUBLE_EQ(input_->pad_direction_timers()[2], -3.1);
    EXPECT_EQ(input_->pad_direction_timers()[3], 0.0);
}

// Windows reports both Shift, Ctrl or Alt keys under one key code. Shift is told apart by scan
// code (0x2A left, 0x36 right), Ctrl and Alt by the E0 prefix, and the same prefix turns Return
// into the keypad's Enter. Q checks that a plain key keeps its code.
TEST_F(InputTest, SidedModifiersAndKeypadEnterGetTheirOwnCodes) {
    struct Case {
        int vk;
        int scan;
        bool e0;
        int expected;
    };
    const Case cases[] = {
        {win::kVkShift, 0x2A, false, 0xA0},
        {win::kVkShift, 0x36, false, 0xA1},
        {win::kVkControl, 0x1D, false, 0xA2},
        {win::kVkControl, 0x1D, true, 0xA3},
        {win::kVkMenu, 0x38, false, 0xA4},
        {win::kVkMenu, 0x38, true, 0xA5},
        {win::kVkReturn, 0x1C, false, 0x0D},
        {win::kVkReturn, 0x1C, true, kVkNumpadEnter},
        {'Q', 0x10, false, 'Q'},
    };
    // The same table runs through both event paths, since window messages and raw input deliver
    // the scan code and the E0 flag in different forms but must end in the same key slot.
    for (bool raw : {false, true}) {
        if (raw) {
            UseRawInput();
        } else {
            UseWindowMessages();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (raw ? "raw " : "message ") << std::hex << c.expected);
            if (raw) {
                RawKey(c.vk, c.scan, c.e0, /*released=*/false);
            } else {
                Key(c.vk, true, c.scan, c.e0);
            }
            input_->Poll();
            EXPECT_EQ(input_->keys()[static_cast<std::size_t>(c.expected)], 0x80);
            // Reading the change flag also clears it, so a caller gets each change reported once.
            EXPECT_TRUE(input_->take_input_changed());
            if (raw) {
                RawKey(c.vk, c.scan, c.e0, /*released=*/true);
            } else {
                Key(c.vk, false, c.scan, c.e0);
            }
            input_->Poll();
            EXPECT_EQ(input_->keys()[static_cast<std::size_t>(c.expected)], 0);
        }
    }
}

TEST_F(InputTest, EachModeIgnoresTheOtherModesEvents) {
    UseRawInput();
    Key('W', true, 0x11);
    input_->Poll();
    EXPECT_EQ(input_->keys()['W'], 0);
    UseWindowMessages();
    RawKey('W', 0x11, false, false);
    input_->Poll();
    EXPECT_EQ(input_->keys()['W'], 0);
    // False means the message is not used up: even in the mode that reads keys from messages, the
    // window still gets them. Raw input messages differ and return true, as the mouse test shows.
    EXPECT_FALSE(Send(win::kWmKeyDown, 'W', 0));  // key messages go on to the window
}

// Movement and wheel belong to one poll and start again from 0 on the next, while buttons keep
// their state until an event changes it.
TEST_F(InputTest, MouseMovementButtonsAndWheelInBothModes) {
    UseWindowMessages();
    Send(win::kWmMouseMove, 0, win::MakeLParam(10, 20));
    // Two moves before one poll read as 15 and 18, the whole way to the last position, and not as
    // the step of 5 and -2 between the two messages.
    Send(win::kWmMouseMove, 0, win::MakeLParam(15, 18));
    // The high word of wParam says which X button it is; 2 stands for the second one, which lands
    // in mouse slot 4 and in the key slot of its virtual key.
    Send(win::kWmXButtonDown, win::MakeWParam(0, 2), 0);
    Send(win::kWmMouseWheel, win::MakeWParam(0, -120), 0);
    input_->Poll();
    EXPECT_EQ(input_->mouse().x, 15);
    EXPECT_EQ(input_->mouse().y, 18);
    EXPECT_EQ(input_->mouse().wheel, -120);
    EXPECT_EQ(input_->mouse().buttons[4], 0x80);
    EXPECT_EQ(input_->keys()[win::kVkXButton2], 0x80) << "a button is its key too";
    input_->Poll();  // movement is per poll
    EXPECT_EQ(input_->mouse().x, 0);
    EXPECT_EQ(input_->mouse().buttons[4], 0x80);

    UseRawInput();
    input::RawInput report;
    report.size = input::kRawMouseSize;
    report.mouse.last_x = -3;
    // One raw report can carry a button change and a wheel turn together; `button_data` then holds
    // the wheel distance, here 240, two notches of 120.
    report.mouse.button_flags = input::kRiMouseButtonDown[2] | input::kRiMouseWheel;
    report.mouse.button_data = 240;
    EXPECT_TRUE(Send(input::kWmInput, 0, input::StoreRawInput(report)));
    // The contents are the same as in the first report, so x staying at -3 below shows that only
    // the first one counted. The message is still taken as handled.
    report.size = input::kRawMouseSize - 1;  // too short: ignored
    EXPECT_TRUE(Send(input::kWmInput, 0, input::StoreRawInput(report)));
    input_->Poll();
    EXPECT_EQ(input_->mouse().x, -3);
    EXPECT_EQ(input_->mouse().wheel, 240);
    EXPECT_EQ(input_->mouse().buttons[2], 0x80);
    EXPECT_EQ(input_->keys()[win::kVkMButton], 0x80);
    // Compared for equality, so no other button's flag may be set, although the X button pressed
    // in message mode was never released by a message.
    EXPECT_EQ(input_->GetMouseKeyFlags(), win::kMkMButton);
}

// With swapped buttons Windows already sends WM_LBUTTONDOWN for the logical left button. Messages
// must therefore be taken as they come; swapping again would put this press in slot 1.
TEST_F(InputTest, SwappedButtonsReadAsTheLogicalButton) {
    host_.swapped = true;
    UseWindowMessages();
    Send(win::kWmLButtonDown, 0, 0);
    input_->Poll();
    EXPECT_EQ(input_->mouse().buttons[0], 0x80);
    EXPECT_EQ(input_->mouse().buttons[1], 0);
    EXPECT_EQ(input_->keys()[win::kVkLButton], 0x80);
    EXPECT_EQ(input_->keys()[win::kVkRButton], 0);
}

// A tap whose press and release both come between two polls (a slow frame,
// a touchpad's tap) reads as held for one poll, in both modes; a press held
// over a poll is released on the next as before.
TEST_F(InputTest, ATapBetweenTwoPollsIsHeldForOnePoll) {
    // Runs a tap and then an ordinary press through one input and says whether both read
    // correctly. `set` presses or releases, and `read` must fetch the live value at each call,
    // because the state changes with every poll.
    const auto tap_reads = [&](const std::function<void(bool)>& set, const auto& read) {
        set(true);
        set(false);
        input_->Poll();
        const bool seen = read() == 0x80;
        // The release was held back by one poll, so it has to show up here with no further event;
        // otherwise a tap would leave the key stuck down.
        input_->Poll();
        const bool released = read() == 0;
        set(true);
        input_->Poll();
        set(false);
        input_->Poll();
        // The second press was already seen by a poll, so its release takes effect on the very
        // next one and is not delayed as the tap's was.
        return seen && released && read() == 0;
    };
    const auto key_a = [&] { return input_->keys()['A']; };
    const auto left = [&] { return input_->mouse().buttons[0]; };
    UseWindowMessages();
    EXPECT_TRUE(tap_reads([&](bool down) { Key('A', down, 0x1E); }, key_a)) << "key message";
    EXPECT_TRUE(tap_reads(
        [&](bool down) { Send(down ? win::kWmLButtonDown : win::kWmLButtonUp, 0, 0); }, left))
        << "button message";
    UseRawInput();
    // The last argument of RawKey means released, the opposite of `down`, hence the negation.
    EXPECT_TRUE(tap_reads([&](bool down) { RawKey('A', 0x1E, false, !down); }, key_a)) << "raw key";
    EXPECT_TRUE(tap_reads(
        [&](bool down) {
            input::RawInput report;
            report.size = input::kRawMouseSize;
            report.mouse.button_flags =
                down ? input::kRiMouseButtonDown[0] : input::kRiMouseButtonUp[0];
            Send(input::kWmInput, 0, input::StoreRawInput(report));
        },
        left))
        << "raw button";
}

// Sticks are scaled to the range passed in and y is turned over, since XInput counts up as
// positive and a joystick counts down as positive. Both triggers share z, left positive and right
// negative, so they cancel. The POV angle is in hundredths of a degree clockwise from up.
TEST(PadConversion, XInputToJoyStateTable) {
    struct Case {
        const char* name;
        input::XInputGamepad gamepad;
        input::DiJoyState2 expected;
        // The hat angle has its own column; the loop compares only x, y and z of `expected` and
        // takes the angle from here.
        win::Dword pov;
    };
    const auto pad = [](std::int16_t lx, std::int16_t ly, std::uint8_t lt, std::uint8_t rt,
                        win::Word buttons = 0) {
        input::XInputGamepad g;
        g.thumb_lx = lx;
        g.thumb_ly = ly;
        g.left_trigger = lt;
        g.right_trigger = rt;
        g.buttons = buttons;
        return g;
    };
    const auto joy = [](win::Long x, win::Long y, win::Long z) {
        input::DiJoyState2 j;
        j.x = x;
        j.y = y;
        j.z = z;
        return j;
    };
    // Negating -32768 gives 32768, which does not fit in 16 bits, so y has to be widened first.
    // The two ends are not alike: full down reaches 1000, while full up becomes -32767, one short
    // of the value that maps to -1000, and is cut to -999.
    const Case cases[] = {
        {"left full", pad(-32768, 0, 0, 0), joy(-1000, 0, 0), input::kPovCentred},
        {"right full", pad(32767, 0, 0, 0), joy(1000, 0, 0), input::kPovCentred},
        {"down full, inverted in 32 bits", pad(0, -32768, 0, 0), joy(0, 1000, 0),
         input::kPovCentred},
        {"up full", pad(0, 32767, 0, 0), joy(0, -999, 0), input::kPovCentred},
        {"half", pad(16384, -16384, 0, 0), joy(500, 500, 0), input::kPovCentred},
        {"left trigger", pad(0, 0, 255, 0), joy(0, 0, 1000), input::kPovCentred},
        {"right trigger", pad(0, 0, 0, 255), joy(0, 0, -1000), input::kPovCentred},
        {"both triggers", pad(0, 0, 255, 255), joy(0, 0, 0), input::kPovCentred},
        {"up", pad(0, 0, 0, 0, input::kXInputDpadUp), joy(0, 0, 0), 0},
        {"up right", pad(0, 0, 0, 0, input::kXInputDpadUp | input::kXInputDpadRight), joy(0, 0, 0),
         4500},
        {"right", pad(0, 0, 0, 0, input::kXInputDpadRight), joy(0, 0, 0), 9000},
        {"down right", pad(0, 0, 0, 0, input::kXInputDpadDown | input::kXInputDpadRight),
         joy(0, 0, 0), 13500},
        {"down", pad(0, 0, 0, 0, input::kXInputDpadDown), joy(0, 0, 0), 18000},
        {"down left", pad(0, 0, 0, 0, input::kXInputDpadDown | input::kXInputDpadLeft),
         joy(0, 0, 0), 22500},
        {"left", pad(0, 0, 0, 0, input::kXInputDpadLeft), joy(0, 0, 0), 27000},
        {"up left", pad(0, 0, 0, 0, input::kXInputDpadUp | input::kXInputDpadLeft), joy(0, 0, 0),
         31500},
        {"up and down cancel", pad(0, 0, 0, 0, input::kXInputDpadUp | input::kXInputDpadDown),
         joy(0, 0, 0), input::kPovCentred},
        {"all four cancel", pad(0, 0, 0, 0, 0x000F), joy(0, 0, 0), input::kPovCentred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input::DiJoyState2 state;
        // 0 is a valid angle meaning up, so an untouched hat must hold the centred value and not
        // zeros.
        state.pov.fill(input::kPovCentred);
        XInputToJoyState(c.gamepad, -1000, 1000, state);
        EXPECT_EQ(state.x, c.expected.x);
        EXPECT_EQ(state.y, c.expected.y);
        EXPECT_EQ(state.z, c.expected.z);
        EXPECT_EQ(state.pov[0], c.pov);
    }
}

// The arguments are stick, D-pad, minimum and maximum. A value counts once it is more than a third
// of the way out, about 333 of 1000: a stick at 300 is ignored against a D-pad at -1000, while 600
// and 1000 average to 800.
TEST(PadConversion, MergeStickAndDpad) {
    EXPECT_EQ(MergeStickAndDpad(0, 1000, -1000, 1000), 1000);      // the D-pad alone
    EXPECT_EQ(MergeStickAndDpad(800, 0, -1000, 1000), 800);        // the stick alone
    EXPECT_EQ(MergeStickAndDpad(600, 1000, -1000, 1000), 800);     // both: the average
    EXPECT_EQ(MergeStickAndDpad(300, -1000, -1000, 1000), -1000);  // stick inside a third
    EXPECT_EQ(MergeStickAndDpad(100, 200, -1000, 1000), 200);      // neither: the D-pad value
    // Both values sit at the lower end of the 16-bit range; their sum of -65536 needs a wider type
    // before it is halved back to -32768.
    EXPECT_EQ(MergeStickAndDpad(-32768, -32768, -32768, 32767), -32768);
}

TEST_F(InputTest, XInputPadReadsAsAJoystickWithTheDpadMergedIntoTheStick) {
    input::ControllerRecord& pad = UseXInputPad();
    pad.buttons[kPadUp] = true;
    input_->Poll();
    EXPECT_EQ(input_->pad().merged_x, 0);
    EXPECT_EQ(input_->pad().merged_y, -1000);
    // The same D-pad press is kept in two scales: the joystick view runs from -1000 to 1000 with
    // up negative, the XInput view uses stick units with up positive.
    EXPECT_EQ(input_->xinput()->merged_y, 32767);
    pad.buttons[kPadUp] = false;
    pad.buttons[kPadRight] = true;
    input_->Poll();
    EXPECT_EQ(input_->pad().merged_x, 1000);
    EXPECT_EQ(input_->pad().merged_y, 0);
    pad.buttons[kPadDown] = true;
    input_->Poll();
    EXPECT_EQ(input_->pad().joy.pov[0], 13500u);
    // On a diagonal each axis is shortened to 1000 / √2, about 707, so the direction has the same
    // length as a straight one.
    EXPECT_EQ(input_->pad().merged_x, 707);
    EXPECT_EQ(input_->pad().merged_y, 707);
    pad.buttons[kPadRight] = pad.buttons[kPadDown] = false;
    pad.buttons[kPadLeft] = true;
    pad.axes[0] = -32768;  // the stick agrees: the average keeps the sign
    input_->Poll();
    EXPECT_EQ(input_->pad().merged_x, -1000);
    pad.buttons[kPadA] = true;
    pad.axes[5] = 32767;  // right trigger
    input_->Poll();
    // The joystick view has A as button 0, whereas the XInput view has it at bit 12.
    EXPECT_EQ(input_->pad().joy.buttons[0], 0x80);
    EXPECT_EQ(input_->xinput()->buttons & (kLeftTriggerBit | kRightTriggerBit), kRightTriggerBit);
    EXPECT_EQ(vessik::mouse_capture_flags(), 2u);
}

TEST_F(InputTest, ADisconnectedXInputPadReadsAsNothingWithResultOne) {
    input::ControllerRecord& pad = UseXInputPad();
    pad.buttons[kPadA] = true;
    input_->Poll();
    // The fixture drops the controller behind the selected slot, as if it were unplugged. The
    // `pad` reference may no longer point to a live record, so it is not used after this.
    pads_.controllers[0].reset();
    // S_FALSE is a success code: an absent pad is an ordinary state that reads as all released and
    // leaves no log line, unlike a real failure.
    EXPECT_EQ(input_->Poll(), win::kSFalse);
    EXPECT_EQ(input_->pad().joy.buttons[0], 0);
    EXPECT_EQ(input_->xinput()->buttons, 0u);
    EXPECT_EQ(Log().find("DIApplication::Poll"), std::string::npos);
}

TEST_F(InputTest, AnInactiveWindowReleasesEveryKeyButtonAndPadOnTheNextPoll) {
    for (bool xinput : {true, false}) {
        SCOPED_TRACE(xinput ? "XInput" : "DirectInput");
        UseWindowMessages();
        host_.active = true;
        if (xinput) {
            UseXInputPad().buttons[kPadA] = true;
        } else {
            // The round before left an XInput controller plugged in; it is taken out so that this
            // round runs on the DirectInput joystick alone.
            pads_.controllers = {};
            UseJoystick().buttons[0] = true;
        }
        Key('Z', true, 0x2C);
        Send(win::kWmLButtonDown, 0, 0);
        PollAt(0.0);
        // Both inputs must be down first, or the checks after losing the window would pass on a
        // state that was idle all along.
        ASSERT_EQ(input_->keys()['Z'], 0x80);
        ASSERT_EQ(input_->pad().joy.buttons[0], 0x80);

        host_.active = false;
        PollAt(0.1);
        EXPECT_EQ(input_->keys()['Z'], 0);
        // The previous state still shows the key down, so code that compares the two states sees
        // an ordinary release on this poll.
        EXPECT_EQ(input_->previous_keys()['Z'], 0x80);
        EXPECT_EQ(input_->mouse().buttons[0], 0);
        EXPECT_EQ(input_->pad().joy.buttons[0], 0);
        EXPECT_EQ(input_->pad().joy.pov[0], input::kPovCentred);
        EXPECT_EQ(input_->key_timers()['Z'], 0.0);
        EXPECT_EQ(input_->pad_button_timers()[0], 0.0);
        if (xinput) {
            EXPECT_EQ(input_->xinput()->buttons, 0u);
            EXPECT_EQ(input_->xinput()->timers[12], 0.0);
        }
        // The key stays released when the window comes back, until pressed again.
        host_.active = true;
        PollAt(0.2);
        EXPECT_EQ(input_->keys()['Z'], 0);
    }
}

// Refresh needs neither messages nor a Poll: false copies what the host reports as held right now,
// true clears the state even though the host still reports both as down.
TEST_F(InputTest, RefreshReadsTheAsynchronousStateOrClears) {
    UseWindowMessages();
    host_.async_keys['K'] = true;
    host_.async_keys[win::kVkRButton] = true;
    input_->Refresh(false);
    EXPECT_EQ(input_->keys()['K'], 0x80);
    EXPECT_EQ(input_->mouse().buttons[1], 0x80);
    EXPECT_TRUE(input_->take_input_changed());
    EXPECT_FALSE(input_->take_input_changed());
    input_->Refresh(true);
    EXPECT_EQ(input_->keys()['K'], 0);
    EXPECT_EQ(input_->mouse().buttons[1], 0);
}

// Mouse and keyboard choose their modes separately. Raw input fails for the mouse with Windows
// error 5, logged as HRESULT 0x80070005, and the mouse falls back to window messages; with the
// error gone the keyboard gets raw input.
TEST_F(InputTest, ReportNamesDevicesAndModes) {
    host_.raw_input_error = 5;
    input_->SetMouseDevice();
    host_.raw_input_error = 0;
    input_->SetKeyboardDevice();
    UseJoystick(16);
    input_->ReportInputDevices();
    const std::string log = Log();
    EXPECT_NE(log.find("DIApplication::SetMouseDevice: RawInput initialize error. 0x80070005"),
              std::string::npos);
    EXPECT_NE(log.find("Mouse: WindowsMessage"), std::string::npos);
    EXPECT_NE(log.find("Keyboard: RawInput"), std::string::npos);
    EXPECT_NE(log.find("Game Controller: DirectInput"), std::string::npos);
    EXPECT_NE(log.find("  Device name: Pad(Pad 1)"), std::string::npos);
    EXPECT_NE(log.find("  Device Type: joystick (0x14, sub:0x00)"), std::string::npos);
    EXPECT_NE(log.find("  Buttons: 16"), std::string::npos);

    // Emptied so that the search below can only match the new report; it looks for one unbroken
    // string, which also fixes the order of the lines.
    log_.clear();
    UseXInputPad();
    input_->ReportDevice();
    EXPECT_NE(Log().find("Game Controller: XInput\r\n  User index: 0\r\n  Device Type: game pad "
                         "(0x15, sub:0x02)\r\n  Axes: 5\r\n  Buttons: 10\r\n  POVs: 1"),
              std::string::npos);
}

TEST_F(InputTest, PadChoice) {
    // With no GUID and the user count as index, no particular pad is asked for. Finding none is
    // S_FALSE, not an error, so the test compares the exact value instead of the sign.
    EXPECT_EQ(input_->SetPadDevice(nullptr, input::kXInputUserCount),
              win::kSFalse);  // nothing attached
    input_->ReportDevice();
    EXPECT_NE(Log().find("Game Controller: No devices."), std::string::npos);
    pads_.controllers[2] = std::make_shared<input::ControllerRecord>();
    EXPECT_EQ(input_->SetPadDevice(nullptr, input::kXInputUserCount), win::kSOk);
    ASSERT_NE(input_->xinput(), nullptr);
    // Slots 0 and 1 are empty, so the search has to go on past them to the controller in slot 2.
    EXPECT_EQ(input_->xinput()->user_index, 2u);
    EXPECT_EQ(input_->pad_minimum(), -1000);
    win::Guid unknown;
    unknown.bytes[0] = 99;
    EXPECT_LT(input_->SetPadDevice(&unknown, input::kXInputUserCount), 0);
    EXPECT_NE(Log().find("DIApplication::SetPadDevice: "), std::string::npos);
}

TEST_F(InputTest, ALostJoystickIsAcquiredAgainAndLogsOnlyRealFailures) {
    auto& record = UseJoystick();
    auto& joystick = *pads_.joysticks.back();
    record.buttons[1] = true;
    // The device refuses the poll but can be acquired again, so the same Poll call acquires it,
    // reads it and reports success with the button down.
    joystick.poll_result = input::kDiErrNotAcquired;
    joystick.acquire_result = win::kSOk;
    EXPECT_EQ(input_->Poll(), win::kSOk);
    EXPECT_EQ(input_->pad().joy.buttons[1], 0x80);
    joystick.acquire_result = input::kDiErrNotAcquired;
    EXPECT_EQ(input_->Poll(), input::kDiErrNotAcquired);
    EXPECT_EQ(input_->pad().joy.buttons[1], 0);
    // Checked before the E_FAIL step because the log only grows. A joystick that is merely not
    // acquired returns its error and reads as released, without a line on each poll.
    EXPECT_EQ(Log().find("DIApplication::Poll"), std::string::npos);
    joystick.acquire_result = win::kEFail;
    input_->Poll();
    EXPECT_NE(Log().find("DIApplication::Poll: E_FAIL"), std::string::npos);
    joystick.acquire_result = input::kDiErrInputLost;  // never comes back: no endless retry
    EXPECT_EQ(input_->SetAcquire(kAcquirePad, true), input::kDiErrInputLost);
    EXPECT_NE(Log().find("DIApplication::SetAcquire: 0x8007001e"), std::string::npos);
}

TEST_F(InputTest, TheCoreInputDeviceReachesTheInputObject) {
    vessik::di_input_device_t device;
    UseWindowMessages();
    Key('B', true, 0x30);
    // No Poll comes before this: the message alone sets the flag, and the adapter, which was given
    // no input object, finds the current one itself.
    EXPECT_TRUE(device.take_input_changed());
    EXPECT_FALSE(device.take_input_changed());
    DIApplication::Shutdown();
    EXPECT_FALSE(device.take_input_changed());
    // With the input object shut down the adapter still answers, with false or E_FAIL, so its
    // callers need not know whether input is running.
    EXPECT_EQ(device.set_acquire(kAcquirePad, true), win::kEFail);
}

}  // namespace
