// The main window inside the view's top level with its menu bar, under an X
// server that the test starts itself, with the window system's own events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_messages.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/system_window.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "tests/support/x_desktop.h"
#include "tests/support/x_server.h"

// After every other header: Xlib's macros (Bool, Status, None) would clash.
#include <SDL_syswm.h>

namespace {

constexpr int kGoCommand = 41001;

constexpr int kEditorTemplate = 9400;
constexpr int kEditorEdit = 1300;
constexpr int kEditorCommand = 42001;
// A text editor that is a child of the main window, as the window editor is.
const win::DialogTemplate kEditor = {
    .id = kEditorTemplate,
    .caption = "",
    .style = win::kWsChild | win::kWsVisible,
    .width = 320,
    .height = 200,
    .controls = {{win::ControlKind::kEdit,
                  kEditorEdit,
                  "",
                  {0, 0, 320, 200},
                  win::kWsVisible | win::kEsMultiline | win::kEsWantReturn}},
};

win::IntPtr FocusTheText(win::Hwnd dialog, win::Uint message, win::WParam, win::LParam) {
    if (message == win::kWmInitDialog) win::SetFocus(win::GetDlgItem(dialog, kEditorEdit));
    return 0;
}

std::vector<win::Msg> g_seen;  // what the window procedure was given

win::LResult Record(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) {
    g_seen.push_back(win::Msg{window, message, wparam, lparam});
    return 0;
}

bool Seen(win::Uint message, win::WParam wparam) {
    for (const win::Msg& msg : g_seen)
        if (msg.message == message && msg.wparam == wparam) return true;
    return false;
}

class ToolkitHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (solvenk::testing::XServerDisplay().empty()) GTEST_SKIP() << "Xvfb could not start";
        on_x_server_.emplace();
        ASSERT_TRUE(win::StartEventFeed());
        ASSERT_TRUE(win::StartToolkitView());
        g_seen.clear();
        window_ = win::CreateWindowHandle(&Record);
        sdl_id_ = win::CreateSystemWindow(window_, "host", 320, 200);
        ASSERT_NE(sdl_id_, 0u);
        auto file = std::make_shared<win::Menu>();
        file->items = {{kGoCommand, "&Go", false, true, nullptr}};
        menu_.items = {{0, "&File", false, true, file}};
        win::RegisterDialogTemplate(&kEditor);
    }
    void TearDown() override {
        win::EndWindowHost();
        if (sdl_id_ != 0) win::DestroySystemWindow(sdl_id_);
        if (window_ != nullptr) win::DestroyWindowHandle(window_);
        win::StopToolkitView();
        win::reset_dialogs_for_testing();
        win::StopEventFeed();
        win::reset_message_queue_for_testing();
        win::reset_window_display_for_testing();
        on_x_server_.reset();
    }

    // Runs the program's message loop until `done` holds; false when it
    // has not after a generous while.
    static bool RunUntil(const std::function<bool()>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            win::Msg msg;
            while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) {
                win::TranslateMessage(&msg);
                win::DispatchMessage(&msg);
            }
            std::this_thread::yield();
        }
        return true;
    }

    // Presses and releases `key` (an xdotool key name) on the X server.
    static void Type(const char* key) {
        const std::string command =
            std::string("xdotool key --clearmodifiers ") + key + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    bool GameHasKeyboard() const {
        SDL_Window* focus = SDL_GetKeyboardFocus();
        return focus != nullptr && SDL_GetWindowID(focus) == sdl_id_;
    }

    win::Hwnd window_ = nullptr;
    std::uint32_t sdl_id_ = 0;
    win::Menu menu_;
    std::optional<solvenk::testing::OnXServer> on_x_server_;
};

TEST_F(ToolkitHostTest, BarAboveTheGameKeysReachTheGameAndTheBarPostsItsCommand) {
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::SetWindowTextA(window_, "host");
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
    // The top level's focus goes on to the game, which then takes the keys.
    ASSERT_TRUE(RunUntil([this] { return GameHasKeyboard(); }));
    Type("a");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmKeyDown, 'A') && Seen(win::kWmKeyUp, 'A'); }));

    // A command chosen on the bar arrives as WM_COMMAND inside the menu loop.
    ASSERT_TRUE(win::OpenToolkitMenuBar());
    ASSERT_TRUE(RunUntil([] { return win::ToolkitMenuOpen(); }));
    ASSERT_TRUE(RunUntil([] { return win::ToolkitChooseMenuBarItemForTesting(kGoCommand); }));
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmCommand, kGoCommand); }));
    EXPECT_TRUE(Seen(win::kWmEnterMenuLoop, 0));
    EXPECT_TRUE(Seen(win::kWmExitMenuLoop, 0));
    EXPECT_FALSE(win::ToolkitMenuOpen());

    // After the menu the keys still reach the game.
    g_seen.clear();
    Type("b");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmKeyDown, 'B'); }));
}

// Alt and a letter open the bar's menu of that mnemonic, where the letter of
// an item chooses it; Alt alone opens the first menu, where a letter chooses
// the menu's own item past a first item with a submenu.
TEST_F(ToolkitHostTest, MnemonicLettersOpenTheBarsMenusAndChooseTheirItems) {
    constexpr int kAboutCommand = 41002;
    auto load = std::make_shared<win::Menu>();
    load->items = {{41003, "Slot &1", false, true, nullptr}};
    auto help = std::make_shared<win::Menu>();
    help->items = {{kAboutCommand, "&About", false, true, nullptr}};
    menu_.items[0].submenu->items.insert(menu_.items[0].submenu->items.begin(),
                                         {0, "&Load", false, true, load});
    menu_.items.push_back({0, "&Help", false, true, help});
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
    ASSERT_TRUE(RunUntil([this] { return GameHasKeyboard(); }));

    EXPECT_FALSE(win::OpenToolkitMenuBar('Q'));
    ASSERT_TRUE(win::OpenToolkitMenuBar('H'));
    ASSERT_TRUE(RunUntil([] { return win::ToolkitMenuOpen(); }));
    Type("a");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmCommand, kAboutCommand); }));
    ASSERT_TRUE(RunUntil([] { return !win::ToolkitMenuOpen(); }));

    ASSERT_TRUE(win::OpenToolkitMenuBar());
    ASSERT_TRUE(RunUntil([] { return win::ToolkitMenuOpen(); }));
    Type("g");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmCommand, kGoCommand); }));
}

TEST_F(ToolkitHostTest, FullScreenHasNoBarAndWindowedBringsItBack) {
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
    win::SetWindowFrame(window_, win::WindowFrame::kBorderless);
    EXPECT_FALSE(win::ToolkitHostShownForTesting());
    EXPECT_FALSE(win::OpenToolkitMenuBar());
    win::SetWindowFrame(window_, win::WindowFrame::kWindowed);
    EXPECT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
}

// Full screen, with no window holding the keyboard focus, the keys go to
// the window under the pointer, the game's, whose window system then names
// no window for them: they are the game's all the same.
TEST_F(ToolkitHostTest, FullScreenKeysWhileNoWindowHasTheFocusReachTheGame) {
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
    win::SetWindowFrame(window_, win::WindowFrame::kBorderless);
    ASSERT_TRUE(RunUntil([this] { return GameHasKeyboard(); }));
    solvenk::testing::FocusNoWindow();
    ASSERT_TRUE(RunUntil([] { return SDL_GetKeyboardFocus() == nullptr; }));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(sdl_id_), &info));
    const std::string over = "xdotool mousemove --sync --window " +
                             std::to_string(info.info.x11.window) + " 10 10 >/dev/null 2>&1";
    ASSERT_EQ(std::system(over.c_str()), 0);
    Type("a");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmKeyDown, 'A') && Seen(win::kWmKeyUp, 'A'); }));
}

TEST_F(ToolkitHostTest, AOnePixelRegionHidesTheWindowUntilTheRegionGoes) {
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
    const win::Rect one_pixel{0, 0, 1, 1};
    ASSERT_TRUE(win::SetWindowRgn(window_, &one_pixel, /*redraw=*/1));
    EXPECT_TRUE(RunUntil([] { return !win::ToolkitHostShownForTesting(); }));
    EXPECT_TRUE(win::IsWindowVisible(window_)) << "the window itself stays shown";
    win::SetWindowRgn(window_, nullptr, /*redraw=*/1);
    EXPECT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
}

TEST_F(ToolkitHostTest, TheClientAreaKeepsItsSizeAndPlaceBelowTheBar) {
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::MoveWindow(window_, {40, 60, 360, 260});
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([] { return win::ToolkitHostShownForTesting(); }));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(RunUntil([&] {
        SDL_GetWindowSize(SDL_GetWindowFromID(sdl_id_), &width, &height);
        return width == 320 && height == 200;
    })) << width
        << "x" << height;
    // The frame's own report of where it went leaves the rectangle in place.
    win::Rect rect;
    ASSERT_TRUE(win::GetWindowRect(window_, &rect));
    EXPECT_EQ(rect, (win::Rect{40, 60, 360, 260}));
}

TEST_F(ToolkitHostTest, ChildEditorTakesTheGamesPlaceTheKeysAndTheBar) {
    ASSERT_TRUE(win::HostWindowWithMenuBar(window_, sdl_id_, menu_));
    win::ShowWindow(window_, win::kSwShow);
    ASSERT_TRUE(RunUntil([this] { return GameHasKeyboard(); }));

    const win::Hwnd editor =
        win::CreateDialogParamA(win::GetModuleHandle(), kEditorTemplate, window_, &FocusTheText, 0);
    ASSERT_NE(editor, nullptr);
    auto editor_menu = std::make_shared<win::Menu>();
    auto edit = std::make_shared<win::Menu>();
    edit->items = {{kEditorCommand, "&Undo", false, true, nullptr}};
    editor_menu->items = {{0, "&Edit", false, true, edit}};
    const std::shared_ptr<win::Menu> before = win::SetMenu(window_, editor_menu);
    // In the top level, not a window of its own, with the keys.
    ASSERT_TRUE(RunUntil([&] { return win::ToolkitWindowMappedForTesting(editor); }));
    Type("h");
    Type("i");
    const win::Hwnd text = win::GetDlgItem(editor, kEditorEdit);
    EXPECT_TRUE(RunUntil([&] { return win::GetWindowTextW(text) == L"hi"; }));
    EXPECT_FALSE(Seen(win::kWmKeyDown, 'H'));
    // F10 is the program's key there too (its accelerators see it on the
    // text), not GTK's way into the bar.
    const win::WindowProc text_proc = win::SetWindowProc(text, &Record);
    Type("F10");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmKeyDown, 0x79); }));
    EXPECT_FALSE(win::ToolkitMenuOpen());
    win::SetWindowProc(text, text_proc);

    // The bar is the window's own menu now.
    ASSERT_TRUE(RunUntil([] { return win::OpenToolkitMenuBar(); }));
    ASSERT_TRUE(RunUntil([] { return win::ToolkitChooseMenuBarItemForTesting(kEditorCommand); }));
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmCommand, kEditorCommand); }));

    // Gone, the editor gives the game back its place and the keys.
    win::SetMenu(window_, before);
    win::DestroyWindow(editor);
    EXPECT_TRUE(RunUntil([this] { return GameHasKeyboard(); }));
    Type("c");
    EXPECT_TRUE(RunUntil([] { return Seen(win::kWmKeyDown, 'C'); }));
}

}  // namespace
