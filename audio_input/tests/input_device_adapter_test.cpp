// The input object seen through the game core's input device.
#include "audio_input/input_device_adapter.h"

#include <gtest/gtest.h>

#include "core/skip_input.h"
#include "input_fixture.h"
#include "platform/win/window_keys.h"

namespace {

class InputDeviceAdapterTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        vessik::core::set_input_device(&device_);
    }
    void TearDown() override {
        vessik::core::set_input_device(nullptr);
        vessik::core::reset_skip_input_for_testing();
        InputTest::TearDown();
    }

    vessik::di_input_device_t device_;
};

TEST_F(InputDeviceAdapterTest, KeysPadButtonsAndTheClock) {
    UseWindowMessages();
    input::ControllerRecord& pad = UseXInputPad();
    pad.buttons[1] = true;  // B: button index 1
    Key(win::kVkControl, true, 0x1D, true);
    const std::int32_t polls = device_.poll_counter();
    device_.advance_clock(0.25);
    device_.poll();
    EXPECT_EQ(device_.poll_counter(), polls + 1);
    EXPECT_DOUBLE_EQ(input_->input_clock(), 0.25);
    EXPECT_EQ(device_.key_state(win::kVkRControl, false), 0x80);
    EXPECT_EQ(device_.key_state(win::kVkRControl, true), 0);
    EXPECT_EQ(device_.key_state(300, false), 0);
    EXPECT_EQ(device_.pad_button_state(1, false), 0x80);
    EXPECT_EQ(device_.pad_button_state(128, false), 0);
    // The game core's skip test reads the right Control key through the device.
    EXPECT_TRUE(vessik::core::is_skip_held());

    pad.axes[4] = 32767;  // a held trigger makes the pad's buttons not count
    device_.poll();
    EXPECT_EQ(device_.mouse_capture_flags(), 1u);
    EXPECT_FALSE(vessik::core::pad_button_held(2));
}

TEST_F(InputDeviceAdapterTest, WithoutAnInputObjectNothingIsHeld) {
    DIApplication::Shutdown();
    EXPECT_EQ(device_.poll_counter(), 0);
    EXPECT_EQ(device_.key_state('A', false), 0);
    vessik::core::input_snapshot_t snapshot;
    EXPECT_FALSE(device_.read_snapshot(snapshot));
}

}  // namespace
