// The key table, raw reports and the window system's events (smoke test).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/input/host.h"
#include "platform/input/keyboard_layout.h"
#include "platform/input/raw_input.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/sdl_keys.h"
#include "platform/win/window.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

// Checks the keyboard path at three levels: the key table alone, the ring of raw reports alone,
// and real SDL events turned into messages for a bound window. The SDL tests push events into
// SDL's queue, pump the message queue until it is empty and then examine what the window procedure
// recorded. They share process-wide state (the queue, the windows, the reports and the recorded
// list), so the fixture resets it around each test.
TEST(KeyTable, ScanCodesGiveSidedKeys) {
    struct Case {
        // The scan code without its prefix; `e0` tells apart keys that share a code, such as the
        // two Ctrl keys.
        int scan;
        bool e0;
        int vk;
        const char* name;
    };
    const Case cases[] = {
        {0x2A, false, win::kVkLShift, "Shift"},
        {0x36, false, win::kVkRShift, "Right Shift"},
        {0x1D, false, win::kVkLControl, "Ctrl"},
        {0x1D, true, win::kVkRControl, "Right Ctrl"},
        {0x38, false, win::kVkLMenu, "Alt"},
        {0x38, true, win::kVkRMenu, "Right Alt"},
        {0x1C, false, win::kVkReturn, "Enter"},
        {0x1C, true, win::kVkReturn, "Num Enter"},
        {0x48, true, win::kVkUp, "Up"},
        {0x48, false, win::kVkNumpad0 + 8, "Num 8"},
        {0x7F, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input::VirtualKeyFromScanCode(c.scan, c.e0), c.vk);
        // A key message carries the scan code from bit 16 and the extended flag in bit 24. Right
        // Ctrl gives 0x1D << 16 | 1 << 24 = 0x011D0000. The last case, a code without a key, must
        // give virtual key 0 and an empty name.
        const win::LParam data = (c.scan << 16) | (c.e0 ? 1 << 24 : 0);
        EXPECT_EQ(input::GetKeyNameText(data), c.name);
    }
}

TEST(KeyTable, EverySdlKeyHasOneRowAndEveryScanCodeOneKey) {
    // One slot for each of 256 scan codes, plain and extended. Enter (0x1C) counts in slot 28 and
    // the keypad's Enter, which is extended, in slot 284.
    std::vector<int> seen(512, 0);
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const win::KeyRow* row = win::FindKeyBySdlScancode(scancode);
        if (row == nullptr) continue;
        EXPECT_EQ(row->sdl_scancode, scancode);
        EXPECT_NE(row->virtual_key, 0);
        ++seen[static_cast<std::size_t>(row->scan_code + (row->extended ? 256 : 0))];
    }
    // Slots may stay empty, but a count of 2 would mean that two SDL keys claim the same scan
    // code. The index is printed in hexadecimal to match the table.
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_LE(seen[i], 1) << std::hex << i;
}

TEST(RawInput, ReportsByHandle) {
    input::reset_raw_input_for_testing();
    input::RawInput report;
    report.type = input::kRimTypeKeyboard;
    report.keyboard.make_code = 0x1E;
    const win::LParam handle = input::StoreRawInput(report);
    input::RawInput read;
    ASSERT_TRUE(input::GetRawInputData(handle, read));
    EXPECT_EQ(read.keyboard.make_code, 0x1E);
    EXPECT_FALSE(input::GetRawInputData(0, read));
    // No report has been stored after the first, so the next handle must be unknown.
    EXPECT_FALSE(input::GetRawInputData(handle + 1, read));
    // These 256 reports fill the whole ring, so the first one is overwritten and its handle must
    // fail instead of returning a newer report.
    for (int i = 0; i < 256; ++i) input::StoreRawInput(report);  // the ring wraps
    EXPECT_FALSE(input::GetRawInputData(handle, read));
}

// Real events of the window system, through the off-screen video driver, as
// key messages and raw reports of the bound window.
class SdlSmokeTest : public ::testing::Test {
protected:
    // The order matters: old state is dropped first, the video driver is chosen before SDL starts,
    // and the SDL window must exist before its ID can be bound to the program's window.
    void SetUp() override {
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        input::reset_raw_input_for_testing();
        // SDL reads this variable when its video subsystem starts, so it has to be set before
        // StartEventFeed. A machine with a display keeps its normal driver.
        if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
        ASSERT_TRUE(win::StartEventFeed());
        sdl_window_ = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdl_window_, nullptr) << SDL_GetError();
        window_ = win::CreateWindowHandle(&Record);
        win::BindEventWindow(SDL_GetWindowID(sdl_window_), window_);
        // Leaves out anything recorded while the window was being set up, so a test sees only the
        // messages of its own events.
        messages().clear();
    }
    void TearDown() override {
        input::reset_raw_input_for_testing();
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the SDL window may not
        // exist. The binding is removed first because it needs the ID of a live window.
        if (sdl_window_ != nullptr) {
            win::BindEventWindow(SDL_GetWindowID(sdl_window_), nullptr);
            SDL_DestroyWindow(sdl_window_);
        }
        win::StopEventFeed();
        win::reset_windows_for_testing();
        win::reset_message_queue_for_testing();
    }

    // The window procedure is a static function without access to the fixture object, so the list
    // is static too. It outlives each test, which is why SetUp empties it.
    static std::vector<win::Msg>& messages() {
        static std::vector<win::Msg> list;
        return list;
    }
    static win::LResult Record(win::Hwnd window, win::Uint message, win::WParam wparam,
                               win::LParam lparam) {
        win::Msg msg;
        msg.hwnd = window;
        msg.message = message;
        msg.wparam = wparam;
        msg.lparam = lparam;
        messages().push_back(msg);
        return 0;
    }

    void PushKey(SDL_Scancode scancode, bool down, Uint16 modifiers = KMOD_NONE) {
        PushKeyOf(SDL_GetWindowID(sdl_window_), scancode, down, modifiers);
    }
    // A key of the window system's window `sdl_window_id` (0: of none).
    static void PushKeyOf(std::uint32_t sdl_window_id, SDL_Scancode scancode, bool down,
                          Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = sdl_window_id;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        event.key.keysym.mod = modifiers;
        // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it. A
        // failed assertion here leaves this helper but not the calling test.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Takes messages until none is left and never waits. Dispatching is what brings each one to
    // Record.
    void Pump() {
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    }

    SDL_Window* sdl_window_ = nullptr;
    win::Hwnd window_ = nullptr;
};

TEST_F(SdlSmokeTest, KeysAndMouseReachTheWindowAsMessagesAndRawReports) {
    ASSERT_EQ(input::SdlHost().RegisterRawInput(input::kUsageKeyboard, false), 0u);
    ASSERT_EQ(input::SdlHost().RegisterRawInput(input::kUsageMouse, false), 0u);
    PushKey(SDL_SCANCODE_RSHIFT, true);
    // A release without an earlier press; it must still produce both a key message and a report.
    PushKey(SDL_SCANCODE_KP_ENTER, false);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(sdl_window_);
    // Two wheel steps of 120 units each, expected below as a delta of 240.
    wheel.wheel.y = 2;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1);
    Pump();

    std::vector<input::RawInput> reports;
    std::vector<win::Msg> keys;
    // One pass sorts the recorded messages: raw reports are read back through their handles, key
    // messages are kept as they came. Both lists keep arrival order, which the indexes below
    // depend on.
    for (const win::Msg& msg : messages()) {
        input::RawInput report;
        if (msg.message == input::kWmInput && input::GetRawInputData(msg.lparam, report)) {
            reports.push_back(report);
        }
        if (msg.message == win::kWmKeyDown || msg.message == win::kWmKeyUp) keys.push_back(msg);
    }
    // Fatal on a wrong count, because the checks after it index the list.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].type, input::kRimTypeKeyboard);
    EXPECT_EQ(reports[0].keyboard.make_code, 0x36);
    // The report names the shared Shift code; only make code 0x36 tells that it was the right one.
    EXPECT_EQ(reports[0].keyboard.virtual_key, win::kVkShift);
    EXPECT_EQ(reports[0].keyboard.flags, 0);
    EXPECT_EQ(reports[1].keyboard.make_code, 0x1C);
    // The keypad's Enter shares make code 0x1C with the main one, so the E0 flag marks it, and the
    // break flag marks the release: 0x0002 | 0x0001 = 3.
    EXPECT_EQ(reports[1].keyboard.flags, input::kRiKeyE0 | input::kRiKeyBreak);
    EXPECT_EQ(reports[2].type, input::kRimTypeMouse);
    EXPECT_EQ(reports[2].mouse.button_flags, input::kRiMouseWheel);
    EXPECT_EQ(reports[2].mouse.button_data, 240);

    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wparam, static_cast<win::WParam>(win::kVkShift));
    // Cast to unsigned before shifting, because a release sets the top bits of the parameter and a
    // signed value would be shifted as a negative one.
    EXPECT_EQ((static_cast<win::Dword>(keys[0].lparam) >> 16) & 0xFF, 0x36u);
    EXPECT_EQ(keys[1].wparam, static_cast<win::WParam>(win::kVkReturn));
    // The virtual key is the same for both Enter keys; the extended bit is what separates them in
    // a key message.
    EXPECT_NE(static_cast<win::Dword>(keys[1].lparam) & win::kKeyExtendedBit, 0u);

    // Off screen no window has the keyboard focus: the program's windows count as active.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0) {
        EXPECT_TRUE(input::SdlHost().IsActiveWindow(window_));
    }
    EXPECT_FALSE(input::SdlHost().IsActiveWindow(nullptr));

    // Without registration no raw reports are made.
    input::SdlHost().RegisterRawInput(input::kUsageKeyboard, true);
    // Drops the reports made while the keyboard was registered, which would otherwise fail the
    // loop below.
    messages().clear();
    PushKey(SDL_SCANCODE_A, true);
    Pump();
    for (const win::Msg& msg : messages()) EXPECT_NE(msg.message, input::kWmInput);
}

// A key the window system gives no window (pressed while it takes the
// keyboard focus over) is reported to the program's main window.
TEST_F(SdlSmokeTest, AKeyOfNoWindowIsReportedToTheMainWindow) {
    ASSERT_EQ(input::SdlHost().RegisterRawInput(input::kUsageKeyboard, false), 0u);
    PushKeyOf(/*sdl_window_id=*/0, SDL_SCANCODE_A, true);
    Pump();
    std::vector<std::uint16_t> reported;
    for (const win::Msg& msg : messages()) {
        input::RawInput report;
        if (msg.hwnd == window_ && msg.message == input::kWmInput &&
            input::GetRawInputData(msg.lparam, report))
            reported.push_back(report.keyboard.make_code);
    }
    // Comparing the whole list also proves that the key is reported once, not merely that a report
    // exists; 0x1E is the scan code of A.
    EXPECT_EQ(reported, std::vector<std::uint16_t>{0x1E});
}

// Alt+Enter switches the screen mode: the Enter pressed with Alt held makes
// no raw report (the game would take it for a key of its own), while Enter
// alone and the key's release still do.
TEST_F(SdlSmokeTest, EnterWithAltHeldMakesNoRawReport) {
    ASSERT_EQ(input::SdlHost().RegisterRawInput(input::kUsageKeyboard, false), 0u);
    // The modifier state travels inside each pushed event, so the Enter events must carry
    // KMOD_LALT themselves; the earlier Alt press alone does not set it in them.
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    PushKey(SDL_SCANCODE_RETURN, true);
    Pump();
    std::vector<std::pair<std::uint16_t, bool>> enter;  // (make code, released)
    for (const win::Msg& msg : messages()) {
        input::RawInput report;
        if (msg.message == input::kWmInput && input::GetRawInputData(msg.lparam, report) &&
            report.keyboard.virtual_key == win::kVkReturn)
            enter.emplace_back(report.keyboard.make_code,
                               (report.keyboard.flags & input::kRiKeyBreak) != 0);
    }
    // Three Enter events leave two reports: the press with Alt is missing, its release comes first
    // (true), then the press alone (false).
    const std::vector<std::pair<std::uint16_t, bool>> expected = {{0x1C, true}, {0x1C, false}};
    EXPECT_EQ(enter, expected);
}

}  // namespace
