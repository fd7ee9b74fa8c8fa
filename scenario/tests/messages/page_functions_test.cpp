// Ending a page, outputting its lines, the snapshot request, movies and
// script debug lines.
#include "scenario/messages/page_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings_values.h"
#include "core/log.h"
#include "graphics/tests/graphics_fixture.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/tests/log_capture.h"

namespace {

// Drives the page functions through the state they share with the rest of the player: the frame
// state, the settings, the message windows, the pending backlog record and the snapshot request. A
// test fills that state, calls a function and reads the outcome back through the same accessors.
// Nothing is cleared before a test, so TearDown has to put back whatever a page can touch; a
// function that starts to change further shared state needs its reset added there. Layers and
// fonts are given up before the graphics base is torn down.
class PageFunctionsTest : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        ResetPageFunctions();
        // A page refreshes the frame buttons and leaves a click wait.
        scenario_frame_state() = {};
        reset_button_bar_for_testing();
        RemoveLayers(nullptr);
        ClearTypingQueue();
        message_page() = {};
        GetBacklog().ClearBacklog();
        reset_page_wait_mark_for_testing();
        ReleaseMessageTextLayers();
        for (int window : {0, 1}) message_text_layer(window).top = 0;
        ReleaseMessageFonts();
        reset_message_windows_for_testing();
        reset_scenario_host_for_testing();
        reset_system_flags_for_testing();
        settings_values() = {};
        GraphicsTest::TearDown();
    }
};

// The wait is given in seconds and lands in two places: script_wait keeps 2.5 as it is, and
// auto_wait gets at least 2500 milliseconds, with auto mode on or off.
TEST_F(PageFunctionsTest, PageWaitSetsAnAutoWaitOfAtLeastTheWaitWhateverTheMode) {
    for (const bool auto_mode : {false, true}) {
        scenario_frame_state_t& frame = scenario_frame_state();
        frame = {};
        frame.auto_mode = auto_mode;
        // Starts at a value other than -1, so that the -1 checked below must come from the page
        // call.
        frame.voice_wait_state = 1;
        _page(/*page_id=*/4, /*wait=*/2.5, /*mark_read=*/false);
        EXPECT_GE(frame.auto_wait, 2500u) << auto_mode;
        EXPECT_DOUBLE_EQ(frame.script_wait, 2.5);
        EXPECT_TRUE(frame.click_wait);
        EXPECT_TRUE(frame.saved_click_wait);
        EXPECT_EQ(frame.voice_wait_state, -1);
    }
    // The counter is not part of the frame state, so clearing the frame between the passes leaves
    // it alone: two pages, one per mode, bring it from 0 to 2.
    EXPECT_EQ(replay_state().page_counter, 2u);
}

TEST_F(PageFunctionsTest, AutoModeWaitsForTheLongerOfTheIntervalAndThePagesOwnWait) {
    struct Case {
        std::uint32_t page_wait_ms;
        bool no_voice_to_skip;
        std::uint32_t expected;
    };
    // No characters are queued: the typing rest is 0.
    const Case cases[] = {
        {300, false, 1000},
        {4000, false, 4000},
        {300, true, 300},
    };
    settings_values().MsgAutoInterval = 1000;
    for (const Case& c : cases) {
        scenario_frame_state() = {};
        scenario_frame_state().auto_mode = true;
        settings_values().MsgAutoNoVoiceToSkip = c.no_voice_to_skip ? 1 : 0;
        // Has to be set before the page ends, since _page works out auto_wait from it during the
        // call.
        message_page().auto_wait_ms = c.page_wait_ms;
        _page(1, 0, false);
        // The pointer difference prints the index of the failing case.
        EXPECT_EQ(scenario_frame_state().auto_wait, c.expected) << &c - cases;
        EXPECT_EQ(scenario_frame_state().script_wait, 0.0);
    }
    // Without auto mode the page waits for the player alone.
    scenario_frame_state() = {};
    _page(1, 0, false);
    // The interval is still 1000 here, so the 0 comes from auto mode being off.
    EXPECT_EQ(scenario_frame_state().auto_wait, 0u);
}

TEST_F(PageFunctionsTest, PendingLinesGoToTheBacklogAndTheSceneTextOnce) {
    message_window_t& window = message_window(0);
    window.speaker_name = "Fa";
    // "#0" is a global word, which shows that the text is expanded on its way out of the queue and
    // not stored as typed.
    window.pending_texts = {"first", "#0"};
    // With new_page set, the first line replaces "old page" instead of being added to it. The flag
    // is then cleared, so "0" is appended.
    current_scene_text().new_page = true;
    current_scene_text().text = "old page";
    FlushPendingLines();
    EXPECT_TRUE(window.pending_texts.empty());
    const BacklogRecord& pending = GetBacklog().pending();
    EXPECT_EQ(pending.name, "Fa");
    // Global words are expanded ("Result" is 0).
    EXPECT_EQ(pending.lines, (std::vector<std::string>{"first", "0"}));
    // The backlog keeps the lines apart, while the scene text joins them with nothing in between.
    EXPECT_EQ(current_scene_text().text, "first0");
    EXPECT_FALSE(current_scene_text().new_page);
    // A name already laid out ("*...") is not taken again.
    window.speaker_name = "*";
    // The planted name would be overwritten if the "*" were taken as a speaker.
    GetBacklog().pending().name = "kept";
    PutMessageLine("third");
    EXPECT_EQ(GetBacklog().pending().name, "kept");
}

TEST_F(PageFunctionsTest, SnapshotRequestFollowsSavePointsAndTheBlock) {
    struct Case {
        bool allowed;
        bool save_points_off;
        bool block;
        bool pending_after;
        bool allowed_after;
    };
    // With save points off, a request goes through only if one was already allowed, and it uses up
    // that permission: the third case ends pending but no longer allowed. The block holds back the
    // request alone, so the fourth case stays allowed without becoming pending.
    const Case cases[] = {
        {false, false, false, true, true},
        {false, true, false, false, false},
        {true, true, false, true, false},
        {true, false, true, false, true},
    };
    for (const Case& c : cases) {
        // The fields are pending, allowed and block in that order; pending starts false in each
        // case, so a true afterwards is the request's doing.
        snapshot_request() = {false, c.allowed, c.block};
        _SetSystemFlag(11, c.save_points_off);
        RequestSnapshotForSave();
        EXPECT_EQ(snapshot_request().pending, c.pending_after) << &c - cases;
        EXPECT_EQ(snapshot_request().allowed, c.allowed_after) << &c - cases;
    }
    snapshot_request() = {false, false, true};
    // Forcing gets past the block that stopped the fourth case, and sets both fields although
    // neither was set before.
    RequestSnapshotForSave(/*force=*/true);
    EXPECT_TRUE(snapshot_request().pending);
    EXPECT_TRUE(snapshot_request().allowed);
}

TEST_F(PageFunctionsTest, MoviesPlayNothingAndLeaveNoLayer) {
    ASSERT_EQ(CreateColourLayer("BG", 0xFF0000FF, 0, 64, 64), gpu::kOk);
    // Without a layer in place first, the empty list after the movie call would prove nothing.
    ASSERT_FALSE(scenario_layers().empty());
    EXPECT_FALSE(_playmovie("opening"));
    EXPECT_TRUE(scenario_layers().empty());
    EXPECT_FALSE(_playmovie(nullptr));
}

TEST_F(PageFunctionsTest, DebugLinesFollowTheLogSwitchAndStayWithinTheirLimit) {
    LogCapture log;
    _DispDebugMsg("hello");
    // The message gets a line end of its own, which also counts towards the limit below.
    EXPECT_NE(log.text().find("hello\r\n"), std::string::npos);
    log.clear();
    _SetSystemFlag(26, false);
    _DispDebugMsg("hidden");
    EXPECT_TRUE(log.text().empty());
    // The switch has to be on again, or the long message would leave an empty log.
    _SetSystemFlag(26, true);
    _DispDebugMsg(std::string(40000, 'x').c_str());
    // 40000 characters are cut so that text and line end together make 32767. The cut falls on the
    // text, so the line still ends in "\r\n".
    EXPECT_EQ(log.text().size(), 32767u);
    EXPECT_EQ(log.text().substr(log.text().size() - 2), "\r\n");
}

}  // namespace
