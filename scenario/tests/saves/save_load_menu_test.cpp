// The system menu and the save and load menus.
#include "scenario/saves/save_load_menu.h"

#include <gtest/gtest.h>

#include "scenario/player/message_box.h"
#include "scenario/player/system_menu.h"
#include "scenario/player/toplevel_services.h"
#include "scenario/tests/toplevel_menus_fixture.h"

namespace {

using vessik::save_load_menu_t;

// Drives the system, save and load menus through the stack of toplevel menus, whose front is the
// menu opened last. The tests set system flags and slot entries, open a menu and then act on it by
// calling its handlers directly (on_select, input_filter, decide, finish). What happened is read
// from the stack, the rows, the current page and the recorded sounds. The two constants are the
// system flag numbers that permit loading and saving; a switch between the two menus depends on
// them as well.
constexpr int kLoadAllowed = 0;
constexpr int kSaveAllowed = 1;

class SaveLoadMenuTest : public ToplevelMenusTest {
protected:
    // Marks one slot as used. Times are only compared with each other, the larger being the newer,
    // so small made-up numbers will do.
    static void UseSlot(int slot, std::uint64_t time, const char* caption = "ページ") {
        slot_entry_t& entry = slot_table()[static_cast<std::size_t>(slot)];
        entry.in_use = 1;
        entry.file_time = time;
        entry.header.caption = caption;
    }
    static std::shared_ptr<save_load_menu_t> Open(bool save) {
        vessik::open_slot_menu(save);
        // Gives null if the front menu is not a save or load menu.
        return std::dynamic_pointer_cast<save_load_menu_t>(vessik::toplevel_menu_stack().front());
    }
    // Sends an input code to a widget as the framework would.
    static void Input(menu2::CMenu2& widget, std::int32_t code, bool repeat) {
        widget.input_filter(widget, code, repeat, /*pointer=*/false, false);
    }
};

TEST_F(SaveLoadMenuTest, SystemMenuGreysSaveAndLoadUnderASaveMenu) {
    _SetSystemFlag(kLoadAllowed, true);
    _SetSystemFlag(kSaveAllowed, true);
    // Collects the integers behind the first two rows, save and then load. A greyed row carries 0
    // in place of its command, so the values alone tell whether it can be chosen.
    auto ids = [](vessik::toplevel_menu_t& menu) {
        std::vector<std::int64_t> values;
        for (int row = 0; row < 2; ++row)
            values.push_back(*vessik::item_integer(menu.widget().RowAt(row).value));
        return values;
    };
    ASSERT_TRUE(vessik::toggle_system_menu());
    auto system = vessik::toplevel_menu_stack().front();
    EXPECT_EQ(ids(*system), (std::vector<std::int64_t>{1, 2}));
    // Choosing "セーブ" opens the save menu above the system menu.
    const menu2::GridT save_row{0, 0};
    system->widget().on_select(system->widget(), true, &save_row, false);
    ASSERT_EQ(vessik::toplevel_menu_stack().size(), 2u);
    EXPECT_TRUE(vessik::is_save_load_menu_open());
    EXPECT_FALSE(vessik::can_open_system_menu());
    // This second system menu is built directly, because one cannot be opened now, and it is not
    // pushed here. It shows that the rows are worked out from the menus open at the time it is
    // made.
    auto second = std::make_shared<vessik::system_menu_t>();
    EXPECT_EQ(ids(*second), (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(second->widget().RowAt(0).colours[0], 0xFF808080u);
    second.reset();
    // Opening the system menu, choosing save and building the second menu have together played
    // exactly one sound.
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001"}));
    // Toggling closes every menu of the player and says it did.
    EXPECT_TRUE(vessik::toggle_system_menu());
    EXPECT_TRUE(vessik::toplevel_menu_stack().empty());
}

TEST_F(SaveLoadMenuTest, PagesNewestSlotAndQuickSlot) {
    UseSlot(0, 900);  // the latest, but slot 0 never counts as newest
    UseSlot(12, 500);
    UseSlot(110, 800);
    UseSlot(104, 300);
    auto load = Open(/*save=*/false);
    EXPECT_EQ(load->page_count(), 12);
    // Slot 110 wins with 800 against 500 for slot 12 and 300 for slot 104; the 900 of slot 0 is
    // passed over.
    EXPECT_EQ(load->newest_normal_slot(), 110);
    // The load menu opens on the page that holds the newest slot.
    EXPECT_EQ(load->current_page(), save_load_menu_t::kInterruptPage);
    EXPECT_EQ(load->row(110)->kind, save_load_menu_t::kKindNewest);
    EXPECT_TRUE(load->row(110)->selectable);
    EXPECT_FALSE(load->row(111)->selectable);
    EXPECT_EQ(load->row(111)->caption, "データ無し");
    load->show_page(0);
    EXPECT_EQ(load->row(0)->kind, save_load_menu_t::kKindQuick);
    EXPECT_EQ(load->row(0)->label, "Quick");
    EXPECT_FALSE(load->row(1)->selectable) << "an empty slot cannot be loaded";
    load->show_page(save_load_menu_t::kAutoPage);
    // Slot 104 is older than slot 110 and still marked as newest on its own page, so the mark does
    // not follow newest_normal_slot() alone.
    EXPECT_EQ(load->row(104)->kind, save_load_menu_t::kKindNewest);
    load->close(false);

    auto save = Open(/*save=*/true);
    // The save menu has two pages fewer than the load menu, with pages numbered 0 to 9.
    EXPECT_EQ(save->page_count(), 10);
    EXPECT_EQ(save->current_page(), 9) << "the interrupt page is beyond the save menu's pages";
    save->show_page(1);
    EXPECT_TRUE(save->row(15)->selectable) << "any normal slot can be saved into";
    // A request for a page the save menu lacks turns nothing and returns the widget of page 1,
    // shown just before.
    EXPECT_EQ(save->show_page(save_load_menu_t::kAutoPage), save->page_widget(1));
}

// The tabs and every page wear the menus' frame with the frame definition's
// borders, ruled in the menu's own colour, and the pixel-aligned cursor.
TEST_F(SaveLoadMenuTest, TabsAndPagesWearTheMenusFrameAndCursor) {
    constexpr std::int32_t kUnset = menu2::CStandardFrameAppearance::kNotSet;
    const menu2::CStandardFrameAppearance::border_metrics_t kBorders{kUnset, kUnset, kUnset,
                                                                     kUnset, kUnset, kUnset};
    struct menu_case_t {
        bool save;
        std::uint32_t colour;
        std::size_t tab_lines;  // under the strip and between the tabs it has room for
    };
    // The tab counts match the page counts: 10 tabs in the save menu have 9 dividers and 12 in the
    // load menu have 11, each with one line under the strip.
    for (const menu_case_t& c :
         {menu_case_t{true, 0xFF72869Eu, 1 + 9}, menu_case_t{false, 0xFF9B7979u, 1 + 11}}) {
        SCOPED_TRACE(c.save ? "save" : "load");
        auto menu = Open(c.save);
        menu->show_page(1);
        struct widget_case_t {
            menu2::CMenu2* widget;
            std::size_t lines;
        };
        for (const widget_case_t& w : {widget_case_t{&menu->widget(), c.tab_lines},
                                       widget_case_t{menu->page_widget(0), 5 + 1},
                                       widget_case_t{menu->page_widget(1), 5 + 1}}) {
            ASSERT_NE(w.widget, nullptr);
            auto* frame =
                dynamic_cast<save_load_menu_t::frame_appearance_t*>(w.widget->frame().get());
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->BorderMetrics(), kBorders);
            // Nothing is rendered in this test, so the lines must be built by hand before they are
            // read. They are stored as vertices, two to a line: 20 for the save tabs, 24 for the
            // load tabs and 12 for a page.
            frame->Rebuild();
            EXPECT_EQ(frame->lines().size(), 2 * w.lines);
            EXPECT_EQ(frame->lines().front().colour, c.colour);
            EXPECT_NE(dynamic_cast<save_load_menu_t::cursor_appearance_t*>(
                          w.widget->cursor_appearance().get()),
                      nullptr);
        }
        menu->close(false);
    }
}

TEST_F(SaveLoadMenuTest, PagingWrapsOnAFreshPressOnly) {
    auto save = Open(/*save=*/true);
    // With no used slot there is no newest page to open on, so the menu starts at page 0.
    ASSERT_EQ(save->current_page(), 0);
    menu2::CMenu2& tabs = save->widget();
    Input(tabs, menu2::kInputPageUp, /*repeat=*/true);
    EXPECT_EQ(save->current_page(), 0) << "a held key stops at the first page";
    Input(tabs, menu2::kInputPageUp, /*repeat=*/false);
    // A fresh press goes from page 0 round to the last of the ten pages.
    EXPECT_EQ(save->current_page(), 9);
    Input(tabs, menu2::kInputPageDown, /*repeat=*/true);
    EXPECT_EQ(save->current_page(), 9);
    Input(tabs, menu2::kInputPageDown, /*repeat=*/false);
    EXPECT_EQ(save->current_page(), 0);
    // A page's right edge turns to the next page, keeping the row.
    menu2::CMenu2& page = *save->page_widget(0);
    // Positions are column first, then row: this is the fourth row of the right-hand column, the
    // only column from which moving right leaves the page.
    page.SetCursor({1, 3}, false);
    Input(page, menu2::kInputRight, /*repeat=*/false);
    EXPECT_EQ(save->current_page(), 1);
    // The cursor arrives in the left-hand column of the new page, still in row 3.
    EXPECT_EQ(save->page_widget(1)->GetCursor(), (menu2::GridT{0, 3}));
}

TEST_F(SaveLoadMenuTest, ForbiddenSwitchShowsItsNoticeAndKeepsTheMenu) {
    // Clearing the save flag is enough to forbid the switch from the load menu to the save menu.
    _SetSystemFlag(kSaveAllowed, false);
    vessik::_LoadMenu(/*from_script=*/false);
    auto load = std::dynamic_pointer_cast<save_load_menu_t>(vessik::toplevel_menu_stack().front());
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->switch_allowed());
    // A script's load menu refuses a second one.
    vessik::_LoadMenu(/*from_script=*/true);
    EXPECT_FALSE(vessik::_SaveMenu(/*from_script=*/true, false));

    load->close(false);
    // Whatever is still on the stack has to go, or the script's menu below would be refused like
    // the one above.
    vessik::close_all_toplevel_menus();
    ASSERT_TRUE(vessik::_LoadMenu(/*from_script=*/true));
    load = std::dynamic_pointer_cast<save_load_menu_t>(vessik::toplevel_menu_stack().front());
    EXPECT_FALSE(load->switch_allowed());
    EXPECT_NE(load->command_widget().RowAt(0).flags & 0x10, 0) << "the save item cannot be chosen";

    // The option of a script's menu allows the switch; the flag still refuses.
    auto allowed = std::make_shared<vessik::save_menu_t>(true, true, /*option=*/true, -1, 0);
    allowed->build(nullptr);
    vessik::push_toplevel_menu(allowed);
    // The flag is cleared only after the menu was built, and the switch is still refused, so the
    // flag is read when the item is chosen.
    _SetSystemFlag(kLoadAllowed, false);
    const menu2::GridT load_item{0, 1};
    allowed->command_widget().on_select(allowed->command_widget(), true, &load_item, false);
    auto notice =
        std::dynamic_pointer_cast<vessik::messagebox_t>(vessik::toplevel_menu_stack().front());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->widget().RowAt(0).text, "ロード禁止です。");
    // The notice lies above the save menu, which stays in place at the second position instead of
    // being replaced.
    EXPECT_EQ(vessik::toplevel_menu_stack()[1], allowed);
    EXPECT_EQ(sounds.back(), "se001");
}

// A switch remakes the other menu with the old one's player flag and
// option, so that a script's menu with the option can switch back again.
TEST_F(SaveLoadMenuTest, ASwitchKeepsTheScriptsOptionBothWays) {
    _SetSystemFlag(kLoadAllowed, true);
    _SetSystemFlag(kSaveAllowed, true);
    ASSERT_TRUE(vessik::_SaveMenu(/*from_script=*/true, /*option=*/true));
    auto save = std::dynamic_pointer_cast<save_load_menu_t>(vessik::toplevel_menu_stack().front());
    ASSERT_NE(save, nullptr);
    const menu2::GridT save_item{0, 0}, load_item{0, 1};
    // The local shared pointer keeps the old menu alive while its own handler takes it off the
    // stack. The same holds for the load menu below.
    save->command_widget().on_select(save->command_widget(), true, &load_item, false);
    auto load =
        std::dynamic_pointer_cast<vessik::load_menu_t>(vessik::toplevel_menu_stack().front());
    ASSERT_NE(load, nullptr);
    // A menu opened by a script is not the player's, and its successor must not become so.
    EXPECT_FALSE(load->player());
    EXPECT_TRUE(load->switch_allowed());
    load->command_widget().on_select(load->command_widget(), true, &save_item, false);
    auto again =
        std::dynamic_pointer_cast<vessik::save_menu_t>(vessik::toplevel_menu_stack().front());
    ASSERT_NE(again, nullptr) << "the load menu switched back";
    EXPECT_FALSE(again->player());
    EXPECT_TRUE(again->switch_allowed());
    // Each switch replaced the menu it came from; had they piled up, there would be three.
    EXPECT_EQ(vessik::toplevel_menu_stack().size(), 1u);
}

// A chosen row stays highlighted while its question is open; a refusal
// takes the highlight off and leaves the menu open.
TEST_F(SaveLoadMenuTest, AChosenRowIsHighlightedUntilItsQuestionIsRefused) {
    _SetSystemFlag(kLoadAllowed, true);
    _SetSystemFlag(kSaveAllowed, true);
    // The slot must be in use for both menus: saving then asks before overwriting, and loading has
    // something to load.
    UseSlot(5, 100);
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "load");
        auto menu = Open(saving);
        // Reads the highlight that belongs to the menu under test; -1 stands for no row.
        const auto highlighted = [&] {
            return saving ? menu->awaiting_save() : menu->awaiting_load();
        };
        EXPECT_EQ(highlighted(), -1);
        menu->decide(5);
        EXPECT_EQ(highlighted(), 5);
        // A plain pointer, owned by the stack. It must not be used after finish(), which takes the
        // box off the stack.
        auto* box =
            dynamic_cast<vessik::messagebox_t*>(vessik::toplevel_menu_stack().front().get());
        ASSERT_NE(box, nullptr) << "a used slot asks first";
        box->finish(/*no=*/7);
        EXPECT_EQ(highlighted(), -1);
        EXPECT_EQ(vessik::toplevel_menu_stack().front(), menu);
        // The menu is closed so that the next round starts without it.
        menu->close(false);
    }
}

}  // namespace
