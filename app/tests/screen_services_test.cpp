#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gpu/image.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "screen_fixture.h"
#include "tests/support/temp_home.h"

namespace {

win::LResult Quiet(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

class ScreenServicesTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = win::CreateWindowHandle(Quiet);
        app::set_main_window(window);
        win::ShowWindow(window, win::kSwShow);
    }
    void TearDown() override {
        win::DestroyWindowHandle(window);
        win::reset_key_state_for_testing();
        ScreenTest::TearDown();
    }

    win::Hwnd window = nullptr;
    FakeFrameDevice device;
};

// Screen modes.

TEST_F(ScreenServicesTest, FailedSwitchToFullScreenReturnsToWindowedNextFrame) {
    app::set_frame_device(&device);
    app::set_frame_clock([] { return 5.0; });
    app::set_frame_sleep([] {});
    device.reset_result = win::kEFail;
    EXPECT_FALSE(app::_ChangeScreen(1));
    EXPECT_EQ(app::screen_change_request(), 1);
    EXPECT_TRUE(device.windowed);
    Posted(window);

    device.reset_result = win::kSOk;
    app::RunFrame(true);
    EXPECT_EQ(app::screen_change_request(), 0);
    EXPECT_EQ(app::windowed_flag(), 1);
    bool reported = false;
    for (const win::Msg& msg : Posted(window)) {
        if (msg.message == app::kMessageScreenSwitchFailed) {
            EXPECT_EQ(msg.lparam, 0);
            reported = true;
        }
    }
    EXPECT_TRUE(reported);
}

TEST_F(ScreenServicesTest, DefaultScreenSizeFromDisplayModes) {
    win::SetDisplayForTesting({1920, 1080}, {{1280, 720}, {1600, 900}});
    EXPECT_EQ(app::GetDefaultScreenSize(), (app::screen_size_t{1280, 720}));
    win::SetDisplayForTesting(
        {3840, 2160}, {{2560, 1600}, {1920, 1080}, {2560, 1440}, {2560, 1440}, {3840, 2160}});
    EXPECT_EQ(app::GetDefaultScreenSize(), (app::screen_size_t{2560, 1440}));
    // Only scale-1 modes below the screen: the base size stays 1280 x 720.
    win::SetDisplayForTesting({2560, 1440}, {{1920, 1080}, {1600, 900}});
    EXPECT_EQ(app::GetDefaultScreenSize(), (app::screen_size_t{1280, 720}));
}

TEST_F(ScreenServicesTest, StoredWindowRectPartlyOffScreenIsPulledBack) {
    win::SetDisplayForTesting({1920, 1080}, {});
    std::uint8_t bytes[16];
    const std::int32_t stored[4] = {1500, -40, 1600, 60};
    std::memcpy(bytes, stored, sizeof bytes);
    ASSERT_TRUE(write_registry_value(L"main", win::kHkeyCurrentUser, "WindowRect", win::kRegBinary,
                                     bytes, sizeof bytes));
    app::ApplyScreenMode(0);
    win::Rect rect;
    ASSERT_TRUE(win::GetWindowRect(window, &rect));
    EXPECT_EQ(rect, (win::Rect{640, 0, 1920, 720}));
    win::Dword size = 0;
    ASSERT_TRUE(read_registry_value(L"main", win::kHkeyCurrentUser, "WindowRect", bytes,
                                    sizeof bytes, &size));
    std::int32_t written[4];
    std::memcpy(written, bytes, sizeof written);
    EXPECT_EQ(written[0], 640);
    EXPECT_EQ(written[3], 720);
    EXPECT_EQ(win::GetWindowFrame(window), win::WindowFrame::kWindowed);
}

// Dialog-box mode and text-input requests.

TEST_F(ScreenServicesTest, NestedDialogBoxModeReachesTheDeviceOnceEachWay) {
    app::set_frame_device(&device);
    EXPECT_EQ(app::EnableDialogBox(true), 0);
    EXPECT_EQ(app::loop_flags().pause, 1);
    EXPECT_EQ(app::EnableDialogBox(true), 1);
    EXPECT_EQ(app::EnableDialogBox(false), 1);
    EXPECT_EQ(app::loop_flags().pause, 1);
    EXPECT_EQ(app::dialog_box_mode(), 1);
    EXPECT_EQ(app::EnableDialogBox(false), 0);
    EXPECT_EQ(app::loop_flags().pause, 0);
    EXPECT_EQ(device.Count("dialog on"), 1);
    EXPECT_EQ(device.Count("dialog off"), 1);
}

TEST_F(ScreenServicesTest, LeavingDialogBoxModeUnderADisguiseKeepsThePause) {
    app::disguise_hooks().question = [](const char*, const char*) { return 6; };
    ASSERT_TRUE(app::ToggleDisguise());
    app::EnableDialogBox(true);
    app::EnableDialogBox(false);
    EXPECT_EQ(app::loop_flags().pause, 1);
}

TEST_F(ScreenServicesTest, TwoTextRequestsInOneFrameShowOnlyTheNewer) {
    const auto first = app::RequestInputText("a", "b");
    const auto second = app::RequestInputText("c", "d");
    EXPECT_EQ(first->state, 4);
    int shown = 0;
    std::string shown_text;
    for (const win::Msg& msg : Posted(window)) {
        ASSERT_EQ(msg.message, app::kMessageInputText);
        app::ShowInputTextRequest(msg.lparam, [&](app::INPUTTEXTINFO& request) {
            ++shown;
            shown_text = request.first_text;
            EXPECT_EQ(request.state, 1);
            EXPECT_EQ(app::dialog_box_mode(), 1);
        });
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shown_text, "c");
    EXPECT_EQ(second->state, 3);
    EXPECT_EQ(second->limit, 0x7FFFFFFF);
    EXPECT_EQ(first->state, 4);
}

// Mouse cursor.

app::CursorEntry Entry(const char* picture) {
    app::CursorEntry entry;
    entry.picture_name = picture;
    entry.cell_width = 32;
    entry.cell_height = 32;
    entry.frame_count[1] = 4;
    entry.frame_interval_ms[1] = 100;
    entry.frame_count[2] = 1;
    entry.frame_interval_ms[2] = 100;
    entry.hot_spot[1][0] = 3;
    return entry;
}

TEST_F(ScreenServicesTest, CursorTableRecordsAreParsedAndAPartialOneIgnored) {
    std::vector<std::uint8_t> bytes(2 * app::kCursorEntrySize - 1, 0);
    std::memcpy(bytes.data() + 64, "cursor", 6);
    bytes[96] = 32;
    bytes[232 + 8] = 4;
    bytes[236 + 8] = 100;
    const auto table = app::ParseCursorTable(bytes);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].picture_name, "cursor");
    EXPECT_EQ(table[0].cell_width, 32);
    EXPECT_EQ(table[0].frame_count[1], 4);
    EXPECT_EQ(table[0].frame_interval_ms[1], 100u);
}

TEST_F(ScreenServicesTest, CursorAnimationAdvancesEveryIntervalAndWraps) {
    app::set_main_window(nullptr);
    app::set_frame_device(&device);
    app::cursor_table() = {Entry("sheet")};
    bool loaded = false;
    std::vector<int> rows, columns;
    app::cursor_graphics().sheet_loaded = [&] { return loaded; };
    app::cursor_graphics().load_sheet = [&](const std::string& name, bool) {
        return loaded = name == "sheet";
    };
    app::cursor_graphics().set_software_cursor = [&](int x, int y, int, int) {
        columns.push_back(x / 32);
        rows.push_back(y / 32);
        return true;
    };
    app::SetCursorState(1);
    EXPECT_TRUE(app::UpdateCursor(0.0));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(app::UpdateCursor(0.1));
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(columns, (std::vector<int>{1, 1, 1, 1, 1}));
    // A single-frame state never changes frame.
    app::SetCursorState(2);
    app::UpdateCursor(0.0);
    rows.clear();
    for (int i = 0; i < 3; ++i) app::UpdateCursor(0.1);
    EXPECT_TRUE(rows.empty());
    // State 4 redraws at once.
    app::SetCursorState(4);
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(ScreenServicesTest, StarImageShowsTheArrowForStatesOneToThree) {
    app::set_main_window(nullptr);
    app::cursor_table() = {Entry("*")};
    for (int state = 0; state <= 3; ++state) {
        SCOPED_TRACE(state);
        app::SetCursorState(state);
        app::UpdateCursor(0.0);
        EXPECT_EQ(win::ArrowCursorShown(), state != 0);
    }
    app::ReleaseCursor();  // requests state 4
    app::UpdateCursor(0.0);
    EXPECT_FALSE(win::ArrowCursorShown());
}

TEST_F(ScreenServicesTest, AutoMoveToleratesOneUserMoveAndCancelsOnTheSecond) {
    app::set_main_window(nullptr);
    win::SetDisplayForTesting({1920, 1080}, {});
    constexpr double kStep = 1.0 / 60;
    win::SetCursorPos(0, 0);
    app::SetCursorTarget(100, 0);
    app::AutoMoveCursor(kStep);
    EXPECT_EQ(win::GetCursorPos().x, 25);
    win::SetCursorPos(30, 0);  // the player moves once
    app::AutoMoveCursor(kStep);
    EXPECT_EQ(win::GetCursorPos().x, 44);
    win::SetCursorPos(50, 5);  // and again
    app::AutoMoveCursor(kStep);
    app::AutoMoveCursor(kStep);
    EXPECT_EQ(win::GetCursorPos().x, 50);
    EXPECT_EQ(win::GetCursorPos().y, 5);
}

TEST_F(ScreenServicesTest, CursorSpeedOutsideItsRangeIsClamped) {
    app::set_main_window(nullptr);
    win::SetDisplayForTesting({1920, 1080}, {});
    for (const int speed : {0, -3, 9}) {
        SCOPED_TRACE(speed);
        app::reset_mouse_cursor_for_testing();
        settings_values().CursorSpeed = speed;
        win::SetCursorPos(0, 0);
        app::SetCursorTarget(100, 40);
        app::AutoMoveCursor(1.0 / 60);
        const win::Point at = win::GetCursorPos();
        if (speed > 4) {
            EXPECT_EQ(at.x, 25);  // as speed 4
        } else {
            EXPECT_EQ(at.x, 100);  // as speed 1: at once
            EXPECT_EQ(at.y, 40);
        }
    }
}

// Screenshots, overlay and the system-menu key.

TEST_F(ScreenServicesTest, ScreenshotsInOneSecondAreNumberedAndCropped) {
    app::set_frame_device(&device);
    app::set_local_time_source([] {
        std::tm local{};
        local.tm_year = 126;
        local.tm_mon = 11;
        local.tm_mday = 12;
        local.tm_hour = 7;
        local.tm_min = 5;
        local.tm_sec = 9;
        return local;
    });
    const std::wstring folder = win::FromHostPath(solvenk::testing::TempHome() / "ss");
    app::set_screenshot_folder([folder] { return folder; });
    app::content_rect() = {10, 20, 30, 25};
    std::wstring first, second;
    ASSERT_TRUE(app::SaveScreenshot(&first));
    ASSERT_TRUE(app::SaveScreenshot(&second));
    EXPECT_EQ(first, folder + L"\\261212_070509.png");
    EXPECT_EQ(second, folder + L"\\261212_070509(1).png");

    std::ifstream file(win::ToHostPath(std::wstring_view(second)), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    gpu::DecodedImage image;
    ASSERT_TRUE(win::Succeeded(
        gpu::DecodeImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &image)));
    EXPECT_EQ(image.info.width, 20u);
    EXPECT_EQ(image.info.height, 5u);
    EXPECT_EQ(image.Argb(0, 0)[2 * 20 + 3], 0xFF000000u | (13u << 8) | 22u);
}

TEST_F(ScreenServicesTest, CaptureFormatChoosesTheExtension) {
    EXPECT_STREQ(app::CaptureExtension(2), L".");
    EXPECT_STREQ(app::CaptureExtension(5), L".");
    EXPECT_STREQ(app::CaptureExtension(6), L".dib");
    EXPECT_STREQ(app::CaptureExtension(-1), L".");
    app::set_frame_device(&device);
    settings_values().CaptureFormat = 5;
    std::wstring name = win::FromHostPath(solvenk::testing::TempHome() / "shot");
    ASSERT_TRUE(app::SaveScreenshot(&name));
    std::ifstream file(win::ToHostPath(std::wstring_view(name + L".")), std::ios::binary);
    std::string magic(2, '\0');
    file.read(magic.data(), 2);
    EXPECT_EQ(magic, "P6");
}

// A disk that fills up during the save: writes past a few bytes fail, as
// they do once the disk is full. The limit is the process's; it is put back
// when the object goes.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_limit_);
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_limit_;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        std::signal(SIGXFSZ, saved_signal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_limit_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

TEST_F(ScreenServicesTest, AFullDiskLeavesNoPartialScreenshotAndIsLogged) {
    app::set_frame_device(&device);
    app::content_rect() = {0, 0, 64, 64};
    const std::filesystem::path folder = solvenk::testing::TempHome() / "ss";
    std::filesystem::create_directories(folder);
    std::wstring log;
    win::SetDebugOutputSink([&log](std::wstring_view text) { log += text; });
    std::wstring name = win::FromHostPath(folder / "full.png");
    bool saved = true;
    {
        FullDisk full;
        saved = app::SaveScreenshot(&name);
    }
    win::SetDebugOutputSink({});
    EXPECT_FALSE(saved);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a partial picture or temporary file";
    EXPECT_NE(log.find(L"SaveScreenshot:SaveFile: error. \"" + name + L"\""), std::wstring::npos)
        << win::ToNarrow(win::kCodePageUtf8, log);
}

TEST_F(ScreenServicesTest, OverlayTextShowsTheFrameRateAndRecording) {
    app::set_frame_device(&device);
    app::frame_statistics().last_frames = 60;
    app::frame_statistics().last_length = 1.0;
    EXPECT_EQ(
        app::FrameInfoText().rfind("FPS=60.00\r\n1280x720(Win:60Hz)\r\nX8R8G8B8(D24S8)\r\n", 0),
        0u);
    win::UpdateKeyState(win::kWmKeyDown, win::kVkScroll);
    win::UpdateKeyState(win::kWmKeyUp, win::kVkScroll);
    EXPECT_EQ(app::FrameInfoText().rfind("FPS=60.00 REC\r\n", 0), 0u);
    app::frame_info_enabled() = true;
    app::DrawFrameInfo();
    ASSERT_EQ(device.overlay_texts.size(), 2u);
}

TEST_F(ScreenServicesTest, HoldingF6PostsTheSystemMenuCommandOnce) {
    const auto commands = [this] {
        int count = 0;
        for (const win::Msg& msg : Posted(window)) {
            count +=
                msg.message == win::kWmCommand && msg.wparam == app::kCommandSystemMenu ? 1 : 0;
        }
        return count;
    };
    win::UpdateKeyState(win::kWmKeyDown, win::kVkF1 + 5);
    for (int i = 0; i < 3; ++i) app::PollSystemMenuKey();
    EXPECT_EQ(commands(), 1);
    win::UpdateKeyState(win::kWmKeyUp, win::kVkF1 + 5);
    app::PollSystemMenuKey();
    win::UpdateKeyState(win::kWmKeyDown, win::kVkF1 + 5);
    app::PollSystemMenuKey();
    EXPECT_EQ(commands(), 1);
}

// Disguises.

class DisguiseTest : public ScreenServicesTest {
protected:
    void SetUp() override {
        ScreenServicesTest::SetUp();
        win::SetWindowTextA(window, "Game");
        app::disguise_hooks_t& hooks = app::disguise_hooks();
        hooks.get_master_volume = [this] { return master; };
        hooks.set_master_volume = [this](std::int32_t value) { master = value; };
        hooks.get_music_limit = [this] { return limit; };
        hooks.set_music_limit = [this](std::int32_t value) { limit = value; };
        hooks.question = [this](const char* text, const char*) {
            questions.push_back(text);
            return answer;
        };
    }

    std::int32_t master = -500;
    std::int32_t limit = 8000;
    int answer = 6;
    std::vector<std::string> questions;
};

TEST_F(DisguiseTest, BlackScreenClearsTheTitleAndPutsEverythingBack) {
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(win::GetWindowTextA(window, 4096), "");
    EXPECT_EQ(master, -10000);
    EXPECT_EQ(limit, 0);

    answer = 7;  // No keeps the disguise
    EXPECT_FALSE(app::ToggleDisguise());
    ASSERT_NE(app::active_disguise(), nullptr);
    answer = 6;
    EXPECT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(app::active_disguise(), nullptr);
    EXPECT_EQ(win::GetWindowTextA(window, 4096), "Game");
    EXPECT_EQ(master, -500);
    EXPECT_EQ(limit, 8000);
    EXPECT_EQ(questions, (std::vector<std::string>{"戻しますか？", "戻しますか？"}));
}

TEST_F(DisguiseTest, FramesUnderTheBlackScreenArePausedAndClearedBlack) {
    app::set_frame_device(&device);
    app::set_frame_clock([] { return 5.0; });
    app::set_frame_sleep([] {});
    ASSERT_TRUE(app::ToggleDisguise());
    app::RunFrame(true);
    EXPECT_EQ(app::loop_flags().pause, 1);
    EXPECT_EQ(device.Count("clear 4278190080"), 2);  // no script frame, then the disguise
    EXPECT_EQ(device.Count("present"), 1);
}

TEST_F(DisguiseTest, DisguiseTypeZeroDisablesTheCommandUnlessOneIsActive) {
    settings_values().WindowDisguiseType = 0;
    settings_values().FullScreenDisguiseType = 1;
    EXPECT_FALSE(app::DisguiseAvailable());
    EXPECT_FALSE(app::ToggleDisguise());
    settings_values().WindowDisguiseType = 1;
    ASSERT_TRUE(app::ToggleDisguise());
    settings_values().WindowDisguiseType = 0;
    EXPECT_TRUE(app::DisguiseAvailable());
    app::windowed_flag() = 0;  // full screen reads its own type
    settings_values().FullScreenDisguiseType = 0;
    EXPECT_TRUE(app::DisguiseAvailable());
}

TEST_F(DisguiseTest, WithoutATrayIconTheHideDisguiseFallsBackToBlack) {
    settings_values().WindowDisguiseType = 3;
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_NE(dynamic_cast<app::TDISGUISE_BLACK*>(app::active_disguise()), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(window));
}

win::LResult ToggleOnCommand(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmCommand && wparam == app::kCommandToggleDisguise) app::ToggleDisguise();
    return 0;
}

TEST_F(DisguiseTest, IconClickEndsTheHideDisguiseWithoutTouchingItAfterwards) {
    win::SetWindowProc(window, ToggleOnCommand);
    int icons = 0;
    app::disguise_hooks().tray_icon = [&icons](bool add, win::Hwnd) {
        icons += add ? 1 : -1;
        return true;
    };
    settings_values().WindowDisguiseType = 3;
    ASSERT_TRUE(app::ToggleDisguise());
    app::TDISGUISE* hide = app::active_disguise();
    ASSERT_NE(dynamic_cast<app::TDISGUISE_HIDE*>(hide), nullptr);
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_EQ(hide->ShowCommand(win::kSwShow), win::kSwHide);
    EXPECT_EQ(hide->FilterMessage(window, win::kWmCommand, 0, 0), 1);
    // The click deletes the disguise inside the handler.
    EXPECT_EQ(hide->FilterMessage(window, app::kMessageTrayIcon, 1, win::kWmLButtonUp), 0);
    EXPECT_EQ(app::active_disguise(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(window));
    EXPECT_EQ(icons, 0);
    EXPECT_EQ(questions.size(), 1u);
}

}  // namespace
