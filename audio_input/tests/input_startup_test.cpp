// The input start-up: repeat timing from the keyboard settings, the pad
// chosen by the settings, and the report.
#include "audio_input/input_startup.h"

#include <gtest/gtest.h>

#include "input_fixture.h"

namespace {

// Runs the start-up several times within one test, each time with other keyboard settings or pad
// settings, and reads the result from the input object. The object is fetched through Instance()
// after a start rather than through the fixture's input_, and the collected log shows the report
// and the failure message.
class InputStartupTest : public InputTest {};

TEST_F(InputStartupTest, RepeatTimingFromTheKeyboardSettings) {
    struct Case {
        bool available;
        int delay, speed;
        double expected_delay, expected_interval;
    };
    // Delay steps are a quarter second starting at 0.25, so 3 gives 1.0; speed 31 gives the
    // shortest interval and 0 the longest. The last row has the values of the second but is marked
    // unavailable, so the defaults 0.5 and 0.04 are expected instead.
    const Case cases[] = {
        {true, 1, 31, 0.5, 0.04},
        {true, 3, 0, 1.0, 0.48},
        {true, 0, 31, 0.25, 0.04},
        {false, 3, 0, 0.5, 0.04},
    };
    for (const Case& c : cases) {
        host_.has_repeat_settings = c.available;
        host_.delay = c.delay;
        host_.speed = c.speed;
        start_input_devices(window_, input_pad_settings_t{}, host_, pads_);
        DIApplication* input = DIApplication::Instance();
        EXPECT_DOUBLE_EQ(input->repeat_delay(), c.expected_delay);
        EXPECT_DOUBLE_EQ(input->repeat_interval(), c.expected_interval);
        EXPECT_TRUE(input->keyboard_raw());
        EXPECT_TRUE(input->mouse_raw());
    }
    // The log gathers the output of all four starts, so one matching report is enough.
    EXPECT_NE(Log().find("Mouse: RawInput\r\nKeyboard: RawInput\r\nGame Controller: No devices."),
              std::string::npos);
}

TEST_F(InputStartupTest, PadFromTheSettings) {
    input_pad_settings_t settings;
    EXPECT_FALSE(start_input_devices(window_, settings, host_, pads_));  // pads off
    EXPECT_EQ(DIApplication::Instance()->xinput(), nullptr);

    settings.pad_enable = true;
    // Automatic, nothing attached: XInput user 0, not connected yet.
    EXPECT_TRUE(start_input_devices(window_, settings, host_, pads_));
    ASSERT_NE(DIApplication::Instance()->xinput(), nullptr);
    // Choosing an unconnected XInput user still counts as success; only the missing attached flag
    // tells the difference.
    EXPECT_EQ(DIApplication::Instance()->pad_caps().flags, 0u);

    settings.pad_state = 2;
    settings.pad_user_index = 3;
    // Attached before the start, so that the caps read for user 3 report it as present.
    pads_.controllers[3] = std::make_shared<input::ControllerRecord>();
    EXPECT_TRUE(start_input_devices(window_, settings, host_, pads_));
    EXPECT_EQ(DIApplication::Instance()->xinput()->user_index, 3u);
    EXPECT_EQ(DIApplication::Instance()->pad_caps().flags, input::kDiDcAttached);

    settings.pad_state = 3;  // DirectInput by an instance that is not attached
    settings.pad_guid.bytes[0] = 42;
    EXPECT_FALSE(start_input_devices(window_, settings, host_, pads_));
    EXPECT_NE(Log().find("DIApplication::SetPadDevice: E_FAIL"), std::string::npos);
}

}  // namespace
