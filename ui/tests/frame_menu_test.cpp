// The older text menus driven frame by frame: cursor moves, repeats,
// activation, layout and the depth of each draw group.
#include "ui/frame_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "menu_fixture.h"
#include "platform/win/window_keys.h"
#include "vlib/path_table.h"

namespace {

// The fixture opens menus with Open, drives them a frame at a time with Step, and lets a test read
// the selection from the menu and the rest from events_ and depths_. It owns the menus through
// menus_, while CMenu keeps its own list of them, so dropping an entry here is how a test deletes
// a menu. The menus' callbacks write into this object, which is why TearDown destroys them while
// events_ and depths_ still exist.
class FrameMenuTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        reset_frame_menus_for_testing();
        ASSERT_TRUE(InitGdiplus());
        BuildFontPresets();
        SetDefaultFontPreset(GetFontPresets().default_gothic);
    }
    // Undoes SetUp from the inside out: the menus first, then the menu state they were listed in,
    // then the fonts, then the presets, and the base fixture last.
    void TearDown() override {
        menus_.clear();
        reset_frame_menus_for_testing();
        ReleaseAllFonts();
        reset_font_presets_for_testing();
        MenuTest::TearDown();
    }
    // A menu with rows of these flags, recording the events it gets.
    CMenu* Open(std::vector<std::uint32_t> rows, std::uint32_t flags = 0, std::int32_t group = 0) {
        auto owned = std::make_unique<CMenu>();
        // Returns a plain pointer into menus_; it is valid until a test pops or clears that entry.
        // The callback captures the fixture, so the menu must not outlive it.
        CMenu* menu = CMenu::Init(
            owned.get(), CMenu::kAuto, 0, 0, 30,
            [this](CMenu* m, int event, std::intptr_t parameter, std::uint32_t) {
                // The depth is a global that changes from menu to menu during a draw, so it is
                // copied while this menu's turn lasts.
                if (event == CMenu::kEventBeforeDraw) depths_[m] = D3D_QuadDepth;
                // Only these three events are recorded; a test that compares events_ as a whole is
                // not disturbed by the drawing events.
                if (event == CMenu::kEventDecide || event == CMenu::kEventCancel ||
                    event == CMenu::kEventSelection)
                    events_.emplace_back(event, static_cast<int>(parameter));
                return 0;
            },
            0, flags);
        menu->draw_group = group;
        for (std::uint32_t row : rows) {
            CMenu::Item item;
            item.flags = row;
            item.text = "row";
            menu->AddItem(item);
        }
        menus_.push_back(std::move(owned));
        return menu;
    }
    // One frame with these keys held (the previous frame's become the
    // previous state).
    void Step(std::vector<int> keys, double dt = 1.0 / 60) {
        // The poll must come before the keys are cleared. Done the other way round, the previous
        // state would be empty too, and a held key would look newly pressed in every frame.
        input_.poll();
        input_.keys = {};
        for (int key : keys) Key(key, true);
        // The clock and UpdateAll get the same step, so key repeats see the same time whichever of
        // the two they are measured by.
        clock_.Advance(dt);
        CMenu::UpdateAll(dt);
    }
    std::vector<std::unique_ptr<CMenu>> menus_;
    std::vector<std::pair<int, int>> events_;  // decide, cancel, selection
    std::map<const CMenu*, float> depths_;
};

// One key press on one menu. The rows are item flags, where 8 disables a row; flags are the menu's
// own, where 0x40 lets the cursor wrap; start and expected are row indices.
struct MoveCase {
    const char* name;
    std::vector<std::uint32_t> rows;
    std::uint32_t flags;
    int start;
    int key;
    int expected;
};

TEST_F(FrameMenuTest, CursorMovesSkipDisabledRows) {
    // In the wrap-up case the cursor leaves row 1, passes disabled row 0, comes in again at row 4,
    // which is disabled as well, and stops at row 3. Without the wrap flag the cursor stays put
    // when no enabled row lies ahead.
    const MoveCase cases[] = {
        {"all rows disabled keep the selection", {8, 8, 8}, 0, 0, win::kVkDown, 0},
        {"a disabled row is skipped", {0, 8, 0}, 0, 0, win::kVkDown, 2},
        {"no wrap: the last row stays", {0, 0, 8}, 0, 1, win::kVkDown, 1},
        {"wrap: up from the first enabled row reaches the last",
         {8, 0, 0, 0, 8},
         0x40,
         1,
         win::kVkUp,
         3},
        {"wrap: down from the last enabled row", {8, 0, 0, 8}, 0x40, 2, win::kVkDown, 1},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMenu* menu = Open(c.rows, c.flags);
        CMenu::Activate(menu);
        // Set after the activation, so the key moves from this row whatever row the activation
        // left selected.
        menu->selection = c.start;
        Step({});  // the opening frame
        Step({c.key});
        EXPECT_EQ(menu->selection, c.expected);
        // The menu goes and one frame runs with no key down; otherwise the next case, which may
        // use the same key, would start with it held.
        menus_.clear();
        Step({});
    }
}

TEST_F(FrameMenuTest, TheOpeningFramesInputIsSwallowedAndReturnDecidesOnce) {
    CMenu* menu = Open({0, 0});
    CMenu::Activate(menu);
    // Drops whatever the activation itself reported.
    events_.clear();
    Step({win::kVkReturn});  // pressed in the opening frame
    Step({win::kVkReturn});
    Step({});
    EXPECT_TRUE(events_.empty());
    for (int i = 0; i < 40; ++i) Step({win::kVkReturn});
    EXPECT_EQ(events_, (std::vector<std::pair<int, int>>{{CMenu::kEventDecide, 0}}));
}

TEST_F(FrameMenuTest, HeldDownRepeatsAfterTheDelayThenEveryInterval) {
    // Delay, interval and the 0.125 s step are all exact in binary, so the sums meet the limits
    // exactly and no frame slips by rounding.
    input_.snapshot.repeat_delay = 0.5;
    input_.snapshot.repeat_interval = 0.25;
    CMenu* menu = Open(std::vector<std::uint32_t>(10, 0));
    CMenu::Activate(menu);
    Step({});
    std::vector<int> selections;
    // Counted from the press in the first step, the fifth step is at 0.5 s, the seventh at 0.75 s
    // and the ninth at 1.0 s, which gives the moves to rows 2, 3 and 4. Ten rows keep the cursor
    // clear of the end.
    for (int i = 0; i < 9; ++i) {
        Step({win::kVkDown}, 0.125);
        selections.push_back(menu->selection);
    }
    // Moves at once, after 0.5 s, then every 0.25 s.
    EXPECT_EQ(selections, (std::vector<int>{1, 1, 1, 1, 2, 2, 3, 3, 4}));
}

TEST_F(FrameMenuTest, TheStickCountsBeyondNineTenthsOfThePadsDeadZone) {
    // The input layer's dead zone is 500 of the pad's range of 1000: 0.9 x
    // 500 = 450 is a direction, and less than half of that is no push.
    input_.snapshot.pad_threshold = 500;
    const struct {
        // Half of 450 is 225, so an x of 200 does not count and one of 300 does, yet both still
        // move the cursor down. The upward push stays at row 0 because the menu does not wrap.
        std::int32_t x, y;
        int expected;
    } cases[] = {{0, 460, 1}, {0, 440, 0}, {0, -460, 0}, {200, 460, 1}, {300, 460, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CMenu* menu = Open({0, 0, 0});
        CMenu::Activate(menu);
        Step({});  // the opening frame
        // The stick moves only after the opening frame, whose input would be swallowed.
        input_.snapshot.merged_x = c.x;
        input_.snapshot.merged_y = c.y;
        Step({});
        EXPECT_EQ(menu->selection, c.expected);
        input_.snapshot.merged_x = input_.snapshot.merged_y = 0;
        menus_.clear();
        Step({});
    }
}

TEST_F(FrameMenuTest, AClickOnAnArrowOfAModalMenuFirstSendsDecideWithMinusOne) {
    RestartDevice(1280, 720, gpu::kFmtD24S8);
    AddFile("bmp\\frame4.png", Png(std::vector<std::uint32_t>(32 * 32, 0xFFFFFFFFu), 32, 32));
    CMenu::SetDefaultFrame(CPathTable::Get(path_category::kPicture, "frame.png"));
    CMenu* menu = Open(std::vector<std::uint32_t>(10, 0), CMenu::kModal);
    // Rows are 30 high, so 90 leaves seven rows to scroll to and gives the menu a reason to show
    // its down arrow.
    menu->height = 90;  // three of the ten rows
    menu->CalcRect();
    CMenu::Activate(menu);
    // The arrow's rectangle is read after a real draw; the assertion below stops the test if it is
    // still empty, since the click would then hit nothing.
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    CMenu::DrawLayer();
    d3d_app->device->EndScene();
    const gpu::Rect arrow = menu->down_arrow;
    ASSERT_LT(arrow.left, arrow.right) << "the down arrow is shown";
    // The middle of the arrow, moved by half a pixel to the centre of that pixel.
    shell_.cursor = {(arrow.left + arrow.right) / 2 + 0.5, (arrow.top + arrow.bottom) / 2 + 0.5,
                     true};
    Step({});
    // Leaves only what the click sends: the decide with -1, then the selection moving from row 0
    // to row 1.
    events_.clear();
    Step({win::kVkLButton});
    // The click outside the selected row, then the arrow's move.
    EXPECT_EQ(events_, (std::vector<std::pair<int, int>>{{CMenu::kEventDecide, -1},
                                                         {CMenu::kEventSelection, 1}}));
    menus_.clear();
    ReleaseAllFonts();
}

// The search runs from the newest menu back. With the active one gone it passes the hidden menu
// and the one without rows and ends at the oldest. When no menu is left, all are idle.
TEST_F(FrameMenuTest, DeletingTheActiveMenuActivatesTheNewestOtherWithRows) {
    CMenu* oldest = Open({0});
    Open({});                   // no rows
    Open({0}, CMenu::kHidden);  // hidden
    CMenu* active = Open({0, 0});
    CMenu::Activate(active);
    EXPECT_EQ(CMenu::Active(), active);
    menus_.pop_back();
    EXPECT_EQ(CMenu::Active(), oldest);
    EXPECT_FALSE(CMenu::AllIdle());
    menus_.clear();
    EXPECT_TRUE(CMenu::AllIdle());
}

TEST_F(FrameMenuTest, CalcRectKeepsTheFrameOnTheScreen) {
    CMenu* menu = Open({0});
    menu->edge_width = 0;
    // 1200 + 300 passes the 1280 wide screen by 220, so the left edge becomes 980; 700 + 100
    // passes 720 by 80, so the top becomes 620.
    menu->x = 1200;
    menu->y = 700;
    menu->width = 300;
    menu->height = 100;
    menu->CalcRect();
    // No frame pictures: no edges; moved back by the excess.
    EXPECT_EQ(menu->item_rect.left, 1280 - 300);
    EXPECT_EQ(menu->item_rect.top, 720 - 100);
    menu->x = -50;
    menu->CalcRect();
    EXPECT_EQ(menu->item_rect.left, 0);
}

// Depths are given out from the front: the active menu gets 0.01, then each further group or
// ungrouped menu 0.01 more. Group 0 means no group, so lone and active differ in depth although
// both have it, while the two menus of group 5 share 0.03.
TEST_F(FrameMenuTest, DrawGroupsShareADepthAndTheActiveMenuIsInFront) {
    RestartDevice(1280, 720, gpu::kFmtD24S8);
    CMenu* first = Open({0}, 0, /*group=*/5);
    CMenu* second = Open({0}, 0, /*group=*/5);
    CMenu* lone = Open({0});
    CMenu* active = Open({0});
    CMenu::Activate(active);
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    CMenu::DrawLayer();
    d3d_app->device->EndScene();
    EXPECT_FLOAT_EQ(depths_[active], 0.01f);
    EXPECT_FLOAT_EQ(depths_[lone], 0.02f);
    EXPECT_FLOAT_EQ(depths_[second], 0.03f);
    EXPECT_FLOAT_EQ(depths_[first], 0.03f);
    EXPECT_EQ(first->flags & CMenu::kDrawn, CMenu::kDrawn);
    menus_.clear();
    ReleaseAllFonts();
}

TEST_F(FrameMenuTest, AFullMenuListRefusesANewMenu) {
    Open({0});
    // Set after the first menu has joined, so the list is exactly full. The constructor itself
    // throws, before any Init, and the list must keep its one entry.
    set_frame_menu_limit_for_testing(1);
    try {
        CMenu refused;
        ADD_FAILURE() << "a menu joined a full list";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "list too long");
    }
    EXPECT_EQ(CMenu::List().size(), 1u);
}

TEST_F(FrameMenuTest, ARowTooWideDrawsWithASmallerFontOfItsOwnWhileRowFontsAreOn) {
    RestartDevice(1280, 720, gpu::kFmtD24S8);
    CMenu* menu = Open({});
    const std::string long_text = "a row far too long for its menu";
    for (const std::string& text : {long_text, std::string("fits")}) {
        CMenu::Item item;
        item.text = text;
        menu->AddItem(item);
    }
    // The menu has sized itself to its rows here, so the right edge of the first row is the width
    // of the long text in the menu's font.
    const std::int32_t long_width = menu->items()[0].rect.right;
    // Half that width is too narrow for the first row but leaves room for the second. CalcRect has
    // to follow a change of width for the rows to take notice of it.
    menu->width = long_width / 2;
    menu->CalcRect();
    const std::shared_ptr<D3DFont> font = menu->RowFont(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(menu->RowFont(0), font) << "row fonts are off";
    menu->SetRowFonts(true);
    EXPECT_EQ(menu->RowFont(1), font) << "the row fits";

    // The draw makes the smaller font once, and it fits the row.
    const std::size_t fonts = font_list_size();
    CMenu::Activate(menu);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        CMenu::DrawLayer();
        d3d_app->device->EndScene();
    }
    EXPECT_EQ(font_list_size(), fonts + 1);
    const std::shared_ptr<D3DFont> smaller = menu->RowFont(0);
    ASSERT_NE(smaller, font);
    // The font height shrinks with the width in whole numbers: were the text 300 wide and the menu
    // 150, 25 * 150 / 300 gives 12. A logical font's height may be negative, hence the absolute
    // value.
    EXPECT_EQ(std::abs(smaller->shared->description.log_font.height),
              25 * menu->width / long_width);
    const FontTextSize size = smaller->Measure(
        long_text.data(), long_text.data() + long_text.size(), 0, nullptr, nullptr);
    // Glyph widths do not shrink exactly in proportion at whole pixel heights, so two pixels of
    // excess are accepted.
    EXPECT_LE(size.width, static_cast<float>(menu->width) + 2);

    // A wider area or a new menu font makes it go.
    menu->width = long_width;
    menu->CalcRect();
    EXPECT_EQ(menu->RowFont(0), font);
    menu->width = long_width / 2;
    menu->CalcRect();
    FontDescription description = DefaultFontPreset().regular;
    description.log_font.height = 25;
    menu->SetFont(description);
    // The test still holds the old font through smaller, so a new font cannot come to lie at the
    // same address and pass for it.
    EXPECT_NE(menu->RowFont(0), smaller);
}

}  // namespace
