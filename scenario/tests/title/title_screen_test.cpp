// The title process: picking items with the mouse, the open-all code, going
// quiet under another process, the pad translation and the item sub-menu.
#include "scenario/title/title_screen.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/tests/shell_fakes.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_input.h"
#include "scenario/title/title_menu.h"
#include "script/script_variables.h"
#include "ui/frame_menu.h"
#include "vlib/path_table.h"

namespace {

// Posted messages, taken out of the queue.
std::vector<std::pair<win::Uint, win::WParam>> Posted() {
    // Takes every message for any window, since the window is null and the filter is 0 to 0, so a
    // call empties the queue. Some callers use it only to throw away what earlier steps posted.
    std::vector<std::pair<win::Uint, win::WParam>> posted;
    win::Msg msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove))
        posted.emplace_back(msg.message, msg.wparam);
    return posted;
}

// Works on two items. Item 0 covers (0,0)-(100,50) and gives 1 on the left, 11 on the right and
// the label "go". Item 1 covers (0,100)-(100,150) and gives 2 on the left, with no right result
// and no label.
class TitleScreenTest : public graphics_testing::GraphicsTest {
protected:
    // The order matters: InitTitle comes before AddItem, which writes into title_screen(), and
    // ExecTitle runs once the items are there. The last call drops the messages posted so far, so
    // a test sees only its own.
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        InitTitle();
        AddItem({0, 0, 100, 50}, 1, 11, "go");
        AddItem({0, 100, 100, 150}, 2, -1, "");
        ExecTitle();
        Posted();
    }
    // The title, menus, flags, typed text and cursor position are program-wide, so each is put
    // back here or it would leak into the next test. The graphics fixture goes last, after the
    // layers are removed.
    void TearDown() override {
        Posted();
        ResetTitleMenu();
        reset_frame_menus_for_testing();
        reset_title_screen_for_testing();
        reset_title_flags_for_testing();
        script_variables().clear();
        app::main_window_state().typed.clear();
        win::SetCursorPos(0, 0);
        RemoveLayers(nullptr);
        GraphicsTest::TearDown();
    }
    static void AddItem(win::Rect hit, std::int32_t left, std::int32_t right,
                        const std::string& label) {
        auto item = std::make_unique<TitleItem>();
        item->hit = hit;
        item->left_result = left;
        item->right_result = right;
        item->label = label;
        title_screen()->items.push_back(std::move(item));
    }
    // The message carries zero for both parameters, so the position has to come from the cursor,
    // which is therefore moved first.
    static void Send(win::Uint message, int x, int y) {
        win::SetCursorPos(x, y);
        title_process()->Input(nullptr, message, 0, 0);
    }

    std::vector<std::string> played_;
    // Keeps a pointer to played_, which must stay declared before it so that it is built earlier
    // and destroyed later.
    app_testing::RecordingSound sound_{&played_};
};

// The two points differ by ten pixels but both lie in item 0, so the release counts as a choice
// and its left result, 1, reaches the script variable.
TEST_F(TitleScreenTest, PressAndReleaseOnOneItemChoosesIt) {
    Send(win::kWmLButtonDown, 10, 10);
    Send(win::kWmLButtonUp, 20, 20);
    EXPECT_EQ(title_screen()->chosen, 0);
    EXPECT_EQ(title_screen()->shown_pressed, 0);
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(played_, std::vector<std::string>{"se001"});
}

// The release at (10,110) falls on item 1. The press is forgotten, nothing is chosen and no sound
// plays, but the hover moves to index 1.
TEST_F(TitleScreenTest, ReleaseOverAnotherItemOnlyHovers) {
    Send(win::kWmLButtonDown, 10, 10);
    Send(win::kWmLButtonUp, 10, 110);
    EXPECT_EQ(title_screen()->chosen, -1);
    EXPECT_EQ(title_screen()->hovered, 1);
    EXPECT_EQ(title_screen()->pressed, -1);
    EXPECT_TRUE(played_.empty());
}

TEST_F(TitleScreenTest, RightClickGivesTheRightResult) {
    Send(win::kWmRButtonDown, 10, 10);
    Send(win::kWmRButtonDown, 10, 10);  // held: ignored
    EXPECT_EQ(title_screen()->chosen, 0);
    EXPECT_EQ(GetScriptVar("Result"), 11);
    EXPECT_EQ(played_, std::vector<std::string>{"se002"});
    // Item 1 has -1 as its right result, so this press adds no sound and the count stays at the
    // one from item 0.
    Send(win::kWmRButtonDown, 10, 110);  // no right result there
    EXPECT_EQ(played_.size(), 1u);
}

// Of the four moves only the first and the last enter an item. The second stays inside item 0 and
// the third leaves it, hence two sounds.
TEST_F(TitleScreenTest, MovingOntoAPickableItemPlaysTheHoverSound) {
    Send(win::kWmMouseMove, 10, 10);
    Send(win::kWmMouseMove, 12, 12);
    Send(win::kWmMouseMove, 300, 300);
    Send(win::kWmMouseMove, 10, 10);
    EXPECT_EQ(played_, (std::vector<std::string>{"se004", "se004"}));
}

// Item 1 has a result but an empty label. The update after the choice leaves chosen at 1 and
// last_chosen at -1.
TEST_F(TitleScreenTest, AResultWithoutALabelCallsNothingAndStaysChosen) {
    Send(win::kWmLButtonDown, 10, 110);
    Send(win::kWmLButtonUp, 10, 110);
    EXPECT_EQ(GetScriptVar("Result"), 2);
    title_process()->Update(0.01);
    EXPECT_EQ(title_screen()->chosen, 1);
    EXPECT_EQ(title_screen()->last_chosen, -1);
}

TEST_F(TitleScreenTest, TheOpenAllCodeMarksEveryFlagInMemory) {
    title_flags().items = {"a", "b"};
    title_flags().bytes = {0, 1};
    // Two other characters stand before the code, so it is found at the end of the typed text and
    // need not be the whole of it.
    app::main_window_state().typed = "xyBrimTask";
    title_process()->Update(0.01);
    // Both bytes become 0xFF whatever they held before (0 and 1 here), while no seen name is
    // recorded.
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_TRUE(title_flags().seen_names.empty());
    EXPECT_TRUE(app::main_window_state().typed.empty());
}

TEST_F(TitleScreenTest, AnotherProcessOnTopQuietensTheTitleButTheSystemMenuDoesNot) {
    {
        // The process exists only inside these braces, so each block tests the title under exactly
        // one other process.
        CProcess menu("SystemMenu");
        title_process()->Update(0.01);
        EXPECT_TRUE(title_process()->active);
    }
    {
        CProcess script("Script");
        title_process()->Update(0.01);
        EXPECT_FALSE(title_process()->active);
        EXPECT_FALSE(title_process()->visible);
    }
    // The script process is gone by now. Waking the title also raises the input guard, which stays
    // up until keys and buttons are released.
    ActiveMouse();
    EXPECT_TRUE(title_process()->active);
    EXPECT_TRUE(title_input_guard());
}

TEST_F(TitleScreenTest, ExitCapturesAndEndsTheProcess) {
    ExitTitle();
    title_process()->Update(0.01);
    EXPECT_EQ(title_process(), nullptr);
    // FindProcess counts from 1, so 0 means that no process of that name is in the list.
    EXPECT_EQ(FindProcess("Title"), 0u);
}

TEST_F(TitleScreenTest, NewItemsReplaceTheKeptOnesOnlyWhenThereAreAny) {
    BeginAddTitleItem();
    EndAddTitleItem();
    EXPECT_EQ(title_screen()->items.size(), 2u) << "nothing added: the old items stay";
    EXPECT_EQ(title_screen()->cursor.items.size(), 2u);
    BeginAddTitleItem();
    // Added between the begin and end calls. A list of one item afterwards shows that the two kept
    // items were replaced, not added to, and the cursor's items follow the same list.
    AddItem({200, 0, 300, 50}, 1001, -1, "page");
    EndAddTitleItem();
    ASSERT_EQ(title_screen()->items.size(), 1u);
    EXPECT_EQ(title_screen()->items[0]->label, "page");
    ASSERT_EQ(title_screen()->cursor.items.size(), 1u);
    EXPECT_EQ(title_screen()->cursor.items[0].value, static_cast<std::uint32_t>(win::kVkPrior))
        << "result 1001 binds Page Up";
}

TEST_F(TitleScreenTest, ANewTitleStartedByALabelLeavesTheOldProcessHarmless) {
    CTitleProcess* old = title_process();
    // The extra reference keeps the object alive through InitTitle, so the pointer is still valid
    // when it is released below.
    ++old->reference_count;  // as its update holds it while a label runs
    InitTitle();
    EXPECT_EQ(title_process(), nullptr);
    const TitleScreen* fresh = title_screen();
    ExecTitle();
    // The last reference goes only after the new title has started, so the old process's end must
    // leave the new screen and process alone.
    ReleaseProcess(old);
    EXPECT_EQ(title_screen(), fresh);
    EXPECT_NE(title_process(), nullptr);
    // FindProcess counts from 1, so a result equal to the list's size means the new title is the
    // last entry.
    EXPECT_EQ(FindProcess("Title"), ProcessList().size());
}

// The guard is up from the start. A held mouse button keeps it up, then a held key alone does the
// same, and only the call with neither lowers it.
TEST(TitleInputTest, TheGuardClearsOnlyWhenEverythingIsReleased) {
    TitlePadRepeat repeat;
    title_input_guard() = true;
    title_frame_input_t input;
    input.mouse[3] = true;
    TranslateTitleInput(input, repeat, 0.01);
    EXPECT_TRUE(title_input_guard());
    input.mouse[3] = false;
    input.keys[win::kVkSpace] = 0x80;
    TranslateTitleInput(input, repeat, 0.01);
    EXPECT_TRUE(title_input_guard());
    input.keys[win::kVkSpace] = 0;
    TranslateTitleInput(input, repeat, 0.01);
    EXPECT_FALSE(title_input_guard());
    Posted();
}

TEST(TitleInputTest, ControlOrPadButtonTwoRunsTenTimesFaster) {
    TitlePadRepeat repeat;
    title_frame_input_t input;
    EXPECT_DOUBLE_EQ(TranslateTitleInput(input, repeat, 0.02), 0.02);
    input.control_held = true;
    EXPECT_DOUBLE_EQ(TranslateTitleInput(input, repeat, 0.02), 0.2);
    input.control_held = false;
    // Set in the previous frame as well, so the button counts as held and not as newly pressed.
    input.pad[2] = input.previous_pad[2] = true;
    EXPECT_DOUBLE_EQ(TranslateTitleInput(input, repeat, 0.02), 0.2);
    Posted();
}

TEST(TitleInputTest, TheStickStepsByTheLargerAxisAndRepeats) {
    title_frame_input_t input;
    input.has_pad = true;
    input.axis_range = 1000;
    const struct {
        std::int32_t x, y;
        int horizontal, vertical;
    } cases[] = {
        {950, -980, 0, -1}, {-990, 950, -1, 0}, {960, 960, 1, 0}, {100, 0, 0, 0}, {0, 900, 0, 1},
    };
    for (const auto& c : cases) {
        // A fresh repeat state for each case, or a direction held over from the case before could
        // hide the first step.
        TitlePadRepeat repeat;
        input.stick_x = c.x;
        input.stick_y = c.y;
        const TitlePadRepeat::steps_t steps = repeat.Step(input, 0.01);
        EXPECT_EQ(steps.horizontal, c.horizontal) << c.x << "," << c.y;
        EXPECT_EQ(steps.vertical, c.vertical) << c.x << "," << c.y;
    }
    // Held: the first repeat waits for the delay.
    TitlePadRepeat repeat;
    input.stick_x = 1000;
    input.stick_y = 0;
    input.repeat_delay = 0.5;
    EXPECT_EQ(repeat.Step(input, 0.1).horizontal, 1);
    EXPECT_EQ(repeat.Step(input, 0.3).horizontal, 0);
    // The held time passes the 0.5 delay during this call, which still gives no step; the repeat
    // comes with the next call, however short it is.
    EXPECT_EQ(repeat.Step(input, 0.3).horizontal, 0);
    EXPECT_EQ(repeat.Step(input, 0.01).horizontal, 1);
}

// Two equal notches in a row must both count, so the wheel is not compared with its last value.
// Each notch posts one key-down: 120 gives Up, -120 gives Down.
TEST(TitleInputTest, EveryWheelNotchStepsAndPostsItsKey) {
    TitlePadRepeat repeat;
    title_frame_input_t input;
    input.wheel_on = true;
    for (const int wheel : {120, 120, -120}) {
        input.wheel = wheel;
        TranslateTitleInput(input, repeat, 0.01);
    }
    using message_t = std::pair<win::Uint, win::WParam>;
    EXPECT_EQ(Posted(), (std::vector<message_t>{{win::kWmKeyDown, win::kVkUp},
                                                {win::kWmKeyDown, win::kVkUp},
                                                {win::kWmKeyDown, win::kVkDown}}));
}

TEST_F(TitleScreenTest, TheSubMenuGreysUnseenNamesAndRefusesThem) {
    title_flags().items = {"first+second"};
    // The names of an item are joined by a plus sign. With the flag byte at 1 only the first
    // counts as seen, so entry 1 is grey and choosing it plays se003 and leaves the menu open.
    title_flags().bytes = {1};
    MeMenu(0, {"One", "Two"});
    CMenu* menu = title_menu_state().menu;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items().size(), 2u);
    EXPECT_EQ(menu->items()[1].colour, 0xFF808080u);
    menu->selection = 1;
    menu->Notify(CMenu::kEventDecide, 1);
    EXPECT_EQ(played_, std::vector<std::string>{"se003"});
    EXPECT_TRUE(IsTitleMenuOpen());
    menu->selection = 0;
    menu->Notify(CMenu::kEventDecide, 0);
    EXPECT_FALSE(IsTitleMenuOpen());
    EXPECT_EQ(title_menu_state().result, 0);
    EXPECT_TRUE(title_screen()->left_held);
    // A single-name item answers at once.
    title_flags().items = {"only"};
    // Set to -1 first, so that the 0 checked below can only come from this MeMenu call.
    title_menu_state().result = -1;
    MeMenu(0, {});
    EXPECT_EQ(title_menu_state().result, 0);
}

}  // namespace
