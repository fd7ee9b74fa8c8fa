#include "graphics/sprites/title_cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/mouse_cursor.h"
#include "platform/win/window_messages.h"

namespace {

struct Posted {
    win::Uint message;
    win::LParam lparam;
    bool operator==(const Posted&) const = default;
};

win::LResult IgnoreMessage(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

class TitleCursor : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetDisplayForTesting({640, 480}, {{640, 480}});
        window_ = win::CreateWindowHandle(&IgnoreMessage);
        win::MoveWindow(window_, {100, 50, 420, 290});
        cursor_.screen_width = 320;
        cursor_.screen_height = 240;
        cursor_.keys = {37, 38, 39, 40, 13, 27};
    }
    void TearDown() override {
        app::reset_mouse_cursor_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        win::reset_window_display_for_testing();
    }
    // A row of three buttons and one below the middle one.
    void AddButtons() {
        cursor_.AddItem({10, 10, 50, 30}, 0);
        cursor_.AddItem({110, 10, 150, 30}, 'X');
        cursor_.AddItem({210, 10, 250, 30}, 0);
        cursor_.AddItem({110, 100, 150, 120}, 0);
    }
    std::vector<Posted> Messages() {
        std::vector<Posted> out;
        win::Msg msg;
        while (win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove))
            out.push_back({msg.message, msg.lparam});
        return out;
    }
    static win::LParam At(int x, int y) { return (y << 16) | x; }

    win::Hwnd window_ = nullptr;
    CCursor cursor_;
};

TEST_F(TitleCursor, OneItemLinksToItself) {
    cursor_.AddItem({0, 0, 10, 10}, 0);
    cursor_.LinkItems();
    for (std::int32_t link : cursor_.items[0].links) EXPECT_EQ(link, 0);
    EXPECT_EQ(cursor_.GetItemRect(1), nullptr);
    EXPECT_EQ(cursor_.FindNeighbour(5, 0), CCursor::kNoItem);
}

TEST_F(TitleCursor, SearchesPreferOverlappingItemsAndWrapOnlyWhenAsked) {
    AddButtons();
    const struct {
        std::int32_t from;
        int direction;
        std::int32_t wrap;
        std::int32_t neighbour, nearest;
    } cases[] = {
        {1, CCursor::kLeft, 0, 0, 0},
        {1, CCursor::kDown, 0, 3, 3},
        {3, CCursor::kUp, 0, 1, 1},
        {0, CCursor::kDown, 0, CCursor::kNoItem, 3},  // nothing overlaps below
        {0, CCursor::kLeft, 0, CCursor::kNoItem, CCursor::kNoItem},
        {0, CCursor::kLeft, 1, 2, 2},  // across the left edge: the rightmost
        {2, CCursor::kRight, 1, 0, 0},
    };
    for (const auto& c : cases) {
        cursor_.wrap = c.wrap;
        EXPECT_EQ(cursor_.FindNeighbour(c.from, c.direction), c.neighbour)
            << c.from << " " << c.direction << " " << c.wrap;
        EXPECT_EQ(cursor_.FindNearest(c.from, c.direction), c.nearest)
            << c.from << " " << c.direction << " " << c.wrap;
    }
}

TEST_F(TitleCursor, EqualDistancesGoToTheItemAddedFirst) {
    cursor_.AddItem({100, 100, 110, 110}, 0);
    cursor_.AddItem({100, 200, 110, 210}, 0);
    cursor_.AddItem({100, 0, 110, 10}, 0);
    cursor_.AddItem({0, 100, 10, 110}, 0);
    // Without a direction items 1, 2 and 3 lie equally far from item 0.
    EXPECT_EQ(cursor_.FindNeighbour(0, 9), 1);
    EXPECT_EQ(cursor_.FindNearest(0, 9), 1);
}

TEST_F(TitleCursor, KeysMoveThePointerAndClick) {
    AddButtons();
    cursor_.LinkItems();
    // A value key clicks its item wherever the pointer is.
    EXPECT_TRUE(cursor_.OnKey(window_, {300, 200}, 'X'));
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmMouseMove, At(130, 29)},
                                               {win::kWmLButtonDown, 0},
                                               {win::kWmLButtonUp, 0}}));
    EXPECT_EQ(win::GetCursorPos().x, 230);
    EXPECT_EQ(win::GetCursorPos().y, 79);
    // Right from the middle button goes to the right one.
    EXPECT_TRUE(cursor_.OnKey(window_, {130, 20}, 39));
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmMouseMove, At(230, 29)}}));
    // With wrap off the leftmost button links to itself.
    EXPECT_TRUE(cursor_.OnKey(window_, {20, 20}, 37));
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmMouseMove, At(30, 29)}}));
    // Outside every item: the nearest item below the pointer.
    EXPECT_TRUE(cursor_.OnKey(window_, {240, 60}, 40));
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmMouseMove, At(130, 119)}}));
    EXPECT_TRUE(cursor_.OnKey(window_, {0, 0}, 13));
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmLButtonDown, 0}, {win::kWmLButtonUp, 0}}));
    EXPECT_TRUE(cursor_.OnKey(window_, {0, 0}, 27));
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmRButtonDown, 0}, {win::kWmRButtonUp, 0}}));
    EXPECT_FALSE(cursor_.OnKey(window_, {0, 0}, 'Q'));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TitleCursor, MovingToAnItemRestartsTheAutomaticMove) {
    // A glide to (100, 0) that the player has strayed from once: one more
    // pointer move it did not make would end it.
    constexpr double kStep = 1.0 / 60;
    win::SetCursorPos(0, 0);
    app::SetCursorTarget(100, 0);
    app::AutoMoveCursor(kStep);
    win::SetCursorPos(30, 0);
    app::AutoMoveCursor(kStep);
    const win::Point before = win::GetCursorPos();
    cursor_.MoveMouseTo(window_, {10, 10, 50, 30});
    const win::Point on_item = win::GetCursorPos();
    EXPECT_EQ(Messages(), (std::vector<Posted>{{win::kWmMouseMove, At(30, 29)}}));
    ASSERT_NE(on_item.x, before.x);
    // The jump onto the item is not the player's: the glide goes on from it.
    app::AutoMoveCursor(kStep);
    EXPECT_LT(win::GetCursorPos().x, on_item.x);
    EXPECT_LT(win::GetCursorPos().y, on_item.y);
}

TEST_F(TitleCursor, NoItemsNoMessage) {
    EXPECT_FALSE(cursor_.OnKey(window_, {0, 0}, 13));
}

}  // namespace
