// The input record over the input object: directions, trigger axis and wheel
// notches as the game core's input device hands them over.
#include "core/input_info.h"

#include <gtest/gtest.h>

#include "core/shell.h"
#include "input_fixture.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "tests/support/manual_clock.h"

namespace {

class InputInfoTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        vessik::input_info::set_wheel_enable(true);
        UseWindowMessages();
    }
    void TearDown() override {
        vessik::input_info::set_wheel_enable(true);
        InputTest::TearDown();
    }

    // One sub-step: wheel movements, a poll and the record's update.
    void Step(std::initializer_list<int> wheel = {}) {
        for (int delta : wheel) Send(win::kWmMouseWheel, win::MakeWParam(0, delta), 0);
        input_->Poll();
        info_.update();
    }

    solvenk::testing::ManualClock clock_;
    vessik::input_info::input_inf_t info_;
};

TEST_F(InputInfoTest, WheelNotches) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> steps;  // wheel messages of each sub-step
        int notches;
    };
    const Case cases[] = {
        {"one click", {{120}}, 1},
        {"two clicks in one poll still count one", {{240}}, 1},
        {"small steps: one per 120", {{30}, {30}, {30}, {30}}, 1},
        {"small steps short of 120", {{30}, {30}, {30}}, 0},
        {"down", {{-120}, {-120}}, -2},
        {"back and forth", {{120}, {-120}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vessik::input_info::input_inf_t info;
        std::int64_t total = 0;
        for (const auto& step : c.steps) {
            for (int delta : step) {
                Send(win::kWmMouseWheel, win::MakeWParam(0, delta), 0);
                total += delta;
            }
            input_->Poll();
            info.update();
        }
        EXPECT_EQ(info.wheel_notches, c.notches);
        EXPECT_EQ(info.wheel_total, total);
    }
}

TEST_F(InputInfoTest, WheelSettingOffLeavesTheRecordUnchanged) {
    vessik::input_info::set_wheel_enable(false);
    Step({120});
    EXPECT_EQ(info_.wheel_notches, 0);
    EXPECT_EQ(info_.wheel_total, 0);
    EXPECT_EQ(info_.wheel_accumulator, vessik::input_info::input_inf_t::kWheelIdle);
}

TEST_F(InputInfoTest, StampsAndKeyDirections) {
    Key(win::kVkLeft, true, 0x4B, true);
    Step();
    EXPECT_EQ(info_.update_begin_stamp, 2u);
    EXPECT_EQ(info_.update_end_stamp, 2u);
    EXPECT_EQ(info_.keys.dir8, 6);
    EXPECT_EQ(info_.keys.repeat, 2);
    EXPECT_EQ(info_.any.active, 1);
    EXPECT_EQ(info_.pad_stick.active, -1);
    EXPECT_EQ(info_.trigger_active, -1);
    clock_.Advance(0.6);
    Step();
    EXPECT_EQ(info_.keys.repeat, 1);
}

TEST_F(InputInfoTest, PadSticksAndTriggers) {
    input::ControllerRecord& pad = UseXInputPad();
    pad.axes[1] = 32767;  // left stick fully down (the controller's +y is down)
    pad.axes[2] = 32767;  // right stick right
    pad.axes[4] = 32767;  // left trigger
    Step();
    EXPECT_EQ(info_.pad_stick.active, 2);
    EXPECT_EQ(info_.pad_stick.dir8, 4);
    EXPECT_EQ(info_.any.active, 2);  // nothing was key-driven: the stick first
    EXPECT_EQ(info_.right_stick.dir8, 2);
    EXPECT_EQ(info_.trigger_active, 2);
    EXPECT_FLOAT_EQ(info_.trigger_axis, 1.0f);

    pad.axes = {};
    pad.axes[5] = 20 * 129;  // a light touch of the right trigger stays inside the dead zone
    Key(win::kVkUp, true, 0x48, true);
    Step();
    EXPECT_EQ(info_.trigger_active, -1);
    EXPECT_FLOAT_EQ(info_.trigger_axis, -20.0f / 255.0f);
    EXPECT_EQ(info_.any.active, 1);
    EXPECT_EQ(info_.any.dir8, 0);
}

}  // namespace
