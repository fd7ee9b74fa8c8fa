// The core's input record over a test input layer: initial values, the stamps,
// the any-source state, the pad range, the trigger dead zone, wheel notches
// and the cursor.
#include "core/input_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/elapsed_clock.h"
#include "core/key_assignment.h"
#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

class InputInfoTest : public SceneTest {
protected:
    void TearDown() override {
        input_info::set_wheel_enable(true);
        reset_key_assignments_for_testing();
    }
    // One sub-step: keys held now (the previous poll's become previous).
    void Step(std::initializer_list<int> held = {}) {
        input.poll();
        input.keys.fill(0);
        for (int vk : held) input.keys[static_cast<std::size_t>(vk)] = 0x80;
        info.update();
    }

    input_info::input_inf_t info;
};

TEST_F(InputInfoTest, StartsClearedAndWithoutAnInputObjectOnlyTheStampsMove) {
    EXPECT_TRUE(std::isnan(info.cursor().x()));
    EXPECT_TRUE(std::isnan(info.cursor().y()));
    EXPECT_FALSE(info.cursor().inside());
    EXPECT_EQ(info.update_begin_stamp, 1u);
    EXPECT_EQ(info.update_end_stamp, 1u);
    EXPECT_EQ(info.cursor_stamp, 1u);
    EXPECT_EQ(info.any.active, -1);
    EXPECT_EQ(info.trigger_active, -1);
    EXPECT_EQ(info.wheel_accumulator, 2147483647);

    core::set_input_device(nullptr);
    info.update();
    EXPECT_EQ(info.update_begin_stamp, 2u);
    EXPECT_EQ(info.update_end_stamp, 2u);
    EXPECT_EQ(info.any.active, -1);

    // The stamps skip 0 when they wrap.
    info.update_begin_stamp = info.update_end_stamp = 0xFFFFFFFFu;
    info.update();
    EXPECT_EQ(info.update_begin_stamp, 1u);
    EXPECT_EQ(info.update_end_stamp, 1u);
}

TEST_F(InputInfoTest, KeysRepeatOnTheSceneClockAndTheAnyStateFollowsTheLastSource) {
    input.snapshot.pad_minimum = -1000;
    input.snapshot.pad_maximum = 1000;
    Step({0x25});  // left arrow
    EXPECT_EQ(info.keys.dir8, 6);
    EXPECT_EQ(info.keys.repeat, 2);
    EXPECT_EQ(info.any.active, 1);
    clock.Advance(0.3);
    Step({0x25});
    EXPECT_EQ(info.keys.repeat, -1);
    clock.Advance(0.21);
    Step({0x25});
    EXPECT_EQ(info.keys.repeat, 1);

    // Key-driven, the any state keeps to the keys while one is held...
    input.snapshot.merged_y = -1000;  // pad up
    Step({0x25});
    EXPECT_EQ(info.any.active, 1);
    EXPECT_EQ(info.any.dir8, 6);
    EXPECT_EQ(info.pad_stick.dir8, 0);
    // ...and falls back to the stick when the keys are released.
    Step();
    EXPECT_EQ(info.any.active, 2);
    EXPECT_EQ(info.any.dir8, 0);
    // Stick-driven, it keeps to the stick even with a key held.
    Step({0x27});
    EXPECT_EQ(info.any.active, 2);
    EXPECT_EQ(info.keys.dir8, 2);
}

TEST_F(InputInfoTest, PadRangeIsAsymmetricAndTheRightStickNeedsAnXInputPad) {
    input.snapshot.pad_minimum = -500;
    input.snapshot.pad_maximum = 1000;
    input.snapshot.merged_x = -250;  // half of the negative range: outside 0.4
    Step();
    EXPECT_EQ(info.pad_stick.active, 2);
    EXPECT_EQ(info.pad_stick.dir8, 6);
    EXPECT_FLOAT_EQ(info.pad_stick.magnitude, 0.5f);
    input.snapshot.merged_x = 400;  // exactly 0.4 of the positive range: at rest
    Step();
    EXPECT_EQ(info.pad_stick.active, -1);

    input.snapshot.right_x = 32767;
    input.snapshot.left_trigger = 255;
    Step();
    EXPECT_EQ(info.right_stick.active, -1) << "without an XInput pad";
    EXPECT_EQ(info.trigger_active, -1);
    EXPECT_EQ(info.trigger_axis, 0.0f);
    input.snapshot.has_xinput = true;
    Step();
    EXPECT_EQ(info.right_stick.dir8, 2);
    EXPECT_EQ(info.trigger_active, 2);
    EXPECT_FLOAT_EQ(info.trigger_axis, 1.0f);
    input.snapshot.left_trigger = 25;  // inside the dead zone: the axis keeps its value
    Step();
    EXPECT_EQ(info.trigger_active, -1);
    EXPECT_FLOAT_EQ(info.trigger_axis, 25.0f / 255.0f);
}

TEST_F(InputInfoTest, WheelNotchesNeedAWheelAndTheSetting) {
    struct row_t {
        const char* name;
        bool enabled;
        std::int32_t threshold;
        std::vector<std::int32_t> moves;  // one per sub-step
        std::int32_t notches;
        std::int64_t total;
    };
    const row_t rows[] = {
        // Notch counting in detail is tested over the input object (audio_input).
        {"one click", true, 60, {120}, 1, 120},
        {"down and back", true, 60, {-120, -120, 120}, -1, -120},
        {"the setting off", false, 60, {120}, 0, 0},
        {"no wheel", true, 0, {120}, 0, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        input_info::set_wheel_enable(row.enabled);
        input_info::input_inf_t record;
        input.snapshot.wheel_threshold = row.threshold;
        input.snapshot.wheel_restart = row.threshold > 0 ? row.threshold - 1 : 0;
        for (std::int32_t move : row.moves) {
            input.snapshot.wheel = move;
            record.update();
        }
        EXPECT_EQ(record.wheel_notches, row.notches);
        EXPECT_EQ(record.wheel_total, row.total);
    }
}

TEST_F(InputInfoTest, CursorStoresNewPositionsOnly) {
    auto& cursor = info.cursor();
    shell.cursor = {10.5, 59.5, true};
    static_cast<input_info::input_inf_t::updater_t&>(cursor).update();
    EXPECT_EQ(info.cursor_stamp, 2u);
    EXPECT_FLOAT_EQ(cursor.x(), 10.5f);
    EXPECT_FLOAT_EQ(cursor.y(), 59.5f);
    EXPECT_TRUE(cursor.inside());
    cursor.update();
    EXPECT_EQ(info.cursor_stamp, 2u);
    shell.cursor = {110.5, 20.5, false};
    cursor.update();
    EXPECT_EQ(info.cursor_stamp, 3u);
    EXPECT_FALSE(cursor.inside());
}

TEST_F(InputInfoTest, CursorRecordsThePressTimeOnlyOnTheUpdateThatSeesThePress) {
    auto& cursor = info.cursor();
    EXPECT_FALSE(cursor.button_held());
    EXPECT_FALSE(cursor.just_pressed());
    clock.Advance(1.25);
    const double now = elapsed_clock();
    input.mouse_keys = 0x1;
    cursor.update();  // the position did not move: the button is read anyway
    EXPECT_TRUE(cursor.button_held());
    ASSERT_TRUE(cursor.just_pressed());
    EXPECT_DOUBLE_EQ(cursor.press_time(), now);
    cursor.update();
    EXPECT_TRUE(cursor.button_held());
    EXPECT_FALSE(cursor.just_pressed());
    input.mouse_keys = 0x2;  // only the right button: the primary is released
    cursor.update();
    EXPECT_FALSE(cursor.button_held());
    EXPECT_FALSE(cursor.just_pressed());

    // A press that began before the record existed is not one of its own.
    input.mouse_keys = 0x1;
    input_info::input_inf_t later;
    later.cursor().update();
    EXPECT_TRUE(later.cursor().button_held());
    EXPECT_FALSE(later.cursor().just_pressed());
}

TEST_F(InputInfoTest, OneCaptureHolderAtATimeAndAnEndedHolderLetsGo) {
    auto& cursor = info.cursor();
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    EXPECT_FALSE(cursor.captured());
    cursor.take_capture(first);
    EXPECT_TRUE(cursor.captured_by(first.get()));
    cursor.take_capture(second);
    EXPECT_FALSE(cursor.captured_by(first.get()));
    EXPECT_FALSE(cursor.drop_capture(first.get()));  // not the holder: kept
    EXPECT_TRUE(cursor.captured_by(second.get()));
    EXPECT_TRUE(cursor.drop_capture(second.get()));
    EXPECT_FALSE(cursor.captured());

    cursor.take_capture(first);
    first.reset();
    EXPECT_FALSE(cursor.captured());
}

}  // namespace
}  // namespace vessik::testing
