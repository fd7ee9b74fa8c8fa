// The "_Message" text menu: what each event asks for, when it closes, and
// the menu its text builds.
#include "scenario/messages/message_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenario/layers/select_menu.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/scenario_menu_fixture.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

// No menu is built here: MessageMenuAction answers from the event, its value, the last row's index
// and whether the backlog is open, so the table can list the cases side by side.
TEST(MessageMenuActionTest, EachEventAsksForItsAction) {
    using Action = message_menu_action_t;
    constexpr Action kNothing{};
    constexpr Action kClose{.close = true};
    constexpr Action kBacklog{.open_backlog = true};
    // For key events the value is a row, for the wheel a signed turn. With the last index at 2,
    // down on row 1 asks for nothing but down on row 2 closes. Up opens the backlog only from row
    // 0, and an open backlog turns both the wheel and up into nothing.
    const struct {
        const char* name;
        int event;
        std::intptr_t value;
        bool backlog_open;
        Action expected;
    } cases[] = {
        {"decide", CMenu::kEventDecide, 0, false, kClose},
        {"cancel", CMenu::kEventCancel, 1, false, kClose},
        {"down inside", CMenu::kEventDown, 1, false, kNothing},
        {"down from the last row", CMenu::kEventDown, 2, false, kClose},
        {"wheel up", CMenu::kEventWheel, -1, false, kBacklog},
        {"wheel down", CMenu::kEventWheel, 2, false, kClose},
        {"wheel still", CMenu::kEventWheel, 0, false, kNothing},
        {"wheel up, backlog open", CMenu::kEventWheel, -1, true, kNothing},
        {"wheel down, backlog open", CMenu::kEventWheel, 2, true, kNothing},
        {"page up on the first row", CMenu::kEventPageUp, 0, false, kBacklog},
        {"up on the first row", CMenu::kEventUp, 0, false, kBacklog},
        {"up lower down", CMenu::kEventUp, 1, false, kNothing},
        {"up, backlog open", CMenu::kEventUp, 0, true, kNothing},
        {"destroyed", CMenu::kEventDestroyed, 0, false, Action{.reset_wheel = true}},
        {"page down", CMenu::kEventPageDown, 0, false, kNothing},
        {"update", CMenu::kEventUpdate, 0, false, kNothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageMenuAction(c.event, c.value, /*last_index=*/2, c.backlog_open), c.expected)
            << c.name;
}

// Stands in for the real window so that the backlog counts as open; it has no records to show.
class OpenBacklogWindow final : public backlog_window_i {
public:
    bool is_open() const override { return true; }
    const BacklogRecord* visible(int) const override { return nullptr; }
};

class MessageMenuTest : public ScenarioMenuTest {
protected:
    // The message menus go first, while the parent they may have been opened over still exists;
    // only then is the parent destroyed and the shared menu defaults cleared for the next test.
    void TearDown() override {
        ResetMessageMenus();
        parent_.reset();
        script_hooks::menu_defaults() = {};
        ScenarioMenuTest::TearDown();
    }
    // A listed menu with one row that the message menu opens over.
    CMenu* Parent() {
        // The fixture owns the menu and callers get a bare pointer, which is valid until parent_
        // is reset or Parent() runs again.
        parent_ = std::make_unique<CMenu>();
        CMenu::Item item;
        item.text = "parent";
        parent_->AddItem(item);
        CMenu::Activate(parent_.get());
        return parent_.get();
    }

    std::unique_ptr<CMenu> parent_;
};

// Both "/" and a line break end a piece, and empty pieces make no row: "first/second\r\nthird//"
// gives three rows, the two closing slashes adding none.
TEST_F(MessageMenuTest, TheTextBuildsOneRowPerPieceOverTheActiveMenu) {
    script_hooks::menu_defaults().color = 0x80FF0000u;
    CMenu* parent = Parent();
    // Counted after the parent is active, so only the opening of the message menu can raise it.
    const int refreshes = input_.refreshes;
    ShowFrameTextMessage("first/second\r\nthird//", /*flag=*/true, /*x=*/40);
    EXPECT_GT(input_.refreshes, refreshes) << "the input is read again as it opens";
    CMenu* menu = CMenu::Active();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu, parent);
    EXPECT_EQ(Texts(*menu), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(menu->x, 40);
    EXPECT_EQ(menu->colour, 0x80FF0000u);

    // A decision closes it and gives the activation back.
    EXPECT_EQ(menu->Notify(CMenu::kEventDecide, 0), 1);
    // From here on the test uses the pointer only to look for it in the list and reads nothing
    // through it, as the menu has been closed.
    EXPECT_FALSE(IsMenuListed(menu));
    EXPECT_EQ(CMenu::Active(), parent);
}

TEST_F(MessageMenuTest, ItClosesOnlyWithTheBacklogClosedAndNoInputHold) {
    ShowFrameTextMessage("one", /*flag=*/false, /*x=*/0);
    CMenu* menu = CMenu::Active();
    ASSERT_NE(menu, nullptr);

    // Each obstacle is tried alone: first the hold with no backlog window, then the window with
    // the hold back at 0. A refused cancel must leave the menu listed.
    scenario_frame_state().input_hold = 0.5;
    EXPECT_FALSE(MessageMenuEvent(menu, CMenu::kEventCancel, 0, nullptr));
    scenario_frame_state().input_hold = 0;
    GetBacklog().set_window(std::make_unique<OpenBacklogWindow>());
    EXPECT_FALSE(MessageMenuEvent(menu, CMenu::kEventCancel, 0, nullptr));
    EXPECT_TRUE(IsMenuListed(menu));
    GetBacklog().set_window(nullptr);

    // A parent that is gone is not activated; the close still answers true.
    CMenu* parent = Parent();
    // The pointer now dangles on purpose. The handler may compare it with the listed menus but
    // must not read through it, so after the close no menu is active.
    parent_.reset();
    EXPECT_TRUE(MessageMenuEvent(menu, CMenu::kEventCancel, 0, parent));
    EXPECT_FALSE(IsMenuListed(menu));
    EXPECT_EQ(CMenu::Active(), nullptr);
}

TEST_F(MessageMenuTest, ItsDestructionForgetsTheWheelTurns) {
    // A rest value other than 0 shows that the accumulator returns to the rest, here from -500 to
    // 12, and is not simply zeroed.
    scenario_frame_state().wheel_rest = 12;
    ShowFrameTextMessage("one", /*flag=*/false, /*x=*/0);
    scenario_frame_state().wheel_accumulator = -500;
    // Opening the menu refreshes the input too, so the count is taken after it to catch the
    // refresh made by the destruction.
    const int refreshes = input_.refreshes;
    ResetMessageMenus();
    EXPECT_TRUE(CMenu::List().empty());
    EXPECT_EQ(scenario_frame_state().wheel_accumulator, 12);
    EXPECT_GT(input_.refreshes, refreshes) << "and reads the input again";
}

}  // namespace
