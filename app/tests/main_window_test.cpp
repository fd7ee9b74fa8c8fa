// The main window procedure: activation, click swallowing, typed text, the
// pause key, the quit path and the message-box request.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/game_services.h"
#include "app/input_hook.h"
#include "app/loop_flags.h"
#include "app/settings_values.h"
#include "app/shell_services.h"
#include "core/registry_values.h"
#include "platform/win/instance_lock.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        app::reset_shell_services_for_testing();
        app::reset_game_services_for_testing();
        app::reset_loop_flags_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        app::reset_main_window_for_testing();
        app::reset_dialog_box_mode_for_testing();
        app::shell_services_t& shell = app::shell_services();
        shell.device_exists = [] { return true; };
        shell.full_screen = [this] { return full_screen; };
        shell.minimized = [this] { return minimized; };
        shell.set_clock_running = [this](bool running) { clock = running; };
        shell.pause_game = [this] { calls.push_back("pause"); };
        shell.resume_game = [this] { calls.push_back("resume"); };
        shell.show_window = [this](bool minimize) {
            calls.push_back(minimize ? "minimize" : "show");
            minimized = minimize;
        };
        shell.music_pause = [this](bool paused) {
            calls.push_back(paused ? "music pause" : "music resume");
        };
        shell.restart_looping_sounds = [this] { calls.push_back("loops restart"); };
        shell.stop_all_sounds = [this] { calls.push_back("sounds stop"); };
        window_ = app::CreateMainWindow();
        ASSERT_NE(window_, nullptr);
        win::Msg created;
        ASSERT_TRUE(win::PeekMessage(&created, window_, 0, 0, win::kPmRemove));
        EXPECT_EQ(created.message, app::kMsgCreated);
        calls.clear();
    }
    void TearDown() override {
        app::reset_main_window_for_testing();
        app::reset_dialog_box_mode_for_testing();
        win::ReleaseSingleInstance();
        app::reset_shell_services_for_testing();
        app::reset_game_services_for_testing();
        win::reset_windows_for_testing();
        win::reset_message_queue_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
    }
    win::LResult Send(win::Uint message, win::WParam wparam = 0, win::LParam lparam = 0) {
        return app::MainWndProc(window_, message, wparam, lparam);
    }
    std::int32_t SafetyPause() {
        std::int32_t value = -1;
        read_setting_dword("SafetyPause", &value);
        return value;
    }

    win::Hwnd window_ = nullptr;
    bool full_screen = false;
    bool minimized = false;
    bool clock = true;
    std::vector<std::string> calls;
};

TEST_F(MainWindowTest, WindowedInactiveKeepsTheClockWhenPauseInactiveIsOff) {
    Send(app::kMsgActivation, 0);
    EXPECT_TRUE(clock);
    EXPECT_EQ(SafetyPause(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"resume", "music resume", "loops restart"}));
}

TEST_F(MainWindowTest, WindowedInactivePausesWithPauseInactive) {
    settings_values().PauseInactive = 1;
    Send(app::kMsgActivation, 0);
    EXPECT_FALSE(clock);
    EXPECT_EQ(SafetyPause(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "music pause", "sounds stop"}));
}

TEST_F(MainWindowTest, FullScreenDeactivationMinimisesAndActivationRestarts) {
    full_screen = true;
    Send(win::kWmActivateApp, 0);
    EXPECT_FALSE(clock);
    EXPECT_EQ(calls, (std::vector<std::string>{"minimize", "pause", "music pause", "sounds stop"}));
    calls.clear();
    Send(win::kWmActivateApp, 1);
    EXPECT_TRUE(clock);
    EXPECT_EQ(SafetyPause(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "resume", "music resume", "loops restart"}));
}

TEST_F(MainWindowTest, FullScreenWhileClosingIgnoresDeactivation) {
    full_screen = true;
    app::main_window_state().closing = true;
    Send(app::kMsgActivation, 0);
    EXPECT_TRUE(calls.empty());
}

class CountingInput final : public app::input_object_t {
public:
    bool take_input_changed() override { return false; }
    void Refresh(int) override { ++refreshes; }
    win::Hresult SetAcquire(win::Dword, bool) override { return 0; }
    int refreshes = 0;
};

TEST_F(MainWindowTest, TheFirstActivatingClickIsSwallowed) {
    CountingInput input;
    app::set_input_object(&input);
    Send(win::kWmActivate, app::kWaClickActive);
    EXPECT_TRUE(app::main_window_state().click_activation);
    Send(win::kWmLButtonDown);
    EXPECT_FALSE(app::main_window_state().click_activation);
    EXPECT_EQ(input.refreshes, 1);
    Send(win::kWmLButtonDown);
    EXPECT_EQ(input.refreshes, 1);
    app::set_input_object(nullptr);
}

TEST_F(MainWindowTest, InputLayerTakesMessagesFirst) {
    app::shell_services().input_message = [](win::Hwnd, win::Uint, std::uintptr_t, std::intptr_t&) {
        return true;
    };
    EXPECT_EQ(Send(win::kWmChar, 'a'), 1);
    EXPECT_TRUE(app::main_window_state().typed.empty());
}

TEST_F(MainWindowTest, TypedTextKeepsTheLast79Characters) {
    for (int i = 0; i < 100; ++i) Send(win::kWmChar, static_cast<win::WParam>('0' + i % 10));
    const std::string& typed = app::main_window_state().typed;
    EXPECT_EQ(typed.size(), 79u);
    EXPECT_EQ(typed.back(), '9');
    EXPECT_EQ(typed.front(), '1');
}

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

TEST_F(MainWindowTest, CloseAsksTheGameAndQuitDestroys) {
    int asked = 0;
    app::game_services().ask_quit = [&] { ++asked; };
    Send(win::kWmClose);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(win::IsWindow(window_));
    Send(app::kMsgQuit);
    EXPECT_FALSE(win::IsWindow(window_));
    EXPECT_TRUE(app::main_window_state().quitting);
    win::Msg msg;
    bool quit_posted = false;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove))
        quit_posted = quit_posted || msg.message == win::kWmQuit;
    EXPECT_TRUE(quit_posted);
}

TEST_F(MainWindowTest, MessageBoxRequestQuitsOnTheExpectedAnswer) {
    app::shell_services().message_box = [](const char*, const char*, win::Uint) { return 6; };
    auto* request = new app::message_box_request_t{"text", "caption", 4, 6};
    Send(app::kMsgMessageBox, 0, reinterpret_cast<win::LParam>(request));
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, app::kMsgQuit);
}

}  // namespace

namespace {

TEST_F(MainWindowTest, TextInputRequestIsShownOnceAndEnds) {
    int shown = 0;
    app::shell_services().text_input_dialog = [&](app::INPUTTEXTINFO& request) {
        ++shown;
        request.result = 1;
    };
    const auto request = app::RequestInputText("first", "second");
    win::Msg msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(request->state, 3);
    EXPECT_EQ(request->result, 1);
}

}  // namespace
