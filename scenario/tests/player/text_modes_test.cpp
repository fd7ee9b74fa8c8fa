// The skip request of the text modes.
#include "scenario/player/text_modes.h"

#include <gtest/gtest.h>

#include "app/settings_values.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"

namespace {

// Skip requests depend on flags, frame state and settings that outlive a test, so the teardown
// puts back all three.
class TextModesTest : public ::testing::Test {
protected:
    void TearDown() override {
        reset_system_flags_for_testing();
        reset_scenario_host_for_testing();
        settings_values() = {};
    }
};

TEST_F(TextModesTest, SkipRequestTruthTable) {
    struct Case {
        const char* name;
        skip_inputs_t inputs;
        bool skip_mode;
        int flag;  // a system flag set for the case, -1 none
        bool pause_inactive;
        bool requested;
    };
    // An empty set of inputs counts as an active window, which is why the inactive cases name
    // `window_active` themselves. An inactive window always loses Ctrl, but loses the skip toggle
    // only if `PauseInactive` is set.
    const skip_inputs_t none{};
    const skip_inputs_t ctrl{.ctrl_down = true};
    const skip_inputs_t ctrl_inactive{.ctrl_down = true, .window_active = false};
    const skip_inputs_t pad{.pad_skip_held = true};
    const skip_inputs_t key{.skip_key_pressed = true};
    const Case cases[] = {
        {"nothing", none, false, -1, false, false},
        {"skip toggle", none, true, -1, false, true},
        {"ctrl", ctrl, false, -1, false, true},
        {"ctrl inactive", ctrl_inactive, false, -1, false, false},
        {"toggle while paused inactive", {.window_active = false}, true, -1, true, false},
        {"toggle inactive without pause", {.window_active = false}, true, -1, false, true},
        {"ctrl with loads cancelling skip", ctrl, false, 20, false, false},
        {"pad button", pad, false, -1, false, true},
        {"skip key", key, false, -1, false, true},
        {"skip disabled", pad, true, 4, false, false},
        {"input disabled", key, true, 8, false, false},
    };
    for (const Case& c : cases) {
        reset_system_flags_for_testing();
        // The flag must be set before the skip mode, because writing flag 4 or 8 switches the mode
        // off and the disabled cases would then prove nothing.
        if (c.flag >= 0) _SetSystemFlag(c.flag, true);
        scenario_frame_state().skip_mode = c.skip_mode;
        settings_values().PauseInactive = c.pause_inactive ? 1 : 0;
        EXPECT_EQ(IsSkipRequested(c.inputs), c.requested) << c.name;
    }
}

// Flag 24 blocks a Ctrl that is still held. `IsSkipRequested` changes state as well as answering:
// the call that sees Ctrl up clears the flag, so the next press counts. It therefore has to be
// called while Ctrl is up too.
TEST_F(TextModesTest, CtrlHeldWhileDisabledSkipsOnlyAfterARelease) {
    _SetSystemFlag(24, true);
    EXPECT_FALSE(IsSkipRequested({.ctrl_down = true}));
    EXPECT_FALSE(IsSkipRequested({}));
    EXPECT_FALSE(_GetSystemFlag(24)) << "a released Ctrl clears the block";
    EXPECT_TRUE(IsSkipRequested({.ctrl_down = true}));
}

}  // namespace
