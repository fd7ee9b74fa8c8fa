// The system flags: their values, their side effects and their reset.
#include "scenario/player/system_flags.h"

#include <gtest/gtest.h>

#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "core/log.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"

namespace {

// Several flags are views of values kept elsewhere, such as the settings, the main window, the
// frame state and the message windows. Resetting the flag table alone would therefore leak state
// into the next test.
class SystemFlagsTest : public ::testing::Test {
protected:
    void TearDown() override {
        reset_system_flags_for_testing();
        reset_scenario_host_for_testing();
        reset_message_windows_for_testing();
        settings_values() = {};
        app::main_window_state() = {};
        app::reset_loop_flags_for_testing();
    }
};

// The return value is the state before the call: false on the first set and true on the second.
TEST_F(SystemFlagsTest, SetAnswersWhetherTheOldValueWasOne) {
    _ResetSystemFlag(1);
    EXPECT_FALSE(_SetSystemFlag(1, true));
    EXPECT_TRUE(_SetSystemFlag(1, true));
    EXPECT_TRUE(_GetSystemFlag(1));
    // Numbers past the table do nothing.
    EXPECT_FALSE(_SetSystemFlag(27, true));
    EXPECT_FALSE(_GetSystemFlag(27));
    EXPECT_FALSE(_GetSystemFlag(-1));
    // A reset past the table has nothing to check; it just has to return without touching other
    // memory.
    _ResetSystemFlag(27);
}

TEST_F(SystemFlagsTest, ResetPutsEachFlagToItsStartValue) {
    struct Case {
        int flag;
        bool before;
        bool after;
    };
    // Flag 9 appears with both start values because its reset leaves it as it was: false stays
    // false and true stays true. Flags 0, 2 and 26 go to true, and the others listed with a change
    // go to false.
    const Case cases[] = {
        {0, false, true},  {1, true, false},  {2, false, true},  {26, false, true},
        {9, false, false}, {9, true, true},   {10, true, true},  {11, true, false},
        {24, true, false}, {25, true, false}, {17, true, false}, {3, true, false},
    };
    for (const Case& c : cases) {
        _SetSystemFlag(c.flag, c.before);
        _ResetSystemFlag(c.flag);
        EXPECT_EQ(_GetSystemFlag(c.flag), c.after) << "flag " << c.flag << " from " << c.before;
    }
    // Loading stays allowed, saving does not, after a reset.
    _ResetSystemFlag(0);
    _ResetSystemFlag(1);
    EXPECT_TRUE(_GetSystemFlag(0));
    EXPECT_FALSE(_GetSystemFlag(1));
}

// The values are written behind the flag functions first, so a cached copy in the flag table would
// answer wrongly here.
TEST_F(SystemFlagsTest, ShellFlagsAreTheShellsOwnValues) {
    settings_values().AdvEffectEnable = 0;
    settings_values().MovieSkip = 1;
    settings_values().MsgSkipLowCancel = 1;
    EXPECT_FALSE(_GetSystemFlag(9));
    EXPECT_TRUE(_GetSystemFlag(10));
    EXPECT_TRUE(_GetSystemFlag(15));
    _SetSystemFlag(9, true);
    EXPECT_EQ(settings_values().AdvEffectEnable, 1);
    // 7 and 15 are read only.
    app::main_window_state().quitting = true;
    EXPECT_TRUE(_GetSystemFlag(7));
    // A refused write answers false even though the flag reads true, so here the result is not the
    // old value.
    EXPECT_FALSE(_SetSystemFlag(7, false));
    EXPECT_TRUE(app::main_window_state().quitting);
    EXPECT_FALSE(_SetSystemFlag(15, false));
    EXPECT_EQ(settings_values().MsgSkipLowCancel, 1);
    // 16 is the frame's draw switch; 26 the log switch.
    _SetSystemFlag(16, true);
    EXPECT_EQ(app::loop_flags().draw_skip, 1);
    _SetSystemFlag(26, false);
    EXPECT_EQ(log_enabled, 0);
}

TEST_F(SystemFlagsTest, FlagsOfTheFrameStateKeepTheirSideEffects) {
    scenario_frame_state_t& frame = scenario_frame_state();
    // 4 and 8 switch the modes off first.
    frame.skip_mode = true;
    // Writing false is enough to end skip mode; the side effect belongs to the write, not to the
    // new value.
    _SetSystemFlag(4, false);
    EXPECT_FALSE(frame.skip_mode);
    frame.skip_mode = frame.auto_mode = true;
    _SetSystemFlag(8, true);
    EXPECT_FALSE(frame.skip_mode || frame.auto_mode);
    // Takes the input block off again so that the skip tests below run without it.
    _SetSystemFlag(8, false);
    // 23 toggles skip mode through the player's toggle and answers false.
    settings_values().MsgSkipUnseen = 1;
    // The answer is false on both calls, so a caller cannot learn the old value of flag 23 from
    // it. The second call must not toggle, or asking for "on" twice would switch skip off.
    EXPECT_FALSE(_SetSystemFlag(23, true));
    EXPECT_TRUE(frame.skip_mode);
    EXPECT_TRUE(_GetSystemFlag(23));
    EXPECT_FALSE(_SetSystemFlag(23, true)) << "already on: no toggle";
    EXPECT_TRUE(frame.skip_mode);
    EXPECT_TRUE(_GetSystemFlag(14));
    // The flag was true one line earlier, yet the set answers false while still clearing
    // `skipping`.
    EXPECT_FALSE(_SetSystemFlag(14, false));
    EXPECT_FALSE(frame.skipping);
    // 22 reads the voice wait state and only its reset changes it.
    frame.voice_wait_state = -1;
    EXPECT_TRUE(_GetSystemFlag(22));
    // The set is ignored and leaves -1 in place. Reading gives true for -1, and the reset below
    // brings the state back to 0.
    EXPECT_FALSE(_SetSystemFlag(22, false));
    EXPECT_EQ(frame.voice_wait_state, -1);
    _ResetSystemFlag(22);
    EXPECT_EQ(frame.voice_wait_state, 0);
    // 17 is the current window.
    _SetSystemFlag(17, true);
    // Flag 17 maps false and true to window indexes 0 and 1, as flag 18 does for the face side.
    EXPECT_EQ(current_message_window(), 1);
    // 18 is the side the next face stands on.
    EXPECT_FALSE(_SetSystemFlag(18, true));
    EXPECT_EQ(next_face_side(), 1);
    EXPECT_TRUE(_GetSystemFlag(18));
    _ResetSystemFlag(18);
    EXPECT_EQ(next_face_side(), 0);
}

// The mode starts off, so going through true and then false makes both passes a real change. Each
// pass fills the windows again, since the one before has emptied them.
TEST_F(SystemFlagsTest, ChangingTheTwoWindowModeResetsBothWindows) {
    for (bool on : {true, false}) {
        for (int index = 0; index < 2; ++index) {
            message_window(index).speaker_name = "Fa";
            message_window(index).pending_texts = {"line"};
            message_window(index).text = {100, 600};
            message_window(index).pending_lines = 2;
        }
        _SetSystemFlag(19, on);
        for (int index = 0; index < 2; ++index) {
            EXPECT_TRUE(message_window(index).speaker_name.empty());
            EXPECT_TRUE(message_window(index).pending_texts.empty());
            // The text position returns to the top, and -1 marks a window without a page, unlike a
            // count of 0 or more.
            EXPECT_EQ(message_window(index).text.y, 0);
            EXPECT_EQ(message_window(index).pending_lines, -1);
        }
    }
    // The same value again keeps the windows.
    message_window(0).pending_lines = 2;
    // The loop ended with false, so this write changes nothing and the 2 unread lines must
    // survive.
    _SetSystemFlag(19, false);
    EXPECT_EQ(message_window(0).pending_lines, 2);
}

}  // namespace
