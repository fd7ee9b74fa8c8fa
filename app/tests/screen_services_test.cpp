/*
 * Exercises the shell's screen services against recording fakes: mode switches, dialog-box mode,
 * the cursor, screenshots, the overlay and the disguises that cover the game. Fixtures build on
 * one another, each calling its base's SetUp first and its base's TearDown last, because the base
 * resets process-wide state. A test scripts the fakes and settings, calls the service directly or
 * through one frame, then checks what the fakes recorded and which messages reached the main
 * window. The clock, display and pointer are set by hand where a result depends on them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/shell_sound.h"
#include "app/tests/shell_fakes.h"
#include "core/product.h"
#include "platform/gpu/image.h"
#include "platform/ui/message_box.h"
#include "platform/ui/notify_icon.h"
#include "platform/ui/popup_menu.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "screen_fixture.h"
#include "tests/support/temp_home.h"

namespace {

// Answers 0 to every message, so windows using it do nothing of their own and posted messages stay
// readable in the queue.
win::LResult Quiet(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

class ScreenServicesTest : public ScreenTest {
protected:
    // The base reset clears the window state, so it has to run before the window is created.
    void SetUp() override {
        ScreenTest::SetUp();
        window = win::CreateWindowHandle(Quiet);
        app::set_main_window(window);
        win::ShowWindow(window, win::kSwShow);
    }
    // The window goes while the window state still exists. The key state is reset here because the
    // base reset leaves it alone.
    void TearDown() override {
        win::DestroyWindowHandle(window);
        win::reset_key_state_for_testing();
        ScreenTest::TearDown();
    }

    win::Hwnd window = nullptr;
    // A member of the fixture object, so it is still alive while TearDown runs and the shell may
    // still hold its address.
    FakeFrameDevice device;
};

// Screen modes.

TEST_F(ScreenServicesTest, FailedSwitchToFullScreenReturnsToWindowedNextFrame) {
    // A fixed clock and an empty sleep keep the frame below independent of real time.
    app::set_frame_device(&device);
    app::set_frame_clock([] { return 5.0; });
    app::set_frame_sleep([] {});
    device.reset_result = win::kEFail;
    // With Reset failing, the request for full screen stays pending at 1 although the device is
    // already back to windowed. The next frame has to finish the return.
    EXPECT_FALSE(app::_ChangeScreen(1));
    EXPECT_EQ(app::screen_change_request(), 1);
    EXPECT_TRUE(device.windowed);
    // Empties the queue, so the failure message looked for below can only come from RunFrame.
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

// The results are whole multiples of 1280 x 720. On the 3840 x 2160 screen the answer is twice the
// base, 2560 x 1440: the mode equal to the screen would allow three times and is not taken. That
// list is unsorted and holds a duplicate, and neither matters.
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

// Only the position of the stored rectangle is used, not its 100 x 100 size: the window gets 1280
// x 720. Its left edge moves from 1500 to 1920 - 1280 = 640 so the right edge meets the screen's,
// and its top rises from -40 to 0.
TEST_F(ScreenServicesTest, StoredWindowRectPartlyOffScreenIsPulledBack) {
    win::SetDisplayForTesting({1920, 1080}, {});
    std::uint8_t bytes[16];
    // Left, top, right and bottom as four 32-bit integers, which fill the 16-byte registry value
    // exactly.
    const std::int32_t stored[4] = {1500, -40, 1600, 60};
    std::memcpy(bytes, stored, sizeof bytes);
    ASSERT_TRUE(write_registry_value(L"main", win::kHkeyCurrentUser, "WindowRect", win::kRegBinary,
                                     bytes, sizeof bytes));
    app::ApplyScreenMode(0);
    win::Rect rect;
    ASSERT_TRUE(win::GetWindowRect(window, &rect));
    EXPECT_EQ(rect, (win::Rect{640, 0, 1920, 720}));
    win::Dword size = 0;
    // Reads the value again, since applying the mode must also store the corrected rectangle in
    // place of the old one.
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
    // The mode is a nesting depth. Entering returns the depth before the call and leaving returns
    // the depth after it, so the four calls give 0, 1, 1, 0 and a matching pair returns the same
    // number. The device and the pause flag change only when the depth goes from 0 to 1 or back.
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
    // The disguise needs the pause as well, so the dialog depth falling back to zero must not
    // clear it.
    ASSERT_TRUE(app::ToggleDisguise());
    app::EnableDialogBox(true);
    app::EnableDialogBox(false);
    EXPECT_EQ(app::loop_flags().pause, 1);
}

TEST_F(ScreenServicesTest, TwoTextRequestsInOneFrameShowOnlyTheNewer) {
    // A new request overtakes the one before it at once: the first is in state 4 before any
    // message is handled. The second is in state 1 while it is shown and in state 3 afterwards.
    const auto first = app::RequestInputText("a", "b");
    const auto second = app::RequestInputText("c", "d");
    EXPECT_EQ(first->state, 4);
    int shown = 0;
    std::string shown_text;
    // The message's lparam leads back to its request. Each message is handed on, and the callback
    // must run only for the request that was not overtaken, with dialog-box mode switched on
    // around it.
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
    // Two records less one byte: the second is incomplete and must be dropped rather than read
    // past the end.
    std::vector<std::uint8_t> bytes(2 * app::kCursorEntrySize - 1, 0);
    std::memcpy(bytes.data() + 64, "cursor", 6);
    bytes[96] = 32;
    // Each state takes 8 bytes here, the frame count at 232 and the interval at 236, so state 1's
    // are at 240 and 244. Writing one byte is enough because the fields are little-endian and the
    // buffer is zeroed.
    bytes[232 + 8] = 4;
    bytes[236 + 8] = 100;
    const auto table = app::ParseCursorTable(bytes);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].picture_name, "cursor");
    EXPECT_EQ(table[0].cell_width, 32);
    EXPECT_EQ(table[0].frame_count[1], 4);
    EXPECT_EQ(table[0].frame_interval_ms[1], 100u);
}

// The graphics layer's cursor planes as the cursor sees them: the cells
// copied, the hot spots set and the software cursor's draws.
class FakeCursorGraphics final : public app::cursor_graphics_i {
public:
    // Only the name "sheet" loads. Another name leaves the sheet unloaded but is still counted,
    // which lets a test see repeated attempts.
    bool load_sheet(const std::string& picture, bool with_argb) override {
        ++loads;
        argb = with_argb;
        return loaded = picture == "sheet";
    }
    bool sheet_loaded() override { return loaded; }
    // Divides the pixel corner by the 32-pixel cell size of Entry() to record a column and row.
    bool set_hardware_cursor(int x, int y, int, int, int hot_x, int hot_y) override {
        cells.push_back({x / 32, y / 32});
        hot_spots.push_back({hot_x, hot_y});
        return true;
    }
    bool set_software_cursor(int x, int y, int, int) override {
        cells.push_back({x / 32, y / 32});
        software = true;
        return true;
    }
    bool software_plane_exists() override { return software; }
    void draw_software_cursor(int x, int y) override { draws.push_back({x, y}); }
    // Drops the planes but keeps the recorded lists, so a test that releases the cursor has to
    // clear those itself.
    void release() override { loaded = software = false; }

    bool loaded = false;
    bool software = false;
    bool argb = false;
    int loads = 0;
    std::vector<std::pair<int, int>> cells;  // (column, row)
    std::vector<std::pair<int, int>> hot_spots;
    std::vector<std::pair<int, int>> draws;
};

class CursorTest : public ScreenServicesTest {
protected:
    void SetUp() override {
        ScreenServicesTest::SetUp();
        // The base fixture has just set a main window; the cursor tests run without one.
        app::set_main_window(nullptr);
        app::set_frame_device(&device);
        app::set_cursor_graphics(&graphics);
        app::cursor_table() = {Entry("sheet")};
    }
    void TearDown() override {
        // Detaches the fake while it still exists, before the base resets.
        app::set_cursor_graphics(nullptr);
        ScreenServicesTest::TearDown();
    }

    FakeCursorGraphics graphics;
};

TEST_F(CursorTest, AnimationAdvancesEveryIntervalAndWraps) {
    // The column is the state and the row the frame. The update with 0.0 copies frame 0, then each
    // 0.1 s is one full 100 ms interval, giving rows 1, 2, 3 and back to 0.
    app::SetCursorState(1);
    EXPECT_TRUE(app::UpdateCursor(0.0));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(app::UpdateCursor(0.1));
    EXPECT_EQ(graphics.cells,
              (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 0}}));
    // A single-frame state never changes frame.
    app::SetCursorState(2);
    app::UpdateCursor(0.0);
    // Discards the copy made on entering the state, so that only copies caused by passing time
    // would show.
    graphics.cells.clear();
    for (int i = 0; i < 3; ++i) app::UpdateCursor(0.1);
    EXPECT_TRUE(graphics.cells.empty());
    // State 4 redraws at once.
    app::SetCursorState(4);
    // No UpdateCursor call comes between, so the single copy was made by SetCursorState itself.
    EXPECT_EQ(graphics.cells.size(), 1u);
}

TEST_F(CursorTest, HardwareCursorOnlyWhereTheDeviceShowsColourAndTheSettingAllows) {
    struct Case {
        bool colour;
        int setting;
        bool hardware;
    };
    // Both conditions have to hold: a device without colour cursors and a setting of 0 each lead
    // to the software cursor on their own.
    for (const Case& c : {Case{true, 1, true}, Case{false, 1, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.colour << " " << c.setting);
        // Each case starts from a released cursor so the choice between the two kinds is made
        // again. The hot spots are cleared by hand because the fake's release() keeps them.
        app::ReleaseCursor();
        graphics.hot_spots.clear();
        device.colour_cursor = c.colour;
        settings_values().HWCursor = c.setting;
        app::SetCursorState(1);
        ASSERT_TRUE(app::UpdateCursor(0.0));
        EXPECT_EQ(graphics.argb, c.hardware);
        EXPECT_EQ(graphics.software, !c.hardware);
        if (c.hardware) {
            // The hot spot is the one Entry() gives state 1. The software cursor is handed none;
            // it is subtracted when the cursor is drawn.
            EXPECT_EQ(graphics.hot_spots, (std::vector<std::pair<int, int>>{{3, 0}}));
        } else {
            EXPECT_TRUE(graphics.hot_spots.empty());
        }
    }
}

TEST_F(CursorTest, CellsPastAnyPossibleSheetAreNotCopied) {
    // Column 3's corner at 3 x 0x40000000 does not fit an int.
    app::cursor_table()[0].cell_width = 0x40000000;
    // 3 x 0x40000000 is 3221225472, above the int maximum of 2147483647, so the corner has to be
    // checked before it is computed as an int.
    app::SetCursorState(3);
    EXPECT_FALSE(app::UpdateCursor(0.0));
    // A zero cell width is refused as well. The empty list at the end shows that neither width
    // reached the graphics layer.
    app::cursor_table()[0].cell_width = 0;
    app::SetCursorState(1);
    EXPECT_FALSE(app::UpdateCursor(0.0));
    EXPECT_TRUE(graphics.cells.empty());
}

TEST_F(CursorTest, AMissingPictureFallsBackToTheFirstImageAndIsNotReadAgain) {
    // Neither name loads in the fake. The image starts at index 1, so the first failure has
    // somewhere to fall back to.
    app::cursor_table() = {Entry("missing"), Entry("absent")};
    app::cursor_image() = 1;
    app::SetCursorState(1);
    EXPECT_FALSE(app::UpdateCursor(0.0));
    EXPECT_EQ(app::cursor_image(), 0);
    // The failure has to be remembered: otherwise a missing file would be looked for again in
    // every frame.
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(app::UpdateCursor(0.1));
    EXPECT_EQ(graphics.loads, 2);  // image 1's picture, then image 0's once
}

TEST_F(CursorTest, SoftwareCursorIsDrawnAtThePointerLessTheHotSpotOutsideDialogBoxes) {
    win::SetDisplayForTesting({1920, 1080}, {});
    win::SetCursorPos(40, 30);
    // The device reports no colour cursor by default, so the update below makes a software plane;
    // until then there is nothing to draw.
    app::DrawSoftwareCursor();  // no plane yet
    EXPECT_TRUE(graphics.draws.empty());
    app::SetCursorState(1);
    ASSERT_TRUE(app::UpdateCursor(0.0));
    app::DrawSoftwareCursor();
    // The pointer at (40, 30) less state 1's hot spot (3, 0).
    EXPECT_EQ(graphics.draws, (std::vector<std::pair<int, int>>{{37, 30}}));
    app::EnableDialogBox(true);
    app::DrawSoftwareCursor();
    app::EnableDialogBox(false);
    // Still the one draw from before: the call made in dialog-box mode drew nothing.
    EXPECT_EQ(graphics.draws.size(), 1u);
}

TEST_F(ScreenServicesTest, StarImageShowsTheArrowForStatesOneToThree) {
    app::set_main_window(nullptr);
    // The name "*" stands for the system arrow instead of a sheet, so no cursor graphics are
    // attached here.
    app::cursor_table() = {Entry("*")};
    for (int state = 0; state <= 3; ++state) {
        SCOPED_TRACE(state);
        app::SetCursorState(state);
        app::UpdateCursor(0.0);
        // State 0 hides the arrow and states 1 to 3 show it.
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
    // The first step goes from 0 to 25 of the 100 pixels. The pointer is then found at 30, not
    // where the step left it, which counts as the player's first move; the next step carries on
    // from there to 44.
    app::AutoMoveCursor(kStep);
    EXPECT_EQ(win::GetCursorPos().x, 25);
    win::SetCursorPos(30, 0);  // the player moves once
    app::AutoMoveCursor(kStep);
    EXPECT_EQ(win::GetCursorPos().x, 44);
    win::SetCursorPos(50, 5);  // and again
    // The second move ends the automatic one. Two calls show that the pointer stays at (50, 5) and
    // that the move is not taken up again.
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
        // Each speed starts with no move in progress and nothing remembered from the speed before.
        app::reset_mouse_cursor_for_testing();
        settings_values().CursorSpeed = speed;
        win::SetCursorPos(0, 0);
        app::SetCursorTarget(100, 40);
        app::AutoMoveCursor(1.0 / 60);
        const win::Point at = win::GetCursorPos();
        // Values below the range act as 1, which reaches the target in one step; 9 acts as 4,
        // which covers a quarter of the way in its first step.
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
    // tm_year counts from 1900 and tm_mon from zero, so 126 and 11 appear as 26 and 12 in the file
    // name. The fixed second makes both saves want the same name.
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
    // Screenshots go to "ss" in the user folder.
    CPathTable::Init(product::kKeyPathW);
    std::wstring folder = CPathTable::GetW(user_path_category::kUserFile, L"ss");
    // Left, top, right and bottom: a picture 20 wide and 5 high.
    app::content_rect() = {10, 20, 30, 25};
    std::wstring first, second;
    // An empty name lets SaveScreenshot choose one and hand it back. The second save finds the
    // first file's name taken and adds "(1)".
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
    // Row 2, column 3 of the saved picture is x 10 + 3 = 13, y 20 + 2 = 22 on the screen, and the
    // fake device puts exactly these numbers in the colour. A wrong crop offset, row order or
    // channel order would change the value.
    EXPECT_EQ(image.Argb(0, 0)[2 * 20 + 3], 0xFF000000u | (13u << 8) | 22u);
}

TEST_F(ScreenServicesTest, CaptureFormatChoosesTheExtension) {
    EXPECT_STREQ(app::CaptureExtension(2), L".");
    EXPECT_STREQ(app::CaptureExtension(5), L".");
    EXPECT_STREQ(app::CaptureExtension(6), L".dib");
    EXPECT_STREQ(app::CaptureExtension(-1), L".");
    app::set_frame_device(&device);
    // The given name has no extension, so format 5's bare dot is added to it. The content is a
    // binary PPM, which begins with "P6".
    settings_values().CaptureFormat = 5;
    std::wstring name = win::FromHostPath(solvenk::testing::TempHome() / "shot");
    ASSERT_TRUE(app::SaveScreenshot(&name));
    std::ifstream file(win::ToHostPath(std::wstring_view(name + L".")), std::ios::binary);
    // Filled with zero bytes, so a file that is absent or too short fails the comparison below.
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
        // Without this, a write past the limit would end the process by signal. With the signal
        // ignored the write fails with an error, which is what the save has to handle. It is set
        // before the limit is lowered and put back after the limit is raised.
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_limit_;
        // Only the soft limit is lowered. Lowering the hard limit too would keep an unprivileged
        // process from raising it again in the destructor.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        std::signal(SIGXFSZ, saved_signal_);
    }
    // A copy's destructor would put the limit back a second time, perhaps while another object
    // still needs it.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_limit_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

TEST_F(ScreenServicesTest, AFullDiskLeavesNoPartialScreenshotAndIsLogged) {
    app::set_frame_device(&device);
    // Large enough that the encoded picture cannot fit in the 16 bytes the limit allows.
    app::content_rect() = {0, 0, 64, 64};
    const std::filesystem::path folder = solvenk::testing::TempHome() / "ss";
    std::filesystem::create_directories(folder);
    std::wstring log;
    // The sink refers to a local string, so it has to be removed before the test returns. No
    // ASSERT stands between here and the removal, since one would return early and leave it in
    // place.
    win::SetDebugOutputSink([&log](std::wstring_view text) { log += text; });
    std::wstring name = win::FromHostPath(folder / "full.png");
    bool saved = true;
    {
        // The limit applies to every regular file the process writes, including redirected test
        // output, so the block ends it before the checks report anything.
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
    // 60 frames in 1.0 s give "60.00". The refresh rate and the format names in the text come from
    // the fake device.
    app::frame_statistics().last_frames = 60;
    app::frame_statistics().last_length = 1.0;
    EXPECT_EQ(
        app::FrameInfoText().rfind("FPS=60.00\r\n1280x720(Win:60Hz)\r\nX8R8G8B8(D24S8)\r\n", 0),
        0u);
    // Scroll Lock is a toggle: its state outlasts the release of the key, and that state adds
    // "REC" to the text.
    win::UpdateKeyState(win::kWmKeyDown, win::kVkScroll);
    win::UpdateKeyState(win::kWmKeyUp, win::kVkScroll);
    EXPECT_EQ(app::FrameInfoText().rfind("FPS=60.00 REC\r\n", 0), 0u);
    app::frame_info_enabled() = true;
    app::DrawFrameInfo();
    // One DrawFrameInfo call draws overlay text twice.
    ASSERT_EQ(device.overlay_texts.size(), 2u);
}

TEST_F(ScreenServicesTest, HoldingF6PostsTheSystemMenuCommandOnce) {
    // Counting empties the queue, so each call reports only the commands posted since the one
    // before.
    const auto commands = [this] {
        int count = 0;
        for (const win::Msg& msg : Posted(window)) {
            count +=
                msg.message == win::kWmCommand && msg.wparam == app::kCommandSystemMenu ? 1 : 0;
        }
        return count;
    };
    // The function keys have consecutive codes, so F1 + 5 is F6.
    win::UpdateKeyState(win::kWmKeyDown, win::kVkF1 + 5);
    for (int i = 0; i < 3; ++i) app::PollSystemMenuKey();
    EXPECT_EQ(commands(), 1);
    win::UpdateKeyState(win::kWmKeyUp, win::kVkF1 + 5);
    // The poll while the key is up lets the next press count as a new one. The count is 1 again,
    // not 2, because the first command was already taken from the queue.
    app::PollSystemMenuKey();
    win::UpdateKeyState(win::kWmKeyDown, win::kVkF1 + 5);
    app::PollSystemMenuKey();
    EXPECT_EQ(commands(), 1);
}

// Disguises.

// The sound layer as the disguise sees it: the volumes it keeps and the
// music window's messages.
class FakeShellSound final : public app::shell_sound_i {
public:
    void play_system_sound(const char*) override {}
    void stop_all_sounds() override {}
    void restart_looping_sounds() override {}
    void pause_music(bool) override {}
    // The volume and the limit are plain stored values, so a test sees what the disguise sets and
    // what it puts back. The music volume is constant, so the volume messages carry 6000 both
    // ways.
    std::int32_t master_volume() override { return master; }
    void set_master_volume(std::int32_t volume) override { master = volume; }
    std::int32_t music_limit() override { return limit; }
    void set_music_limit(std::int32_t volume) override { limit = volume; }
    std::int32_t music_volume() override { return 6000; }
    win::Hwnd music_window() override { return window; }

    // Starting values that differ from the ones the disguise sets, -10000 and 0, so a restore
    // cannot be mistaken for no change.
    std::int32_t master = -500;
    std::int32_t limit = 8000;
    win::Hwnd window = nullptr;
};

class DisguiseTest : public ScreenServicesTest {
protected:
    void SetUp() override {
        ScreenServicesTest::SetUp();
        win::SetWindowTextA(window, "Game");
        sound.window = win::CreateWindowHandle(RecordMusic);
        // The list is shared by all tests of the fixture. It is emptied after the window is
        // created, so nothing recorded earlier or during creation remains.
        music_messages().clear();
        app::set_shell_sound(&sound);
        answers.emplace();
        answers->answer = kIdYes;
        // The black screen unless a test picks another disguise.
        settings_values().WindowDisguiseType = 1;
    }
    void TearDown() override {
        // Takes out every hook set here or by a test body before the base resets. The shell lets
        // go of the sound object before its music window is destroyed.
        answers.reset();
        win::SetNotificationAreaForTesting(false);
        win::SetPopupAskForTesting({});
        app::set_shell_sound(nullptr);
        win::DestroyWindowHandle(sound.window);
        ScreenServicesTest::TearDown();
    }

    // The music window's pause and volume messages, as (message, value).
    static std::vector<std::pair<win::Uint, win::WParam>>& music_messages() {
        // A window procedure is a plain function without the fixture at hand, so the list is
        // static.
        static std::vector<std::pair<win::Uint, win::WParam>> messages;
        return messages;
    }
    static win::LResult RecordMusic(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
        music_messages().emplace_back(message, wparam);
        return 0;
    }

    FakeShellSound sound;
    static constexpr int kIdYes = 6;
    std::optional<app_testing::ScriptedAnswers> answers;
};

TEST_F(DisguiseTest, BlackScreenClearsTheTitleAndPutsEverythingBack) {
    // Entering asks no question; only leaving does, which is why the two attempts to leave below
    // account for both recorded texts.
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(win::GetWindowTextA(window, 4096), "");
    EXPECT_EQ(sound.master, -10000);
    EXPECT_EQ(sound.limit, 0);

    answers->answer = 7;  // No keeps the disguise
    // The refused attempt changes nothing and sends nothing to the music window, so the list below
    // holds only the two messages of entering and the two of leaving.
    EXPECT_FALSE(app::ToggleDisguise());
    ASSERT_NE(app::active_disguise(), nullptr);
    answers->answer = 6;
    EXPECT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(app::active_disguise(), nullptr);
    EXPECT_EQ(win::GetWindowTextA(window, 4096), "Game");
    EXPECT_EQ(sound.master, -500);
    EXPECT_EQ(sound.limit, 8000);
    EXPECT_EQ(answers->texts, (std::vector<std::string>{"戻しますか？", "戻しますか？"}));
    // The black screen's empty title is its questions' caption.
    EXPECT_EQ(answers->captions, (std::vector<std::string>{"", ""}));
    // Volume then pause on the way in; volume then resume on the way out.
    const win::WParam volume = 6000;
    EXPECT_EQ(music_messages(),
              (std::vector<std::pair<win::Uint, win::WParam>>{{win::kWmUser + 3, volume},
                                                              {win::kWmUser + 2, 1},
                                                              {win::kWmUser + 3, volume},
                                                              {win::kWmUser + 2, 0}}));
}

TEST_F(DisguiseTest, FramesUnderTheBlackScreenArePausedAndClearedBlack) {
    app::set_frame_device(&device);
    app::set_frame_clock([] { return 5.0; });
    app::set_frame_sleep([] {});
    ASSERT_TRUE(app::ToggleDisguise());
    // One frame is enough: it clears twice but presents once, so the game's picture is not shown
    // in between.
    app::RunFrame(true);
    EXPECT_EQ(app::loop_flags().pause, 1);
    EXPECT_EQ(device.Count("clear 4278190080"), 2);  // no script frame, then the disguise
    EXPECT_EQ(device.Count("present"), 1);
}

TEST_F(DisguiseTest, DisguiseTypeZeroDisablesTheCommandUnlessOneIsActive) {
    settings_values().WindowDisguiseType = 0;
    // Set to show that the full-screen type does not count while the shell is windowed.
    settings_values().FullScreenDisguiseType = 1;
    EXPECT_FALSE(app::DisguiseAvailable());
    EXPECT_FALSE(app::ToggleDisguise());
    settings_values().WindowDisguiseType = 1;
    ASSERT_TRUE(app::ToggleDisguise());
    // With a disguise active the command has to stay available whatever the settings say, or there
    // would be no way to leave it by that command.
    settings_values().WindowDisguiseType = 0;
    EXPECT_TRUE(app::DisguiseAvailable());
    app::windowed_flag() = 0;  // full screen reads its own type
    settings_values().FullScreenDisguiseType = 0;
    EXPECT_TRUE(app::DisguiseAvailable());
}

TEST_F(DisguiseTest, AvailabilityFollowsTheTypeOfTheCurrentScreenMode) {
    const struct {
        int windowed, window_type, full_screen_type;
        bool available;
    } cases[] = {
        {1, 1, 0, true},  {1, 0, 1, false}, {0, 0, 1, true},
        {0, 1, 0, false}, {1, 0, 0, false}, {0, 2, 3, true},
    };
    for (const auto& c : cases) {
        // The type of the other mode is given a conflicting value in most rows, so reading the
        // wrong setting would show.
        app::windowed_flag() = c.windowed;
        settings_values().WindowDisguiseType = c.window_type;
        settings_values().FullScreenDisguiseType = c.full_screen_type;
        EXPECT_EQ(app::DisguiseAvailable(), c.available)
            << c.windowed << " " << c.window_type << " " << c.full_screen_type;
    }
}

TEST_F(DisguiseTest, WithoutATrayIconTheHideDisguiseFallsBackToBlack) {
    // Type 3 hides the window behind a tray icon. The notification area is off here, and a hidden
    // window without an icon could not be brought back by a click, so the window stays visible
    // under the black screen.
    settings_values().WindowDisguiseType = 3;
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_NE(dynamic_cast<app::TDISGUISE_BLACK*>(app::active_disguise()), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(window));
}

// Carries out the toggle command as the main window would, so a tray click can run through to
// ToggleDisguise.
win::LResult ToggleOnCommand(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmCommand && wparam == app::kCommandToggleDisguise) app::ToggleDisguise();
    return 0;
}

TEST_F(DisguiseTest, IconClickEndsTheHideDisguiseWithoutTouchingItAfterwards) {
    win::SetWindowProc(window, ToggleOnCommand);
    win::SetNotificationAreaForTesting(true);
    settings_values().WindowDisguiseType = 3;
    ASSERT_TRUE(app::ToggleDisguise());
    // Valid only until the click below. After it the test asks active_disguise() and no longer
    // uses this pointer.
    app::TDISGUISE* hide = app::active_disguise();
    ASSERT_NE(dynamic_cast<app::TDISGUISE_HIDE*>(hide), nullptr);
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_EQ(win::notify_icon_count(), 1u);
    // While hidden, a request to show the window is turned into one to hide it, so nothing else
    // can bring it back early.
    EXPECT_EQ(hide->ShowCommand(win::kSwShow), win::kSwHide);
    EXPECT_EQ(hide->FilterMessage(window, win::kWmCommand, 0, 0), 1);
    // The click deletes the disguise inside the handler.
    EXPECT_EQ(hide->FilterMessage(window, app::kMessageTrayIcon, 1, win::kWmLButtonUp), 0);
    // Already null when FilterMessage returns, so the click was handled inside that call.
    // FilterMessage must therefore touch no member after passing the click on.
    EXPECT_EQ(app::active_disguise(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(window));
    EXPECT_EQ(win::notify_icon_count(), 0u);
    // The click asks the usual question once, and the scripted answer is yes.
    EXPECT_EQ(answers->texts.size(), 1u);
}

TEST_F(DisguiseTest, IconMenuQuitWhileHiddenAsksAndQuitsWithoutShowingTheWindow) {
    win::SetNotificationAreaForTesting(true);
    // The icon menu's chooser picks "終了(X)".
    win::SetPopupAskForTesting(
        [](const std::string&, const std::vector<win::MessageBoxButton>& buttons) {
            // Finds the entry by its label, so the test does not depend on the menu's ids.
            // Choosing 0 means nothing was picked.
            for (const win::MessageBoxButton& button : buttons)
                if (button.label == "終了(X)") return button.id;
            return 0;
        });
    settings_values().WindowDisguiseType = 3;
    ASSERT_TRUE(app::ToggleDisguise());
    app::TDISGUISE* hide = app::active_disguise();
    ASSERT_NE(dynamic_cast<app::TDISGUISE_HIDE*>(hide), nullptr);
    // Drops what entering the disguise posted, so a quit message found later comes from the menu.
    Posted(window);

    EXPECT_EQ(hide->FilterMessage(window, app::kMessageTrayIcon, 1, win::kWmRButtonUp), 0);
    EXPECT_EQ(answers->texts, (std::vector<std::string>{"終了しますか？"}));
    EXPECT_EQ(win::notify_icon_count(), 0u);
    bool quit = false;
    for (const win::Msg& msg : Posted(window)) quit = quit || msg.message == app::kMessageQuit;
    EXPECT_TRUE(quit);
    // Quitting, unlike the click, leaves the disguise object in place, so it can still be ended
    // here. Ending it must not show the window again on the way out.
    ASSERT_TRUE(hide->End());
    EXPECT_FALSE(win::IsWindowVisible(window));
}

}  // namespace
