// Layer command construction and eased progress.
#include "scenario/layers/layer_command.h"

#include <gtest/gtest.h>

#include "scenario/player/scenario_host.h"

namespace {

// Checks how tween commands are built and how TweenProgress turns elapsed seconds into a fraction
// from 0 to 1. The constructors add to a global total of durations, and the skipping flag lives in
// the shared scenario state, so the fixture clears both around each test.
class LayerCommandTest : public ::testing::Test {
protected:
    void SetUp() override { command_duration_total() = 0; }
    void TearDown() override {
        command_duration_total() = 0;
        reset_scenario_host_for_testing();
    }
};

// A command of `duration` seconds with `ease`, advanced to the fraction t.
float ProgressAt(std::int32_t ease, float t) {
    // The first call with 0 seconds starts the command, and the second adds its time: t = 0.25 of
    // 2 seconds is 0.5 seconds.
    layer_command_t command = MakeEasedTweenCommand(1, ease, 2.0, {0.0f}, {0.0f});
    TweenProgress(command, 0.0);
    return TweenProgress(command, 2.0 * t);
}

TEST_F(LayerCommandTest, EaseShapesTheProgress) {
    struct Case {
        std::int32_t ease;
        float t;
        float progress;
    };
    // At half the time, ease 1 has covered a third and ease -1 two thirds; both still begin at 0
    // and end at 1.
    const Case cases[] = {
        {0, 0.25f, 0.25f}, {1, 0.5f, 1.0f / 3}, {-1, 0.5f, 2.0f / 3}, {1, 0.0f, 0.0f},
        {-1, 0.0f, 0.0f},  {1, 1.0f, 1.0f},     {-1, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ProgressAt(c.ease, c.t), c.progress) << c.ease << " " << c.t;
}

TEST_F(LayerCommandTest, ConstructorsSetFlagsAndAddDurations) {
    const layer_command_t waits = MakeTweenCommand(2, {1.5f}, 0.5);
    EXPECT_EQ(waits.flags, layer_command_t::kActive | layer_command_t::kWait);
    // A negative duration means that the command does not hold up the next one. Its size still
    // counts, so the total is 0.5 + 2.0 = 2.5.
    const layer_command_t free = MakeTweenCommand(2, {1.5f}, -2.0);
    EXPECT_EQ(free.flags, layer_command_t::kActive);
    EXPECT_EQ(free.duration, 2.0);
    EXPECT_DOUBLE_EQ(command_duration_total(), 2.5);
    EXPECT_EQ(free.started, 0);
}

TEST_F(LayerCommandTest, FirstCallStartsAndSkippingEnds) {
    layer_command_t command = MakeTweenCommand(3, {0.0f}, 1.0);
    EXPECT_EQ(TweenProgress(command, 5.0), 0.0f) << "the first call only starts it";
    // The 5 seconds of the first call are kept, so this call adds none and still finds the
    // 1-second command over.
    EXPECT_EQ(TweenProgress(command, 0.0), 1.0f);
    layer_command_t other = MakeTweenCommand(3, {0.0f}, 1.0);
    scenario_frame_state().skipping = true;
    EXPECT_EQ(TweenProgress(other, 0.0), 1.0f);
    layer_command_t instant = MakeTweenCommand(3, {0.0f}, 0.0);
    scenario_frame_state().skipping = false;
    EXPECT_EQ(TweenProgress(instant, 0.0), 1.0f);
}

}  // namespace
