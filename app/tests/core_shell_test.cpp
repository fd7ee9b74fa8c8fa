// The game core's view of the shell.
#include "app/core_shell.h"

#include <gtest/gtest.h>

#include "app/frame_hooks.h"
#include "app/main_window.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "core/shell.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace {

// Stands in for a window procedure: the test needs a real handle to post to, not any message
// handling.
win::LResult Ignore(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

// The shell reads global state, so everything is reset both before and after each test; otherwise
// a changed setting or a leftover message would carry over into the next one. The shell is
// unregistered before that state is reset.
class CoreShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        app::register_core_shell();
    }
    void TearDown() override {
        app::unregister_core_shell();
        Reset();
    }
    static void Reset() {
        app::reset_main_window_for_testing();
        app::reset_frame_hooks_for_testing();
        app::reset_screen_mode_for_testing();
        reset_settings_values_for_testing();
        win::reset_windows_for_testing();
        win::reset_message_queue_for_testing();
    }
};

TEST_F(CoreShellTest, AnswersFromTheWindowTheScreenAndTheSettings) {
    const win::Hwnd window = win::CreateWindowHandle(&Ignore);
    app::set_main_window(window);
    app::base_screen_size() = {1600, 900};
    app::content_rect() = {0, 0, 1600, 900};
    vessik::core::shell_i& shell = vessik::core::shell();
    const vessik::core::game_area_t area = shell.game_area();
    EXPECT_EQ(area.right, 1600);
    EXPECT_EQ(area.height, 900);
    EXPECT_TRUE(shell.main_window_active());
    app::main_window_state().active = false;
    EXPECT_FALSE(shell.main_window_active());
    settings_values().Vsync = 0;
    EXPECT_EQ(shell.presentation_interval(), vessik::core::kPresentIntervalImmediate);
    settings_values().PauseInactive = 1;
    EXPECT_TRUE(shell.pause_when_inactive());
    // The command is posted, not sent, so it waits in the queue, where PeekMessage can take it out
    // and the test can check its id in wparam.
    shell.post_command(vessik::core::kCommandOpenSystemMenu);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, window, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, win::kWmCommand);
    EXPECT_EQ(msg.wparam, 41020u);
}

TEST_F(CoreShellTest, PointFilteringOnlyWhenBothTextureFiltersArePoint) {
    // Only the pair 0, 0 may give 1. The rows 0, 1 and 1, 0 catch a check of just one filter, and
    // 3, 3 catches one that merely compares the two for equality.
    const struct {
        std::int32_t min, mag;
        int expected;
    } cases[] = {
        {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 5, 0}, {3, 3, 0},
    };
    for (const auto& c : cases) {
        settings_values().TextureFilterMin = c.min;
        settings_values().TextureFilterMag = c.mag;
        EXPECT_EQ(vessik::core::shell().point_filter_setting(), c.expected) << c.min << c.mag;
    }
}

}  // namespace
