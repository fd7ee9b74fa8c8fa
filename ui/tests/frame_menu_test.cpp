// The older text menus driven frame by frame: cursor moves, repeats,
// activation, layout and the depth of each draw group.
#include "ui/frame_menu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/d3d_application.h"
#include "graphics/d3d_font.h"
#include "graphics/font_preset.h"
#include "graphics/gdiplus_resources.h"
#include "menu_fixture.h"
#include "platform/win/window_keys.h"

namespace {

class FrameMenuTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        reset_frame_menus_for_testing();
        ASSERT_TRUE(InitGdiplus());
        BuildFontPresets();
        SetDefaultFontPreset(GetFontPresets().default_gothic);
    }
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
        CMenu* menu = CMenu::Init(
            owned.get(), CMenu::kAuto, 0, 0, 30,
            [this](CMenu* m, int event, std::intptr_t parameter, std::uint32_t) {
                if (event == CMenu::kEventBeforeDraw) depths_[m] = D3D_QuadDepth;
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
        input_.poll();
        input_.keys = {};
        for (int key : keys) Key(key, true);
        clock_.Advance(dt);
        CMenu::UpdateAll(dt);
    }
    std::vector<std::unique_ptr<CMenu>> menus_;
    std::vector<std::pair<int, int>> events_;  // decide, cancel, selection
    std::map<const CMenu*, float> depths_;
};

struct MoveCase {
    const char* name;
    std::vector<std::uint32_t> rows;
    std::uint32_t flags;
    int start;
    int key;
    int expected;
};

TEST_F(FrameMenuTest, CursorMovesSkipDisabledRows) {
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
        menu->selection = c.start;
        Step({});  // the opening frame
        Step({c.key});
        EXPECT_EQ(menu->selection, c.expected);
        menus_.clear();
        Step({});
    }
}

TEST_F(FrameMenuTest, TheOpeningFramesInputIsSwallowedAndReturnDecidesOnce) {
    CMenu* menu = Open({0, 0});
    CMenu::Activate(menu);
    events_.clear();
    Step({win::kVkReturn});  // pressed in the opening frame
    Step({win::kVkReturn});
    Step({});
    EXPECT_TRUE(events_.empty());
    for (int i = 0; i < 40; ++i) Step({win::kVkReturn});
    EXPECT_EQ(events_, (std::vector<std::pair<int, int>>{{CMenu::kEventDecide, 0}}));
}

TEST_F(FrameMenuTest, HeldDownRepeatsAfterTheDelayThenEveryInterval) {
    input_.snapshot.repeat_delay = 0.5;
    input_.snapshot.repeat_interval = 0.25;
    CMenu* menu = Open(std::vector<std::uint32_t>(10, 0));
    CMenu::Activate(menu);
    Step({});
    std::vector<int> selections;
    for (int i = 0; i < 9; ++i) {
        Step({win::kVkDown}, 0.125);
        selections.push_back(menu->selection);
    }
    // Moves at once, after 0.5 s, then every 0.25 s.
    EXPECT_EQ(selections, (std::vector<int>{1, 1, 1, 1, 2, 2, 3, 3, 4}));
}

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

}  // namespace
