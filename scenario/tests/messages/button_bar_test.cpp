// The button bar: when each button is enabled, what a press does and the
// sounds it plays, the one-change-per-refresh rule, the bar's side and its
// auto-hide slide, and the shell's backlog command.
#include "scenario/messages/button_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "app/tests/shell_fakes.h"
#include "graphics/tests/graphics_fixture.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/script_process.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

using Sounds = std::vector<std::string>;

// A menu layer whose stack and answers the test sets.
class MenusStub final : public app::title_menus_i {
public:
    app::menu_stack_t menu_stack() override { return stack; }
    bool save_load_by_command(int command, int ask, int notice_threshold) override {
        saves.push_back({command, ask, notice_threshold});
        return false;
    }
    bool ask_quit() override { return false; }
    void ask_return_to_title() override {}
    bool toggle_system_menu() override { return false; }
    void prepare_save_files() override {}
    std::vector<app::slot_menu_item_t> slot_menu_items() override { return {}; }

    app::menu_stack_t stack;
    std::vector<std::vector<int>> saves;
};

constexpr std::int32_t kShowing = 2;

class ButtonBarTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Any page of another test refreshes the buttons' enabled marks.
        reset_button_bar_for_testing();
        settings_values().AdvEffectEnable = 0;
        app::content_rect() = {};
        app::set_title_menus(&menus_);
        menus_.stack.can_open_system_menu = true;
        process_ = std::make_unique<CScriptProcess>();
        register_scenario_services();
    }
    void TearDown() override {
        unregister_scenario_services();
        GetBacklog().ClearBacklog();
        reset_button_bar_for_testing();
        process_.reset();
        app::set_title_menus(nullptr);
        ReleaseMessageTextLayers();
        app::reset_mouse_cursor_for_testing();
        reset_message_windows_for_testing();
        reset_scenario_host_for_testing();
        reset_system_flags_for_testing();
        GraphicsTest::TearDown();
    }

    // Window 0 shows a page with its text layer, and the eight buttons
    // stand in a row at known places.
    void ShowBar() {
        current_message_window() = 0;
        ASSERT_TRUE(BeginMessageTextLayer());
        EndMessageTextLayer();
        message_window(0).state = kShowing;
        message_window(0).pending_lines = 1;
        for (int i = 0; i < kButtonCount; ++i)
            button_bar().rects[static_cast<std::size_t>(i)] = {100 + 60 * i, 500, 150 + 60 * i,
                                                               530};
        ASSERT_TRUE(IsButtonBarActive());
    }
    static ScreenPoint Over(int button) { return {125 + 60 * button, 515}; }

    std::vector<std::string> played_;
    app_testing::RecordingSound sound_{&played_};
    MenusStub menus_;
    std::unique_ptr<CScriptProcess> process_;
};

// The bar is measured where it stands: at the content's bottom left, so
// that the pointer over a drawn button hovers it, after the bar is built
// anew as well.
TEST_F(ButtonBarTest, ThePointerOverADrawnButtonHoversIt) {
    // The frame's SAVE button: a 64 x 24 part 872 right of and 40 above the
    // base point.
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA4";
    desc.textures = {{"bar.png", 0}};
    desc.frame_count = 1;
    desc.parts = {{/*texture=*/0, /*frame=*/0, 0, 0, /*width=*/64, /*height=*/24, /*x=*/872,
                   /*y=*/-40}};
    desc.animations = {{"SAVE_ENABLE", "p0"}, {"SAVE_OVER", "p0"}};
    CPathTable::Init(L"");
    const std::string path = CPathTable::Get(path_category::kSprite, "bar");
    AddFile(path, *sprite_tools::WriteSpriteFile(desc));
    AddFile(path.substr(0, path.rfind('\\') + 1) + "bar.png",
            Png(std::vector<std::uint32_t>(64 * 24, 0xFF203050u), 64, 24));
    _SetSystemFlag(/*save allowed=*/1, true);
    current_message_window() = 0;
    ASSERT_TRUE(BeginMessageTextLayer());
    EndMessageTextLayer();
    message_window(0).state = kShowing;
    message_window(0).pending_lines = 1;
    app::SetCursorState(1);
    struct Case {
        const char* what;
        ScreenPoint point;
        int hovered;
    };
    const Case cases[] = {
        {"over its middle", {904, 692}, 4},
        {"just inside its top left", {872, 680}, 4},
        {"just past its right", {936, 692}, kNoButton},
        {"where the bar would be unplaced", {904, -28}, kNoButton},
    };
    for (int build = 0; build < 2; ++build) {
        ResetButtonBarCache();
        BuildButtonBar("bar", /*scale=*/1.0);
        ScreenRect rect;
        ASSERT_TRUE(GetButtonRect(rect, 4, false));
        EXPECT_EQ(rect, (ScreenRect{872, 680, 936, 704}));
        for (const Case& c : cases) {
            EXPECT_EQ(UpdateButtonHover(c.point, false, false), c.hovered) << c.what;
            EXPECT_EQ(button_bar().states[4], c.hovered == 4 ? 1 : 0) << c.what;
        }
    }
}

TEST_F(ButtonBarTest, WhenEachButtonIsEnabled) {
    struct Case {
        const char* what;
        std::vector<int> flags;  // system flags set
        bool script_on_top;
        bool history;
        bool menu_open;
        bool skipping;
        std::vector<bool> enabled;  // buttons 0 to 7, then the advance query
    };
    const Case cases[] = {
        {"nothing allowed", {}, true, false, false, false, {1, 1, 0, 1, 0, 0, 0, 0, 1}},
        {"save and load allowed, history",
         {0, 1},
         true,
         true,
         false,
         false,
         {1, 1, 1, 1, 1, 1, 1, 0, 1}},
        {"skip blocked, log blocked",
         {4, 5},
         true,
         true,
         false,
         false,
         {0, 1, 0, 1, 0, 0, 0, 0, 1}},
        {"input blocked", {0, 1, 8}, true, true, false, false, {0, 0, 0, 1, 1, 1, 1, 0, 0}},
        {"input blocked while skipping", {8}, true, true, false, true, {1, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"advance blocked", {12}, true, true, false, false, {1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"another process on top", {0, 1}, false, true, false, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a menu open", {0, 1}, true, true, true, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_system_flags_for_testing();
        // Loading and saving start allowed.
        _SetSystemFlag(0, false);
        _SetSystemFlag(1, false);
        for (int flag : c.flags) _SetSystemFlag(flag, true);
        GetBacklog().ClearBacklog();
        if (c.history) GetBacklog().RecordMessage("line", "Fa", nullptr, nullptr);
        menus_.stack.empty = !c.menu_open;
        scenario_frame_state().skipping = c.skipping;
        std::unique_ptr<CProcess> cover;
        if (!c.script_on_top) cover = std::make_unique<CProcess>("Camp");
        for (int i = 0; i < 8; ++i) EXPECT_EQ(IsButtonEnabled(i), c.enabled[i]) << i;
        EXPECT_EQ(IsButtonEnabled(kAdvanceButton), c.enabled[8]);
        EXPECT_FALSE(IsButtonEnabled(8));
    }
    scenario_frame_state().skipping = false;
}

TEST_F(ButtonBarTest, PressesTakeTheirActionOrRefuseWithASound) {
    // LOG without history is refused.
    EXPECT_FALSE(PressButton(kLogButton, true));
    EXPECT_EQ(played_, Sounds{"se003"});

    // The replay to the next stop answers as taken even when it was refused.
    played_.clear();
    EXPECT_TRUE(PressButton(kAdvanceButton, true));
    EXPECT_EQ(played_, Sounds{"se001"});

    // Quick save and load go to the slot flows as the shell's commands do.
    played_.clear();
    EXPECT_TRUE(PressButton(5, true));
    EXPECT_TRUE(PressButton(7, true));
    EXPECT_EQ(menus_.saves, (std::vector<std::vector<int>>{{40400, -1, -1}, {40200, 1, -1}}));
    EXPECT_TRUE(played_.empty());

    // LOG with history opens the window, and again closes it.
    GetBacklog().RecordMessage("line", "Fa", nullptr, nullptr);
    EXPECT_TRUE(PressButton(kLogButton, true));
    EXPECT_TRUE(GetBacklog().IsBacklogWindowOpen());
    EXPECT_TRUE(PressButton(kLogButton, false));
    EXPECT_FALSE(GetBacklog().IsBacklogWindowOpen());
    EXPECT_EQ(played_, (Sounds{"se001", "se002"}));
    EXPECT_FALSE(PressButton(99, true));
}

TEST_F(ButtonBarTest, TheShellsBacklogCommandTogglesTheWindowWhenTheScenarioAllowsIt) {
    app::scenario().open_backlog();
    EXPECT_EQ(BacklogWindow(), nullptr) << "no history";
    GetBacklog().RecordMessage("line", "Fa", nullptr, nullptr);
    _SetSystemFlag(5, true);
    app::scenario().open_backlog();
    EXPECT_FALSE(script_hooks::scenario().backlog_window_exists()) << "the log is disabled";
    _SetSystemFlag(5, false);
    app::scenario().open_backlog();
    EXPECT_TRUE(GetBacklog().IsBacklogWindowOpen());
    EXPECT_TRUE(script_hooks::scenario().backlog_window_exists());
    EXPECT_TRUE(app::scenario().flags().backlog_open);
    EXPECT_EQ(app::scenario().flags().backlog_entries, 1);
    app::scenario().open_backlog();
    EXPECT_FALSE(GetBacklog().IsBacklogWindowOpen());
}

TEST_F(ButtonBarTest, ARefreshChangesOneButtonAtATime) {
    _SetSystemFlag(0, true);
    _SetSystemFlag(1, true);
    for (int i = 0; i < kButtonCount; ++i) RefreshFrameButtons();
    // Save, quick save and load follow the flags one refresh after another.
    _SetSystemFlag(0, false);
    _SetSystemFlag(1, false);
    std::vector<int> changing;
    for (int i = 0; i < kButtonCount; ++i)
        if (IsButtonEnabled(i) != button_bar().enabled[static_cast<std::size_t>(i)])
            changing.push_back(i);
    ASSERT_GE(changing.size(), 2u);
    RefreshFrameButtons();
    EXPECT_EQ(button_bar().enabled[static_cast<std::size_t>(changing[0])],
              IsButtonEnabled(changing[0]));
    EXPECT_NE(button_bar().enabled[static_cast<std::size_t>(changing[1])],
              IsButtonEnabled(changing[1]))
        << "the second change waits for the next refresh";
    RefreshFrameButtons();
    EXPECT_EQ(button_bar().enabled[static_cast<std::size_t>(changing[1])],
              IsButtonEnabled(changing[1]));
}

TEST_F(ButtonBarTest, AButtonActsWhenTheMouseIsReleasedOverIt) {
    ShowBar();
    _SetSystemFlag(1, true);  // saving allowed
    app::SetCursorState(1);   // the pointer is in use
    frame_input_t input;
    auto frame = [&](ScreenPoint at, bool held) {
        input.previous_mouse = input.mouse;
        input.mouse[0] = held;
        bool consumed = false;
        bool in_client = true;
        ButtonBarInput(consumed, in_client, at, 0, input);
        return consumed;
    };
    frame(Over(5), true);
    EXPECT_EQ(button_bar().states[5], 2);
    EXPECT_EQ(button_bar().pressed, 5);
    // Released over another button: only back to normal.
    EXPECT_TRUE(frame(Over(6), false));
    EXPECT_EQ(button_bar().states[5], 0);
    EXPECT_EQ(button_bar().pressed, kNoButton);
    EXPECT_TRUE(menus_.saves.empty());
    // Pressed and released over it: the quick save.
    frame(Over(5), true);
    EXPECT_TRUE(frame(Over(5), false));
    EXPECT_EQ(menus_.saves, (std::vector<std::vector<int>>{{40400, -1, -1}}));
    // A disabled button refuses a press.
    _SetSystemFlag(0, false);
    for (int i = 0; i < kButtonCount; ++i) RefreshFrameButtons();
    played_.clear();
    EXPECT_TRUE(frame(Over(6), true));
    EXPECT_EQ(played_, Sounds{"se003"});
}

TEST_F(ButtonBarTest, AWideBarAboveTheSplitHidesUpwardAndSlidesOverAFifthOfASecond) {
    // The bar is active over a showing page with its text layer.
    settings_values().MsgBtnAutoHide = 1;
    current_message_window() = 0;
    ASSERT_TRUE(BeginMessageTextLayer());
    EndMessageTextLayer();
    message_frame_marks().split_y = 600;
    for (int i = 0; i < kButtonCount; ++i)
        button_bar().rects[static_cast<std::size_t>(i)] = {100 + 60 * i, 500, 150 + 60 * i, 530};
    EXPECT_EQ(ButtonBarSide(), 1);
    EXPECT_EQ(ButtonBarBounds(false), (ScreenRect{100, 500, 570, 530}));
    message_window(0).state = kShowing;
    message_window(0).pending_lines = 1;
    ASSERT_TRUE(IsButtonBarActive());
    UpdateButtonBarVisibility({640, 100}, 0.1);
    EXPECT_DOUBLE_EQ(button_bar().visibility, 0.5);
    UpdateButtonBarVisibility({640, 100}, 0.1);
    EXPECT_DOUBLE_EQ(button_bar().visibility, 0.0);
    UpdateButtonBarVisibility({640, 510}, 0.2);
    EXPECT_DOUBLE_EQ(button_bar().visibility, 1.0) << "back once the cursor is near";
}

}  // namespace
