// The scenario frame's input: advances, cancels, the wheel, the cover lock,
// waits, and the key auto-repeat.
#include "scenario/player/scenario_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_services.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "app/tests/shell_fakes.h"
#include "core/process.h"
#include "core/script_requests.h"
#include "core/toplevel_menu.h"
#include "platform/ui/dialog.h"
#include "platform/win/window_keys.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/message_box.h"
#include "scenario/player/player_gates.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/script_process.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/player/toplevel_services.h"
#include "scenario/tests/monospace_font.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "scenario/tests/sprite_files.h"
#include "script/script_hooks.h"

namespace {

// Feeds hand-built input records to AdvanceScenarioFrame and checks what they do to a waiting
// page, its timers, the play modes and the typing queue. BeginWaitingPage puts a page in window 0
// under a script process, and the tests then read the outcome from global state. A page that has
// ended shows pending_lines at -1, while a hidden window has state 1 and keeps its page.
// EndWaitingPage undoes the shared state, because it outlives a test. The key repeat is tested at
// the end, without a fixture.
constexpr int kShowing = 2;

// A page waiting for the player in window 0, under one script process; the
// fixtures below start and end it over their own devices.
std::unique_ptr<CScriptProcess> BeginWaitingPage() {
    auto process = std::make_unique<CScriptProcess>();
    message_window(0).state = kShowing;
    // Three is a count that cannot be mistaken for the -1 left by an ended page.
    message_window(0).pending_lines = 3;
    scenario_frame_state().click_wait = true;
    return process;
}

// The script process goes first, while the host state it works with is still in place. The
// caller's pointer is taken by reference so that it is empty afterwards and the fixture's
// destructor has nothing left to free.
void EndWaitingPage(std::unique_ptr<CScriptProcess>& process) {
    process.reset();
    ClearTypingQueue();
    reset_page_wait_mark_for_testing();
    reset_message_windows_for_testing();
    reset_scenario_host_for_testing();
    reset_system_flags_for_testing();
    message_fade_timer() = 0;
    settings_values() = {};
}

class ScenarioFrameTest : public SpriteFolderTest {
protected:
    void SetUp() override {
        SpriteFolderTest::SetUp();
        process_ = BeginWaitingPage();
    }
    void TearDown() override {
        EndWaitingPage(process_);
        SpriteFolderTest::TearDown();
    }
    // Sets the high bit, which marks a key as down, and leaves previous_keys alone, so the frame
    // sees a new press and not a held key.
    static frame_input_t Press(int key) {
        frame_input_t input;
        input.keys[key] = 0x80;
        return input;
    }

    // Declared before sound_, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    std::vector<std::string> played_;
    app_testing::RecordingSound sound_{&played_};
    std::unique_ptr<CScriptProcess> process_;
};

TEST_F(ScenarioFrameTest, CancelInAClickWaitGoesToTheCancelLabelOnlyWhenThereIsOne) {
    struct Case {
        const char* label;
        int key;
        bool flagged;
    };
    const Case cases[] = {
        {"", win::kVkEscape, false},    {"cancel", win::kVkEscape, true},
        {"cancel", win::kVkBack, true}, {"cancel", win::kVkSpace, true},
        {"cancel", win::kVkTab, false},
    };
    for (const Case& c : cases) {
        // The rows share one process and one frame state, so the wait, the flag and the sound list
        // are set afresh for each.
        scenario_frame_state().click_wait = true;
        process_->cancel_label = c.label;
        process_->cancel_flag = 0;
        played_.clear();
        AdvanceScenarioFrame(0.016, Press(c.key));
        // The difference of the two addresses is the row's index, so a failure names its case.
        // This works because c is a reference into the array and not a copy.
        EXPECT_EQ(process_->cancel_flag, c.flagged ? 1 : 0) << &c - cases;
        EXPECT_EQ(played_,
                  c.flagged ? std::vector<std::string>{"se002"} : std::vector<std::string>{})
            << &c - cases;
    }
    // The consumed key does not also advance or hide the page.
    EXPECT_EQ(message_window(0).pending_lines, 3);
}

TEST_F(ScenarioFrameTest, WheelTowardThePlayerAdvancesPastItsThresholdUnlessLocked) {
    struct Case {
        std::int32_t delta;
        double lock;
        bool input_block;
        bool page_ended;
    };
    const Case cases[] = {
        {-121, 0, false, true},     // beyond the threshold
        {-120, 0, false, false},    // at it
        {-300, 0.5, false, false},  // the wheel lock runs
        {-300, 0, true, false},     // the scripts block input
        {300, 0, false, false},     // away from the player
    };
    for (const Case& c : cases) {
        scenario_frame_state_t& frame = scenario_frame_state();
        frame.click_wait = true;
        // Without this the -120 of the second row would stay in the sum and count towards the rows
        // after it.
        frame.wheel_accumulator = 0;
        frame.wheel_lock = c.lock;
        _SetSystemFlag(8, c.input_block);
        // A page that ends also hides its window, so the row after the first one needs it shown
        // again.
        message_window(0).state = kShowing;
        message_window(0).pending_lines = 3;
        frame_input_t input;
        input.wheel_threshold = 120;
        input.wheel_delta = c.delta;
        AdvanceScenarioFrame(0.016, input);
        // The threshold must be passed and not just reached: -121 ends the page against 120, while
        // -120 leaves it waiting.
        EXPECT_EQ(message_window(0).pending_lines == -1, c.page_ended) << &c - cases;
        EXPECT_EQ(frame.click_wait, !c.page_ended) << &c - cases;
        // A turn that advanced or went the other way starts the sum again.
        if (c.page_ended || c.delta > 0) {
            EXPECT_EQ(frame.wheel_accumulator, 0) << &c - cases;
        }
    }
}

// With a question open over the scenario (its host process on top), the
// frame still runs under it; none of the player's keys, buttons or wheel
// turns acts on the waiting page, and a wheel turned under the question is
// not kept for when it closes.
TEST_F(ScenarioFrameTest, UnderAnOpenTopLevelMenuNoInputActsOnThePage) {
    // Lives on this test's stack, so the pointer handed over on the next line is set back to null
    // before the test returns.
    vessik::toplevel_services_t services;
    app::set_title_menus(&services);
    settings_values().MsgSkipUnseen = 1;  // the pad's skip toggle would act
    vessik::push_toplevel_menu(
        std::make_shared<vessik::messagebox_t>(true, "?", nullptr, /*type=*/4, [](int) {}));
    ASSERT_TRUE(TopLevelMenuOpen());
    // The question has put its own process on the list, which is what the frame finds above the
    // script process.
    ASSERT_NE(FindProcess("SystemMenu"), 0u);

    frame_input_t right;
    right.mouse[1] = true;
    right.cursor_inside = true;
    frame_input_t wheel;
    wheel.wheel_delta = -300;
    frame_input_t pad;
    pad.pad[3] = true;
    const frame_input_t cases[] = {Press(win::kVkSpace), Press(win::kVkEscape), right, wheel, pad};
    for (const frame_input_t& c : cases) {
        // The rows are const and leave wheel_threshold unset, so a copy receives it.
        frame_input_t input = c;
        input.wheel_threshold = 120;
        AdvanceScenarioFrame(0.016, input);
        EXPECT_EQ(message_window(0).state, kShowing) << &c - cases;
        EXPECT_EQ(message_window(0).pending_lines, 3) << &c - cases;
        EXPECT_TRUE(scenario_frame_state().click_wait) << &c - cases;
        EXPECT_FALSE(scenario_frame_state().skip_mode) << &c - cases;
    }

    vessik::close_all_toplevel_menus();
    ASSERT_FALSE(TopLevelMenuOpen());
    frame_input_t still;
    still.wheel_threshold = 120;
    // An idle frame with no wheel movement of its own. Had the -300 been kept from under the
    // question, it would exceed 120 here and end the page.
    AdvanceScenarioFrame(0.016, still);
    EXPECT_TRUE(scenario_frame_state().click_wait) << "the wheel turned under the menu is gone";
    // The menu stack is global, so it is reset while the services it was opened with still exist.
    vessik::reset_toplevel_menus_for_testing();
    app::set_title_menus(nullptr);
}

// A page laid out after a wheel advance types as any other: only a wheel
// turn not yet used makes text appear whole.
TEST_F(ScenarioFrameTest, ThePageAfterAWheelAdvanceIsTyped) {
    // A speed at which characters are typed one after another, so that text appearing whole can be
    // told from text being typed.
    settings_values().TextSpeed = 8;
    frame_input_t wheel;
    wheel.wheel_threshold = 120;
    wheel.wheel_delta = -300;
    AdvanceScenarioFrame(0.016, wheel);
    // Asserted because the rest proves nothing unless the wheel turn really was the one that ended
    // the page.
    ASSERT_FALSE(scenario_frame_state().click_wait) << "the wheel ended the page";

    scenario_testing::MonospaceFont font;
    // The request holds just the address, so this must live until the layout call has returned.
    std::uint32_t consumed = 0;
    message_line_request_t request;
    request.text = "ab";
    request.consumed = &consumed;
    request.font = &font;
    LayoutMessageLine(request);
    EXPECT_FALSE(IsTypingQueueDrawn()) << "the characters wait in the typing queue";
    ClearTypingQueue();  // the entries hold the font
    // The layout moves the cursor and fills the page, both global, and EndWaitingPage has no line
    // for either.
    text_cursor() = {};
    message_page() = {};
}

TEST_F(ScenarioFrameTest, ClickShowsAHiddenWindowThenEndsThePage) {
    // Starts hidden, so the first click is spent on showing the window and the page still waits.
    message_window(0).state = 1;
    frame_input_t click;
    click.mouse[0] = true;
    click.cursor_inside = true;
    AdvanceScenarioFrame(0.016, click);
    EXPECT_EQ(message_window(0).state, kShowing);
    EXPECT_TRUE(scenario_frame_state().click_wait);

    // Outside the client area a click does nothing.
    click.cursor_inside = false;
    AdvanceScenarioFrame(0.016, click);
    EXPECT_TRUE(scenario_frame_state().click_wait);

    AdvanceScenarioFrame(0.016, Press(win::kVkReturn));
    EXPECT_FALSE(scenario_frame_state().click_wait);
    EXPECT_EQ(message_window(0).pending_lines, -1);
    // Ending the page takes the window back to state 1, the same value a hidden window has;
    // pending_lines tells the two apart.
    EXPECT_EQ(message_window(0).state, 1);
}

TEST_F(ScenarioFrameTest, AfterACoverNothingActsUntilEveryInputIsReleased) {
    {
        // Joins the process list above the script process for one frame and leaves it at the
        // closing brace, so the frames below run uncovered but with the lock still set.
        CProcess camp("Camp");
        AdvanceScenarioFrame(0.016, frame_input_t{});
    }
    EXPECT_TRUE(scenario_frame_state().input_lock);
    // The presentation was cleared by the cover.
    EXPECT_EQ(message_window(0).state, 0);
    // The cover emptied the window, so a page is put back for the later inputs to act on.
    message_window(0).state = kShowing;
    message_window(0).pending_lines = 3;

    // Left is down in both key arrays and so counts as held, while Return is new. The held key
    // keeps the lock, and the lock in turn swallows a Return that would otherwise end the page.
    frame_input_t held = Press(win::kVkLeft);
    held.previous_keys[win::kVkLeft] = 0x80;
    held.keys[win::kVkReturn] = 0x80;  // newly pressed with the lock on
    AdvanceScenarioFrame(0.016, held);
    EXPECT_TRUE(scenario_frame_state().click_wait);
    EXPECT_TRUE(scenario_frame_state().input_lock);

    frame_input_t stick;
    stick.axis_range = 1000;
    // A tilt of 950 out of 1000 counts as an input still held, though no key or button is down.
    stick.axis_x = -950;
    AdvanceScenarioFrame(0.016, stick);
    EXPECT_TRUE(scenario_frame_state().input_lock);

    // A frame with everything released lifts the lock but does nothing to the page; the next press
    // is the first that acts.
    AdvanceScenarioFrame(0.016, frame_input_t{});
    EXPECT_FALSE(scenario_frame_state().input_lock);
    AdvanceScenarioFrame(0.016, Press(win::kVkReturn));
    EXPECT_FALSE(scenario_frame_state().click_wait);
}

TEST_F(ScenarioFrameTest, AnotherActiveWindowStopsTheWaitsFromCounting) {
    scenario_frame_state_t& frame = scenario_frame_state();
    // The click wait is switched off so that auto_wait is the timer under test.
    frame.click_wait = false;
    frame.auto_wait = 500;
    frame_input_t input;
    input.other_window_active = true;
    AdvanceScenarioFrame(0.1, input);
    EXPECT_EQ(frame.auto_wait, 500u);
    EXPECT_EQ(frame.total_ms, 0u);

    input.other_window_active = false;
    AdvanceScenarioFrame(0.1, input);
    // The frame's 0.1 s is 100 ms, so 500 falls to 400 and the total rises from 0 to 100. The
    // frame before it lasted as long but counted nothing.
    EXPECT_EQ(frame.auto_wait, 400u);
    EXPECT_EQ(frame.total_ms, 100u);
}

TEST_F(ScenarioFrameTest, ADialogOfOursIsAnotherActiveWindowOnlyWhileTheGameIsNot) {
    const win::Hwnd dialog = win::CreateTooltipWindow(nullptr, L"dialog", 100, 0, 0);
    ASSERT_NE(dialog, nullptr);
    win::SetActiveWindow(dialog);
    // The active flag is global, so its value is saved here and put back at the end.
    const bool was_active = app::main_window_state().active;
    app::main_window_state().active = true;
    // The dialog is the active window by now, yet the game's own active flag takes precedence over
    // it.
    EXPECT_FALSE(CurrentFrameInput().other_window_active);
    app::main_window_state().active = false;
    EXPECT_TRUE(CurrentFrameInput().other_window_active);
    win::DestroyWindow(dialog);
    // The game is still marked inactive here, so that alone does not count as another active
    // window: one of ours has to exist.
    EXPECT_FALSE(CurrentFrameInput().other_window_active) << "the dialog is gone";
    app::main_window_state().active = was_active;
}

TEST_F(ScenarioFrameTest, AutoModeEndsAClickWaitAfterItsInterval) {
    settings_values().MsgAutoInterval = 250;
    scenario_frame_state_t& frame = scenario_frame_state();
    frame.auto_mode = true;
    AdvanceScenarioFrame(0.016, frame_input_t{});
    EXPECT_FALSE(frame.click_wait);
    // The interval is set whole: the frame that starts the wait does not take its own 16 ms from
    // it.
    EXPECT_EQ(frame.auto_wait, 250u);
    AdvanceScenarioFrame(0.2, frame_input_t{});
    // 250 less 200 ms leaves 50, so the page is still waiting.
    EXPECT_EQ(frame.auto_wait, 50u);
    EXPECT_EQ(message_window(0).pending_lines, 3);
    AdvanceScenarioFrame(0.2, frame_input_t{});
    // Only 50 ms are left for a 200 ms frame. The unsigned count stops at 0 instead of wrapping
    // round to a huge wait, and reaching 0 ends the page.
    EXPECT_EQ(frame.auto_wait, 0u);
    EXPECT_EQ(message_window(0).pending_lines, -1);
}

TEST_F(ScenarioFrameTest, CancelWithoutALabelHidesAndShowsTheWindow) {
    // Hiding does not end the wait, so the page can be shown again by a second cancel, here from
    // the right mouse button.
    AdvanceScenarioFrame(0.016, Press(win::kVkSpace));
    EXPECT_EQ(message_window(0).state, 1);
    EXPECT_TRUE(scenario_frame_state().click_wait);
    frame_input_t right;
    right.mouse[1] = true;
    right.cursor_inside = true;
    AdvanceScenarioFrame(0.016, right);
    EXPECT_EQ(message_window(0).state, kShowing);

    // In skip or auto mode a cancel only leaves the mode.
    scenario_frame_state().auto_mode = true;
    scenario_frame_state().saved_click_wait = true;
    // The press is used up by leaving auto mode, so the window that a cancel would otherwise hide
    // stays shown.
    AdvanceScenarioFrame(0.016, Press(win::kVkEscape));
    EXPECT_FALSE(scenario_frame_state().auto_mode);
    EXPECT_EQ(message_window(0).state, kShowing);
}

// Global because RecordTyped is handed over as a plain function and has no object to write to. The
// typing fixture empties it after a test.
std::vector<std::string> g_typed;

// Has the signature the typing queue calls to draw a character. It ignores position, font and
// colour and notes the text, so the list gives the drawing order.
void RecordTyped(std::int32_t, std::int32_t, message_font_i*, std::uint32_t, std::uint32_t*,
                 std::string_view text) {
    // Copies the text, since a view does not keep its characters alive.
    g_typed.emplace_back(text);
}

// Without a device the text layer cannot be made: the characters stay
// queued, none is marked drawn.
TEST_F(ScenarioFrameTest, TypedCharactersWaitForTheTextLayer) {
    settings_values().TextSpeed = 8;
    // The first character is due at time 0, so its delay cannot be the reason it stays queued.
    QueueTypedCharacter(RecordTyped, 0, 0, nullptr, 0xFFFFFFFF, "a", true);
    AdvanceScenarioFrame(0.016, frame_input_t{});
    EXPECT_TRUE(g_typed.empty());
    EXPECT_FALSE(IsTypingQueueDrawn());
}

// The frame over the recording device, where the message text layer exists.
class ScenarioFrameTypingTest : public ScenarioDeviceTest {
protected:
    void SetUp() override {
        ScenarioDeviceTest::SetUp();
        process_ = BeginWaitingPage();
    }
    // The text layers were made on the recording device, so they are released before the base
    // fixture takes that device down. The typing queue is emptied earlier still, by
    // EndWaitingPage.
    void TearDown() override {
        EndWaitingPage(process_);
        ReleaseMessageTextLayers();
        g_typed.clear();
        ScenarioDeviceTest::TearDown();
    }

    std::vector<std::string> played_;
    app_testing::RecordingSound sound_{&played_};
    std::unique_ptr<CScriptProcess> process_;
};

TEST_F(ScenarioFrameTypingTest, ClickWhileTypingShowsTheRestThenTheNextClickEndsThePage) {
    settings_values().TextSpeed = 8;
    for (const char* character : {"a", "b", "c"})
        QueueTypedCharacter(RecordTyped, 0, 0, nullptr, 0xFFFFFFFF, character, true);
    // Given in seconds, while auto_wait counts milliseconds: 1.5 becomes 1500.
    scenario_frame_state().page_auto_wait = 1.5;
    AdvanceScenarioFrame(0.016, frame_input_t{});
    EXPECT_EQ(g_typed, (std::vector<std::string>{"a", "b"}));  // due at 0 and 0.015
    // Bit 2 stays clear while a character is undrawn and is set once the queue has been drawn to
    // its end.
    EXPECT_EQ(page_wait_flags() & 2, 0);

    frame_input_t enter;
    enter.keys[win::kVkReturn] = 0x80;
    // The frame lasts just 1 ms, so the third character appears because of the key and not because
    // its time has come. The same press must not also end the page.
    AdvanceScenarioFrame(0.001, enter);
    EXPECT_EQ(g_typed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(IsTypingQueueDrawn());
    EXPECT_EQ(page_wait_flags() & 2, 2);
    EXPECT_TRUE(scenario_frame_state().click_wait);
    // The page's auto wait, less the frame's millisecond.
    EXPECT_EQ(scenario_frame_state().auto_wait, 1499u);

    // The record is unchanged and its previous_keys are still empty, so it counts as a second new
    // press.
    AdvanceScenarioFrame(0.016, enter);
    EXPECT_FALSE(scenario_frame_state().click_wait);
}

// Update returns the key that acts in this step, or 0 for none. After the first press 0.3 s is
// short of the 0.5 delay and 0.6 s is past it; from there 0.05 s is short of the 0.1 interval and
// 0.1 s completes it. A release or a change of key starts over with an immediate action.
TEST(KeyRepeatTest, FirstPressActsAtOnceThenAfterTheDelayThenEachInterval) {
    struct Step {
        double dt;
        int key;
        int acted;
    };
    const Step steps[] = {
        {0.1, win::kVkUp, win::kVkUp},       // first press
        {0.3, win::kVkUp, 0},                // delay 0.5 not over
        {0.3, win::kVkUp, win::kVkUp},       // delay over
        {0.05, win::kVkUp, 0},               // interval 0.1 not over
        {0.05, win::kVkUp, win::kVkUp},      // interval over
        {0.01, 0, 0},                        // released
        {0.01, win::kVkUp, win::kVkUp},      // a new first press
        {0.01, win::kVkDown, win::kVkDown},  // another key acts at once
    };
    // One object serves every step, because the time it has gathered and the last key carry over
    // from row to row.
    KeyRepeat repeat;
    for (const Step& step : steps)
        EXPECT_EQ(repeat.Update(step.dt, step.key, 0.5, 0.1), step.acted) << &step - steps;
}

}  // namespace
