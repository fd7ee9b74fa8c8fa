// The main window procedure: activation, click swallowing, typed text, the
// pause key, the quit path, message boxes, system commands, the cursor, the
// full-screen pop-up menu, the screen-switch failure and the state dump.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/disguise.h"
#include "app/game_services.h"
#include "app/loop_flags.h"
#include "app/menu_commands.h"
#include "app/older_menus.h"
#include "app/screen_switch_dialog.h"
#include "app/settings_values.h"
#include "app/tests/screen_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/debug_overlay.h"
#include "core/log.h"
#include "core/process.h"
#include "core/registry_values.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/instance_lock.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

// A disguise whose answers the test sets.
class TestDisguise final : public app::TDISGUISE {
public:
    TestDisguise() : TDISGUISE(nullptr, 0) {}
    // Non-zero keeps the window open and 0 lets it close, so the default of 1 refuses to quit.
    int ConfirmQuit(win::Hwnd, const char*, int) override { return stay; }
    // A negative setting passes the caller's command through. The comparison includes 0 because
    // hiding a window is show command 0 and must count as an override.
    int ShowCommand(int command) override { return show_command >= 0 ? show_command : command; }
    void OnLayoutChanged() override { ++layout_changes; }
    // Returning 0 stops a message and 1 lets it go on to the window procedure. Characters are
    // stopped and the rest passes, and both kinds are counted in `offered`.
    int FilterMessage(win::Hwnd, win::Uint message, win::WParam, win::LParam) override {
        ++offered;
        return message == win::kWmChar ? 0 : 1;
    }
    int stay = 1;
    int show_command = -1;
    int layout_changes = 0;
    int offered = 0;
};

// A title layer that counts quit questions.
class CountingTitle final : public app::title_menus_i {
public:
    app::menu_stack_t menu_stack() override { return {}; }
    bool save_load_by_command(int, int, int) override { return false; }
    bool ask_quit() override {
        // Counted before the hook runs, so a hook sees the current question included in the count.
        ++asked;
        if (on_ask) on_ask();
        return true;
    }
    void ask_return_to_title() override {}
    bool toggle_system_menu() override { return false; }
    void prepare_save_files() override {}
    std::vector<app::slot_menu_item_t> slot_menu_items() override { return {}; }
    int asked = 0;
    std::function<void()> on_ask;
};

// Fixture with a freshly created main window and fakes for the frame device, sound and input.
// Tests call the window procedure directly through Send, then look at the loop flags, the frame
// clock, the recorded sound calls and whatever was posted to the queue. Much of that state is
// global to the process, so SetUp resets it before the window is made and TearDown clears it
// again, together with the pointers to test objects.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        app::reset_loop_flags_for_testing();
        app::reset_screen_mode_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        app::reset_main_window_for_testing();
        app::reset_dialog_box_mode_for_testing();
        // The device is in place before the window is created, so creation already finds the fake.
        app::set_frame_device(&null_device);
        SetFullScreen(false);
        window_ = app::CreateMainWindow();
        ASSERT_NE(window_, nullptr);
        // Creating the window posts one message. It is taken out here so that Posted() later
        // returns just what the test itself caused.
        win::Msg created;
        ASSERT_TRUE(win::PeekMessage(&created, window_, 0, 0, win::kPmRemove));
        EXPECT_EQ(created.message, app::kMsgCreated);
        // Drops sound calls recorded during creation, since the tests compare the whole list.
        calls.clear();
    }
    void TearDown() override {
        // The hook may still refer to locals of the finished test body, so it goes before the rest
        // of the clean-up.
        win::SetPopupAskForTesting(nullptr);
        win::SetDebugOutputSink({});
        // Detached here because the fake is a fixture member and is destroyed soon after TearDown
        // returns.
        app::set_frame_device(nullptr);
        app::reset_mouse_cursor_for_testing();
        app::cursor_table().clear();
        win::reset_key_state_for_testing();
        win::reset_window_display_for_testing();
        vessik::debugdraw::typed_text().clear();
        reset_log_for_testing();
        app::reset_main_window_for_testing();
        app::reset_dialog_box_mode_for_testing();
        win::ReleaseSingleInstance();
        app::reset_disguise_for_testing();
        app::set_title_menus(nullptr);
        app::set_scenario(nullptr);
        app::set_script_host(nullptr);
        app::reset_screen_mode_for_testing();
        app::reset_frame_function_for_testing();
        win::reset_windows_for_testing();
        win::reset_message_queue_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
    }
    // Calls the procedure synchronously, past the queue and the dispatcher, and hands back its
    // result. Whatever the procedure posts in response stays queued until Posted() collects it.
    win::LResult Send(win::Uint message, win::WParam wparam = 0, win::LParam lparam = 0) {
        return app::MainWndProc(window_, message, wparam, lparam);
    }
    // The messages posted to the window so far, in order.
    std::vector<win::Msg> Posted() {
        // Reading empties the queue for this window, so a second call returns just the messages
        // posted since the first.
        std::vector<win::Msg> messages;
        win::Msg msg;
        while (win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove)) messages.push_back(msg);
        return messages;
    }
    std::int32_t SafetyPause() {
        // Starts at -1, which no test expects, so a read that leaves it untouched cannot pass for
        // a stored 0 or 1.
        std::int32_t value = -1;
        read_setting_dword("SafetyPause", &value);
        return value;
    }

    // The underlying flag has the opposite sense: 1 means windowed, so switching full screen on
    // stores 0.
    static void SetFullScreen(bool on) { app::windowed_flag() = on ? 0 : 1; }
    static bool Clock() { return app::frame_state().clock_running != 0; }
    static bool Paused() { return app::loop_flags().pause != 0; }
    // Makes a test disguise the active one (freed by the fixture).
    static TestDisguise& Disguise() {
        auto* disguise = new TestDisguise;
        app::set_active_disguise_for_testing(disguise);
        return *disguise;
    }

    win::Hwnd window_ = nullptr;
    FakeFrameDevice null_device;
    // Declared before `sound`, which is given its address and appends to it; members are destroyed
    // in reverse order, so the list outlives its writer.
    std::vector<std::string> calls;
    app_testing::RecordingSound sound{&calls};
    app_testing::FakeInput input;
};

// A zero parameter means the window became inactive. With PauseInactive off the game runs on, so
// music resumes instead of pausing, while the input devices are still released. The stored
// SafetyPause value becomes 1 in this case and 0 in the pausing one below.
TEST_F(MainWindowTest, WindowedInactiveKeepsTheClockWhenPauseInactiveIsOff) {
    Send(app::kMsgActivation, 0);
    EXPECT_TRUE(Clock());
    EXPECT_FALSE(Paused());
    EXPECT_EQ(SafetyPause(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"music resume", "loops restart"}));
    EXPECT_EQ(input.releases, 1);
}

// The same message as in the test above, with one setting changed: now the clock stops, the pause
// flag is set and the sounds are silenced.
TEST_F(MainWindowTest, WindowedInactivePausesWithPauseInactive) {
    settings_values().PauseInactive = 1;
    Send(app::kMsgActivation, 0);
    EXPECT_FALSE(Clock());
    EXPECT_TRUE(Paused());
    EXPECT_EQ(SafetyPause(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"music pause", "sounds stop"}));
}

// Full screen pauses on deactivation without PauseInactive being set, and also takes the window
// off the screen. Activation has to undo each part: clock, pause flag, minimised state, sound and
// input.
TEST_F(MainWindowTest, FullScreenDeactivationMinimisesAndActivationRestarts) {
    SetFullScreen(true);
    Send(win::kWmActivateApp, 0);
    EXPECT_FALSE(Clock());
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(win::IsIconic(window_));
    EXPECT_EQ(calls, (std::vector<std::string>{"music pause", "sounds stop"}));
    // Cleared so that the next comparison holds the activation's calls alone.
    calls.clear();
    Send(win::kWmActivateApp, 1);
    EXPECT_TRUE(Clock());
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(win::IsIconic(window_));
    EXPECT_EQ(SafetyPause(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"music resume", "loops restart"}));
    EXPECT_EQ(input.acquires, 1);
    // A disguise may hide the window instead of minimising it.
    Disguise().show_command = win::kSwHide;
    // Hiding replaces minimising here, which is why the window is neither iconic nor visible
    // afterwards.
    Send(win::kWmActivateApp, 0);
    EXPECT_FALSE(win::IsIconic(window_));
    EXPECT_FALSE(win::IsWindowVisible(window_));
}

// Without the closing flag this message would record "music pause" and "sounds stop", as the test
// above shows, so an empty list means the handler left early.
TEST_F(MainWindowTest, FullScreenWhileClosingIgnoresDeactivation) {
    SetFullScreen(true);
    app::main_window_state().closing = true;
    Send(app::kMsgActivation, 0);
    EXPECT_TRUE(calls.empty());
}

// Activation by a click arms a flag. The first button press uses it up and refreshes the input
// state, and the second press is an ordinary click, so the refresh count stays at 1.
TEST_F(MainWindowTest, TheFirstActivatingClickIsSwallowed) {
    Send(win::kWmActivate, app::kWaClickActive);
    EXPECT_TRUE(app::main_window_state().click_activation);
    Send(win::kWmLButtonDown);
    EXPECT_FALSE(app::main_window_state().click_activation);
    EXPECT_EQ(input.refreshes, 1);
    Send(win::kWmLButtonDown);
    EXPECT_EQ(input.refreshes, 1);
}

// A message the input layer takes ends there: the procedure returns 1 and the typed text does not
// grow.
TEST_F(MainWindowTest, InputLayerTakesMessagesFirst) {
    input.takes_messages = true;
    EXPECT_EQ(Send(win::kWmChar, 'a'), 1);
    EXPECT_TRUE(app::main_window_state().typed.empty());
}

// Of the 100 characters sent, those with i from 21 to 99 remain, which makes 79. The front is then
// 21 % 10, or '1', and the back 99 % 10, or '9'.
TEST_F(MainWindowTest, TypedTextKeepsTheLast79Characters) {
    for (int i = 0; i < 100; ++i) Send(win::kWmChar, static_cast<win::WParam>('0' + i % 10));
    const std::string& typed = app::main_window_state().typed;
    EXPECT_EQ(typed.size(), 79u);
    EXPECT_EQ(typed.back(), '9');
    EXPECT_EQ(typed.front(), '1');
}

// Space while paused clears the pause and asks for a single step. Two further presses of the pause
// key leave the pause flag at 0 and must also clear the step request, or it would linger after the
// game runs on.
TEST_F(MainWindowTest, PauseKeyTogglesAndSpaceSteps) {
    Send(win::kWmKeyDown, win::kVkPause);
    EXPECT_EQ(app::loop_flags().pause, 1);
    Send(win::kWmKeyDown, win::kVkSpace);
    EXPECT_EQ(app::loop_flags().pause, 0);
    EXPECT_EQ(app::loop_flags().single_step, 1);
    Send(win::kWmKeyDown, win::kVkPause);
    Send(win::kWmKeyDown, win::kVkPause);
    EXPECT_EQ(app::loop_flags().pause, 0);
    EXPECT_EQ(app::loop_flags().single_step, 0);
}

// Closing is split in two. The close message just puts the question to the title layer, and even
// its true result leaves the window standing; the separate quit message destroys the window and
// ends the loop.
TEST_F(MainWindowTest, CloseAsksTheGameAndQuitDestroys) {
    CountingTitle title;
    app::set_title_menus(&title);
    Send(win::kWmClose);
    EXPECT_EQ(title.asked, 1);
    EXPECT_TRUE(win::IsWindow(window_));
    Send(app::kMsgQuit);
    EXPECT_FALSE(win::IsWindow(window_));
    EXPECT_TRUE(app::main_window_state().quitting);
    win::Msg msg;
    bool quit_posted = false;
    // Peeks without a window filter, because the quit message belongs to the thread and the window
    // is already gone. Other messages may come first, hence the loop.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove))
        quit_posted = quit_posted || msg.message == win::kWmQuit;
    EXPECT_TRUE(quit_posted);
}

TEST_F(MainWindowTest, CloseRestoresAMinimisedWindowBeforeAsking) {
    // Starts true so that the test also fails when the question is not asked at all.
    bool minimised_when_asked = true;
    CountingTitle title;
    // Samples the window state at the moment of asking; looking after Send would not show which
    // came first.
    title.on_ask = [&] { minimised_when_asked = win::IsIconic(window_) != 0; };
    app::set_title_menus(&title);
    win::ShowWindow(window_, win::kSwMinimize);
    Send(win::kWmClose);
    EXPECT_FALSE(minimised_when_asked);
}

// With a disguise active its own question decides and the title layer is left out. A refusal must
// also take back the closing flag, since in full screen that flag makes the window ignore
// deactivation.
TEST_F(MainWindowTest, CloseWithADisguiseAsksItsQuestion) {
    TestDisguise& disguise = Disguise();
    CountingTitle title;
    app::set_title_menus(&title);
    // Set beforehand so that its being cleared by the refusal can be seen.
    app::main_window_state().closing = true;
    Send(win::kWmClose);
    EXPECT_TRUE(win::IsWindow(window_));
    EXPECT_FALSE(app::main_window_state().closing);
    disguise.stay = 0;
    Send(win::kWmClose);
    EXPECT_FALSE(win::IsWindow(window_));
    EXPECT_TRUE(app::main_window_state().quitting);
    EXPECT_EQ(title.asked, 0);
}

TEST_F(MainWindowTest, MessageBoxRequestQuitsOnTheExpectedAnswer) {
    // Without a display the box answers its default button, Yes (6).
    auto* request = new app::message_box_request_t{"text", "caption", 4, 6};
    // The request travels as a pointer in the message parameter. Its last field is the answer that
    // means quit: the box gives 6, the field holds 6, and so the quit message is posted.
    Send(app::kMsgMessageBox, 0, reinterpret_cast<win::LParam>(request));
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, app::kMsgQuit);
}

}  // namespace

namespace {

// The request goes through the message queue, so nothing is shown until the messages are
// dispatched. The loop peeks without a window filter to reach whatever window they are addressed
// to.
TEST_F(MainWindowTest, TextInputRequestIsShownOnceAndEnds) {
    const auto request = app::RequestInputText("first", "second");
    win::Msg msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    // Without a display the dialog answers OK with the text as it was given.
    EXPECT_EQ(request->state, 3);
    EXPECT_EQ(request->done, 1);
    EXPECT_EQ(request->second_text, "second");
}

}  // namespace

namespace {

// A top process that sees every message the window procedure passes on.
class RecordingProcess final : public CProcess {
public:
    // Tests put a process on top simply by constructing it. The name matters to the menu code,
    // which treats "Script" and "Title" differently.
    explicit RecordingProcess(const char* name = "Recorder") : CProcess(name) {}
    int Input(win::Hwnd, win::Uint message, win::WParam, win::LParam) override {
        seen.push_back(message);
        return 1;
    }
    std::vector<win::Uint> seen;
};

// The first character arrives before there is a disguise and is stored. The second is stopped by
// the filter, whose 0 becomes the procedure's result. The pause key passes the filter, yet the
// pause flag must still stay 0, so that rule lies in the window procedure and not in the filter.
TEST_F(MainWindowTest, ActiveDisguiseSeesMessagesFirstAndMayStopThem) {
    Send(win::kWmChar, 'a');
    EXPECT_EQ(app::main_window_state().typed, "a");
    TestDisguise& disguise = Disguise();
    EXPECT_EQ(Send(win::kWmChar, 'b'), 0);
    EXPECT_EQ(app::main_window_state().typed, "a");
    Send(win::kWmKeyDown, win::kVkPause);
    EXPECT_EQ(disguise.offered, 2);
    EXPECT_EQ(app::loop_flags().pause, 0) << "the pause key is the game's own while disguised";
}

TEST_F(MainWindowTest, TypedCharactersReachTheDebugOverlay) {
    // The cast to unsigned char keeps a character from being sign-extended when it is widened to
    // the message parameter.
    for (char c : std::string("debugdraw")) Send(win::kWmChar, static_cast<unsigned char>(c));
    EXPECT_EQ(vessik::debugdraw::typed_text(), "debugdraw");
}

// The four maximum fields are raised to the largest 32-bit signed value. The 10 and 7 are markers
// in neighbouring fields, showing that the handler leaves the rest of the structure alone.
TEST_F(MainWindowTest, MinMaxInfoAllowsAnySize) {
    win::MinMaxInfo info;
    info.min_track_size_x = 10;
    info.max_position_x = 7;
    EXPECT_EQ(Send(win::kWmGetMinMaxInfo, 0, reinterpret_cast<win::LParam>(&info)), 0);
    for (win::Long value :
         {info.max_size_x, info.max_size_y, info.max_track_size_x, info.max_track_size_y})
        EXPECT_EQ(value, 0x7FFFFFFF);
    EXPECT_EQ(info.min_track_size_x, 10);
    EXPECT_EQ(info.max_position_x, 7);
}

TEST_F(MainWindowTest, SystemCommandsSwallowedByTable) {
    const struct {
        const char* name;
        // Windows keeps the low four bits of a system command for itself, so the monitor power row
        // adds 2 to check that the command is still recognised.
        win::Uint command;
        bool full_screen, hidden, minimised, swallowed;
    } cases[] = {
        {"screen saver, windowed", win::kScScreenSave, false, false, false, true},
        {"monitor power, windowed", win::kScMonitorPower | 2, false, false, false, true},
        {"minimise, windowed", win::kScMinimize, false, false, false, false},
        {"minimise, full screen", win::kScMinimize, true, false, false, true},
        {"key menu, full screen", win::kScKeyMenu, true, false, false, true},
        {"close, full screen", win::kScClose, true, false, false, false},
        {"restore, full screen", win::kScRestore, true, false, false, false},
        {"maximise, full screen, minimised", win::kScMaximize, true, false, true, false},
        {"maximise, full screen, hidden", win::kScMaximize, true, true, false, false},
        {"screen saver, full screen, minimised", win::kScScreenSave, true, false, true, true},
    };
    // A swallowed command is one the top process does not get to see. Screen saver and monitor
    // power are stopped in both modes; in full screen so are minimising and the key menu, while
    // closing and restoring pass, and maximising passes when the window is hidden or minimised.
    for (const auto& c : cases) {
        SetFullScreen(c.full_screen);
        // Hidden takes precedence over minimised, and a row with neither restores the window from
        // what the row before did to it.
        win::ShowWindow(window_, c.hidden      ? win::kSwHide
                                 : c.minimised ? win::kSwMinimize
                                               : win::kSwRestore);
        // Made after ShowWindow so that messages from showing the window are not recorded, and
        // made anew per row so that the list starts empty.
        RecordingProcess top;
        Send(win::kWmSysCommand, c.command);
        EXPECT_EQ(top.seen.empty(), c.swallowed) << c.name;
    }
}

TEST_F(MainWindowTest, PictureCursorReplacesTheSystemCursorOverTheClientArea) {
    FakeFrameDevice device;
    device.colour_cursor = true;
    app::set_frame_device(&device);
    app::CursorEntry entry;
    entry.picture_name = "cursor";
    app::cursor_table().push_back(entry);
    // Over the client area the two cursors swap: the system arrow is hidden and the device draws
    // its own at the position packed into the message.
    Send(win::kWmMouseMove, 0, win::MakeLParam(40, 30));
    EXPECT_FALSE(win::ArrowCursorShown());
    EXPECT_TRUE(device.cursor_shown);
    EXPECT_EQ(device.cursor_at, (std::pair<int, int>{40, 30}));
    // Moving onto the frame swaps them back, because the device's cursor belongs to the client
    // area.
    EXPECT_EQ(Send(win::kWmNcMouseMove), 0);
    EXPECT_TRUE(win::ArrowCursorShown());
    EXPECT_FALSE(device.cursor_shown);
    // The Windows arrow image leaves the system cursor alone.
    app::cursor_table()[0].picture_name = "*";
    // The x changes to 41 but the device must keep (40, 30), which shows that it was not asked to
    // move its cursor.
    Send(win::kWmMouseMove, 0, win::MakeLParam(41, 30));
    EXPECT_TRUE(win::ArrowCursorShown());
    EXPECT_EQ(device.cursor_at, (std::pair<int, int>{40, 30}));
}

TEST_F(MainWindowTest, TopEdgeOpensThePopUpByTable) {
    const struct {
        const char* name;
        bool full_screen;
        // Coordinates are signed 16-bit halves of the message parameter. A pointer at -3 is packed
        // as 0xFFFD and must be read back as -3, not 65533, to count as the top edge.
        int y;
        win::WParam buttons;
        bool disguise;
        // Matters just while a disguise is active: type 2 opens the menu in the first row, where
        // there is none, and blocks it in the last.
        int disguise_type;
        bool opens;
    } cases[] = {
        {"top row", true, 0, 0, false, 2, true},
        {"above the client area", true, -3, 0, false, 2, true},
        {"second row", true, 1, 0, false, 2, false},
        {"left button down", true, 0, win::kMkLButton, false, 2, false},
        {"right button down", true, 0, win::kMkRButton, false, 2, false},
        {"shift is no button", true, 0, win::kMkShift, false, 2, true},
        {"windowed", false, 0, 0, false, 2, false},
        {"black-screen disguise", true, 0, 0, true, 1, true},
        {"editor disguise", true, 0, 0, true, 2, false},
    };
    for (const auto& c : cases) {
        SetFullScreen(c.full_screen);
        app::set_active_disguise_for_testing(nullptr);
        // Owned by the row, unlike the disguises made by Disguise(), so it must stop being the
        // active one before the row ends and frees it.
        std::unique_ptr<TestDisguise> disguise;
        if (c.disguise) {
            disguise = std::make_unique<TestDisguise>();
            app::set_active_disguise_for_testing(disguise.get());
        }
        settings_values().FullScreenDisguiseType = c.disguise_type;
        // Removes the menu an earlier row built, so that the null check below speaks for this row
        // alone.
        app::DestroyFullScreenPopup();
        Send(win::kWmMouseMove, c.buttons, win::MakeLParam(100, c.y));
        const std::vector<win::Msg> posted = Posted();
        // The mouse move does not open the menu itself. It builds the menu and posts a command
        // that shows it later, so opening is recognised by exactly one such posted command.
        const bool opened = posted.size() == 1 && posted[0].message == win::kWmCommand &&
                            posted[0].wparam == static_cast<win::WParam>(app::kCommandShowPopup);
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_EQ(app::full_screen_popup() != nullptr, c.opens) << c.name;
        app::set_active_disguise_for_testing(nullptr);
    }
}

TEST_F(MainWindowTest, AltPressedAndReleasedAloneOpensTheMenu) {
    const win::WParam alt = win::kVkMenu;
    const struct {
        const char* name;
        bool full_screen;
        // Messages with their parameters, sent in order. Alt's release opens the menu when nothing
        // came between it and the press; another key, a command or a click in between cancels
        // that.
        std::vector<std::pair<win::Uint, win::WParam>> keys;
        bool opens;
    } cases[] = {
        {"alt alone, full screen",
         true,
         {{win::kWmSysKeyDown, alt}, {win::kWmSysKeyUp, alt}},
         true},
        {"alt alone, windowed", false, {{win::kWmSysKeyDown, alt}, {win::kWmSysKeyUp, alt}}, true},
        {"alt+f4",
         true,
         {{win::kWmSysKeyDown, alt}, {win::kWmSysKeyDown, 0x73}, {win::kWmSysKeyUp, alt}},
         false},
        {"alt+enter",
         false,
         {{win::kWmSysKeyDown, alt}, {win::kWmSysKeyDown, 0x0D}, {win::kWmKeyUp, alt}},
         false},
        // The accelerator takes Enter's press, and the window sees its
        // command; Alt's release may come before Enter's.
        {"alt+enter through the accelerator",
         false,
         {{win::kWmSysKeyDown, alt},
          {win::kWmCommand, win::MakeWParam(41004, 1)},
          {win::kWmSysKeyUp, alt},
          {win::kWmSysKeyUp, 0x0D}},
         false},
        {"alt then click",
         true,
         {{win::kWmSysKeyDown, alt}, {win::kWmLButtonDown, 0}, {win::kWmSysKeyUp, alt}},
         false},
    };
    std::vector<std::string> asked;
    win::SetPopupAskForTesting(
        [&](const std::string& caption, const std::vector<win::MessageBoxButton>& buttons) {
            // Records which menu was asked by its caption and first entry, then answers 0 without
            // picking an entry.
            asked.push_back(caption + ":" + buttons.front().label);
            return 0;
        });
    for (const auto& c : cases) {
        // Set again for each row, since a command in an earlier row may have switched the mode.
        SetFullScreen(c.full_screen);
        app::DestroyFullScreenPopup();
        asked.clear();
        for (const auto& [message, key] : c.keys) Send(message, key, 0);
        const std::vector<win::Msg> posted = Posted();
        // In full screen the menu shows up as a posted command and not as a question, so both
        // signs are looked for.
        const bool popup = std::any_of(posted.begin(), posted.end(), [](const win::Msg& m) {
            return m.message == win::kWmCommand &&
                   m.wparam == static_cast<win::WParam>(app::kCommandShowPopup);
        });
        // Windowed, the main menu's first level is asked at once; a case
        // may change the screen on its way.
        const bool opened = popup || !asked.empty();
        EXPECT_EQ(opened, c.opens) << c.name;
        if (!c.full_screen && c.opens) {
            // The caption is empty, so the recorded text starts with the colon.
            EXPECT_EQ(asked[0], ":ファイル(F)") << c.name;
        }
    }
    // The hook writes to the local `asked`, so it is removed before that list goes away.
    win::SetPopupAskForTesting({});
}

// Three moves along the top row yield one request, because a request still waiting blocks further
// ones. Once the posted command has been handled, the next move may ask again.
TEST_F(MainWindowTest, PointerRestingOnTheTopEdgeRequestsThePopUpOnce) {
    SetFullScreen(true);
    for (int x : {10, 11, 12}) Send(win::kWmMouseMove, 0, win::MakeLParam(x, 0));
    std::vector<win::Msg> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    Send(posted[0].message, posted[0].wparam, posted[0].lparam);
    Send(win::kWmMouseMove, 0, win::MakeLParam(13, 0));
    EXPECT_EQ(Posted().size(), 1u);
}

// The backlog holds an entry in both rows, so the name of the top process alone decides whether
// item 41019 is enabled. The state is worked out when the menu is about to open, not when it is
// built.
TEST_F(MainWindowTest, OpenedMenuReadsTheTopProcess) {
    app_testing::FakeScenario scenario;
    scenario.scenario_flags.backlog_entries = 1;
    win::Menu& game = *app::main_menu()->items[1].submenu;
    const struct {
        const char* top;
        bool backlog;
    } cases[] = {{"Script", true}, {"Title", false}};
    for (const auto& c : cases) {
        RecordingProcess top(c.top);
        // The message carries the submenu's address as its handle and the submenu's position, 1,
        // in the last parameter, matching items[1] above.
        Send(win::kWmInitMenuPopup, reinterpret_cast<win::WParam>(&game), 1);
        EXPECT_EQ(game.Find(41019)->enabled, c.backlog) << c.top;
    }
}

// Needs no window, so it runs without the fixture. The pop-up's root holds a single entry whose
// submenu is the copy; its top level has two more items than the main menu, a separator with id 0
// and the return command.
TEST(FullScreenPopupTest, CopyOfTheMenuWithTheReturnItemAppended) {
    const auto root = app::BuildFullScreenPopup();
    ASSERT_EQ(root->items.size(), 1u);
    EXPECT_EQ(root->items[0].text, "Menu");
    ASSERT_TRUE(root->items[0].submenu);
    win::Menu& copy = *root->items[0].submenu;
    // Loaded afresh, without the adaptation that the pop-up copy goes through, so the two can be
    // compared.
    const auto main = app::LoadMainMenu();
    ASSERT_EQ(copy.items.size(), main->items.size() + 2);
    EXPECT_EQ(copy.items[copy.items.size() - 2].id, 0);
    EXPECT_FALSE(copy.items[copy.items.size() - 2].submenu);
    EXPECT_EQ(copy.items.back().id, app::kCommandPopupReturn);
    EXPECT_EQ(copy.items.back().text, "もどる(&R)");
    // Adapted as the main menu is.
    EXPECT_EQ(copy.Find(41028), nullptr);
    EXPECT_EQ(copy.Find(41023), nullptr);
    EXPECT_NE(copy.Find(41021)->text, main->Find(41021)->text);
}

TEST_F(MainWindowTest, PopUpPlaysItsSoundsSetsStatesAndPostsTheChoice) {
    std::vector<std::string>& sounds = calls;
    // Follows the pop-up from the show command to the posted choice. Opening plays one sound,
    // dialog box mode is left again afterwards, and the chosen item is posted as a command instead
    // of being carried out on the spot.
    SetFullScreen(true);
    // Not built yet: nothing happens.
    Send(win::kWmCommand, app::kCommandShowPopup);
    EXPECT_TRUE(sounds.empty());
    app::EnsureFullScreenPopup();
    std::vector<std::vector<std::string>> boxes;
    win::SetPopupAskForTesting(
        [&](const std::string&, const std::vector<win::MessageBoxButton>& buttons) {
            // One list of labels per level asked. The number of lists so far tells the hook which
            // level it is answering, and answers count entries from 1.
            boxes.emplace_back();
            for (const auto& button : buttons) boxes.back().push_back(button.label);
            // The screen menu (third entry), then its first entry.
            return boxes.size() == 1 ? 3 : 1;
        });
    Send(win::kWmCommand, app::kCommandShowPopup);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001"}));
    EXPECT_EQ(app::dialog_box_mode(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].back(), "キャンセル");
    EXPECT_EQ(boxes[0][0], "ファイル(F)");
    // Index 4 follows directly after the four menus, so the separator gets no button. That is why
    // the answer 5 further down picks the return item.
    EXPECT_EQ(boxes[0][4], "もどる(R)");
    // The screen menu was set for full screen before it was shown: 41004
    // is disabled there and left out.
    EXPECT_EQ(boxes[1][0], "画像を保存する(S)");
    // Although 41004 is left out of the buttons, its text in the menu has still been set for full
    // screen.
    EXPECT_EQ(app::full_screen_popup()->Find(41004)->text, "ウィンドウ表示にする\tAlt+Enter");
    std::vector<win::Msg> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, win::kWmCommand);
    EXPECT_EQ(posted[0].wparam, 41005u);
    win::SetPopupAskForTesting(
        [](const std::string&, const std::vector<win::MessageBoxButton>&) { return 5; });
    Send(win::kWmCommand, app::kCommandShowPopup);
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wparam, static_cast<win::WParam>(app::kCommandPopupReturn));
    // The return command has a sound of its own, played when the command is handled and not when
    // it is posted.
    Send(win::kWmCommand, app::kCommandPopupReturn);
    EXPECT_EQ(sounds.back(), "se002");
    // Destroying the window also frees the pop-up, so nothing is left to find afterwards.
    Send(win::kWmDestroy);
    EXPECT_EQ(app::full_screen_popup(), nullptr);
}

TEST_F(MainWindowTest, ScreenSwitchFailureQuitsOnlyOnTheQuitButton) {
    {
        // Lives in an inner block so that the scripted answers end before the last message, which
        // is then answered without a display.
        app_testing::ScriptedAnswers answers;
        for (const int resume : {app::kScreenSwitchResume, app::kScreenSwitchResumeToo}) {
            answers.answer = resume;
            Send(app::kMessageScreenSwitchFailed, 0, 0);
            EXPECT_TRUE(Posted().empty());
        }
        answers.answer = app::kScreenSwitchQuit;
        // The last parameter tells which switch failed: 0 for going to full screen, 1 for going to
        // a window. It selects the text and not the outcome, which depends on the button.
        Send(app::kMessageScreenSwitchFailed, 0, 1);
        const std::vector<win::Msg> posted = Posted();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, app::kMsgQuit);
        // One entry per dialog shown, two resumed and one quit, each recorded while dialog box
        // mode was on.
        EXPECT_EQ(answers.in_dialog_box_mode, (std::vector<bool>{true, true, true}));
        // The dialog names the switch that failed.
        EXPECT_EQ(answers.texts[0], "フルスクリーンモードへの切り替えに失敗しました。");
        EXPECT_EQ(answers.texts[2], "ウィンドウモードへの切り替えに失敗しました。");
        EXPECT_EQ(app::dialog_box_mode(), 0);
    }
    // Without a display the box answers its default: go on.
    Send(app::kMessageScreenSwitchFailed, 0, 0);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(MainWindowTest, ImeNotificationsAskToCloseTheInputMethod) {
    const struct {
        win::WParam notification;
        bool posts;
    } cases[] = {{win::kImnOpenStatusWindow, true}, {win::kImnSetOpenStatus, true}, {1, false}};
    for (const auto& c : cases) {
        Send(win::kWmImeNotify, c.notification);
        // Posted() empties the queue, so a message from one row cannot be counted in the next.
        const std::vector<win::Msg> posted = Posted();
        EXPECT_EQ(posted.size() == 1 && posted[0].message == app::kMsgCloseInputMethod, c.posts)
            << c.notification;
    }
    EXPECT_EQ(Send(app::kMsgCloseInputMethod), 1);
}

// Windowed, the frame goes back to 1280 by 720 at its present corner whatever the DPI: from (10,
// 20) it ends at (1290, 740), with no scaling by 144/96. In full screen the rectangle is left
// alone. The disguise is told in both cases, hence two layout changes.
TEST_F(MainWindowTest, RefitKeepsTheBaseClientSizeWindowedAndTellsTheDisguise) {
    TestDisguise& disguise = Disguise();
    const std::uint8_t windowed = app::windowed_flag();
    app::windowed_flag() = 1;
    win::MoveWindow(window_, {10, 20, 500, 400});
    Send(win::kWmDpiChanged, win::MakeWParam(144, 144));
    win::Rect rect;
    ASSERT_TRUE(win::GetWindowRect(window_, &rect));
    EXPECT_EQ(rect, (win::Rect{10, 20, 10 + 1280, 20 + 720}));
    app::windowed_flag() = 0;
    win::MoveWindow(window_, {0, 0, 1920, 1080});
    Send(app::kMsgRefitFrame);
    ASSERT_TRUE(win::GetWindowRect(window_, &rect));
    EXPECT_EQ(rect, (win::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(disguise.layout_changes, 2);
    app::windowed_flag() = windowed;
}

// The dump hangs on the release of the key, and Shift must be held at that moment.
TEST_F(MainWindowTest, ShiftPrintScreenDumpsTheScenarioState) {
    app_testing::FakeScenario scenario;
    Send(win::kWmKeyUp, win::kVkSnapshot);
    EXPECT_TRUE(scenario.calls.empty()) << "Shift is not held";
    // Send bypasses the queue, so the test feeds the Shift key into the key state itself.
    win::UpdateKeyState(win::kWmKeyDown, win::kVkShift);
    Send(win::kWmKeyUp, win::kVkSnapshot);
    // Released again so that Shift does not appear held to later code.
    win::UpdateKeyState(win::kWmKeyUp, win::kVkShift);
    EXPECT_EQ(scenario.calls, std::vector<std::string>{"dump"});
}

}  // namespace

// The older menus follow every message the top process lets through.
class RecordingMenus final : public app::older_menus_i {
public:
    // Keeps the messages in order of arrival, so a test can check for duplicates as well as for
    // presence.
    void on_window_message(win::Uint message) override { messages.push_back(message); }
    bool all_idle() override { return idle; }
    std::vector<win::Uint> messages;
    bool idle = true;
};

TEST_F(MainWindowTest, WindowMessagesReachTheOlderMenus) {
    RecordingMenus menus;
    app::set_older_menus(&menus);
    Send(win::kWmMouseMove, 0, 0);
    // The menus object is a local and TearDown does not detach it, so the pointer is taken back
    // here.
    app::set_older_menus(nullptr);
    EXPECT_EQ(menus.messages, (std::vector<win::Uint>{win::kWmMouseMove}));
}
