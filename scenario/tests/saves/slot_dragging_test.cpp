// Copying, moving and deleting slots in the save and load menus by
// dragging a row with the mouse and by the Delete key, over real slot files.
#include "scenario/saves/slot_dragging.h"

#include <gtest/gtest.h>

#include "core/product.h"
#include "scenario/player/message_box.h"
#include "scenario/player/system_menu.h"
#include "scenario/saves/save_load_menu.h"
#include "scenario/saves/slot_operations.h"
#include "scenario/saves/slot_table.h"
#include "scenario/tests/slot_files.h"
#include "scenario/tests/toplevel_menus_fixture.h"
#include "vlib/path_table.h"

namespace {

using vessik::save_load_menu_t;

// Plays mouse drags, Delete key presses and operation-column choices on the save and load menus,
// and judges them by the slot table's captions, the sounds and the menu's mode. Each drag is a
// series of pointer values passed to drag_step: a press on a row, a move that starts the drag, a
// move over the target and a release. A drop may put a question box at the front of the menu
// stack, and the test then answers it. The slots have real files, so a test has to make its slots
// before it opens a menu.
class SlotDraggingTest : public ToplevelMenusTest {
protected:
    void SetUp() override {
        ToplevelMenusTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
    }
    void TearDown() override {
        reset_slot_table_for_testing();
        ToplevelMenusTest::TearDown();
    }

    // A used slot: its data file and its table entry.
    static void MakeSlot(int slot, const std::string& caption) {
        // The table entry is filled by hand from the data just written, so no refresh is needed
        // before a menu opens. The times differ by slot: slot 3 gets 1003 and slot 104 gets 1104.
        const save_data_t save = WriteSlotData(slot, caption);
        slot_entry_t& entry = slot_table()[static_cast<std::size_t>(slot)];
        entry.in_use = 1;
        entry.file_time = 1000 + static_cast<std::uint64_t>(slot);
        entry.header = save.header;
    }
    static std::string Caption(int slot) {
        const slot_entry_t& entry = slot_table()[static_cast<std::size_t>(slot)];
        return entry.in_use != 0 ? entry.header.caption : "(empty)";
    }
    static std::shared_ptr<save_load_menu_t> Open(bool save) {
        vessik::open_slot_menu(save);
        return std::dynamic_pointer_cast<save_load_menu_t>(vessik::toplevel_menu_stack().front());
    }
    static int PageOf(int slot) {
        // Ten slots share a page, so slot 104 is on page 10, while the interrupt slot has a page
        // of its own.
        return slot == kInterruptSlot ? save_load_menu_t::kInterruptPage : slot / 10;
    }
    // Two groups of five: slot 7 gives {1, 2} and slot 110 gives {0, 0}.
    static menu2::GridT CellOf(int slot) { return {slot % 10 / 5, slot % 5}; }
    // The middle of a slot's row on its page, showing that page.
    static save_load_menu_t::pointer_t Over(save_load_menu_t& menu, int slot, bool down) {
        // Turns the menu to the slot's page as a side effect, which is how Drag gets from page 0
        // to page 10 between two steps. The pointer returned carries no press on a cell and no
        // modifier key; callers add those.
        menu.show_page(PageOf(slot));
        menu2::CMenu2& page = *menu.page_widget(PageOf(slot));
        const menu2::rect_f cell = page.CellRect(CellOf(slot));
        save_load_menu_t::pointer_t pointer;
        pointer.down = down;
        pointer.x = (cell.left + cell.right) / 2;
        pointer.y = (cell.top + cell.bottom) / 2;
        return pointer;
    }
    // Presses on a slot's row and moves the pointer `distance` pixels right.
    static void PressAndMove(save_load_menu_t& menu, int slot, float distance) {
        // The first step lets the menu record where the press began, and the second is measured
        // from there. A single step with the pointer already moved would have no starting point to
        // compare with.
        save_load_menu_t::pointer_t pointer = Over(menu, slot, /*down=*/true);
        pointer.pressed_on_cell = true;
        pointer.pressed_cell = CellOf(slot);
        menu.drag_step(pointer);
        pointer.x += distance;
        menu.drag_step(pointer);
    }
    // Drags a slot's row onto another slot's row and lets go there.
    static void Drag(save_load_menu_t& menu, int from, int to, bool shift, bool control) {
        // The 20 pixels are past the 16 at which a drag starts. Shift or Ctrl is then sent while
        // the pointer is still over the source. The pointer over the target is a new one with
        // neither key set, so the drop also shows that the chosen operation outlasts the key.
        PressAndMove(menu, from, 20);
        ASSERT_TRUE(menu.dragging());
        save_load_menu_t::pointer_t pointer = Over(menu, from, /*down=*/true);
        pointer.shift = shift;
        pointer.control = control;
        menu.drag_step(pointer);
        pointer = Over(menu, to, /*down=*/true);
        // The target page's cursor is set by hand, because the steps here only pass pointer values
        // to the menu.
        menu.page_widget(PageOf(to))->SetCursor(CellOf(to), false);
        menu.drag_step(pointer);
        // Letting go at the same place is the drop itself; until then nothing has been copied or
        // moved.
        pointer.down = false;
        menu.drag_step(pointer);
    }
    static std::shared_ptr<vessik::messagebox_t> Question() {
        // The menu opened last is at the front. The cast gives null when that is the slot menu
        // itself, which callers check before using the box.
        return std::dynamic_pointer_cast<vessik::messagebox_t>(
            vessik::toplevel_menu_stack().front());
    }
};

TEST_F(SlotDraggingTest, DropsCopyMoveOrAskAsTheirModeAndKeysSay) {
    // The menu kind matters through the slots used: 104 and 105 are automatic slots, which can be
    // copied from but neither moved nor written to. So 104 to 5 copies by default, and with Shift
    // it becomes a move, sounds se003 and leaves 5 empty.
    const struct {
        const char* name;
        bool save_menu;
        int from, to;
        bool shift, control;
        const char* question;  // the question's first line; null when none is asked
        const char* sound;     // the last sound before any answer
        const char* from_after;
        const char* to_after;  // after answering Yes
    } cases[] = {
        {"copy onto an empty slot asks nothing", true, 3, 5, false, true, nullptr, "se001", "three",
         "three"},
        {"copy onto a used slot asks", true, 3, 4, false, true, "004『three』を", "se001", "three",
         "three"},
        {"move onto a used slot swaps without asking", true, 3, 4, false, false, nullptr, "se001",
         "four", "three"},
        {"move onto an empty slot", true, 3, 5, false, false, nullptr, "se001", "(empty)", "three"},
        {"the source as its own target", true, 3, 3, false, false, nullptr, "se001", "three",
         "three"},
        {"an automatic slot drags as a copy", false, 104, 5, false, false, nullptr, "se001", "auto",
         "auto"},
        {"Shift makes an automatic slot's refused move", false, 104, 5, true, false, nullptr,
         "se003", "auto", "(empty)"},
        {"no destination among the automatic slots", false, 3, 105, false, false, nullptr, "se003",
         "three", "(empty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSlot(3, "three");
        MakeSlot(4, "four");
        MakeSlot(104, "auto");
        auto menu = Open(c.save_menu);
        Drag(*menu, c.from, c.to, c.shift, c.control);
        EXPECT_FALSE(menu->dragging());
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back(), c.sound);
        if (c.question != nullptr) {
            auto question = Question();
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->widget().RowAt(0).text, c.question);
            EXPECT_EQ(menu->awaiting_save(), c.to) << "the target stays highlighted";
            // Only this answer carries out the copy; until it comes the target is merely held in
            // awaiting_save.
            question->finish(6);
        } else {
            EXPECT_EQ(vessik::toplevel_menu_stack().front(), menu);
        }
        EXPECT_EQ(Caption(c.from), c.from_after);
        EXPECT_EQ(Caption(c.to), c.to_after);
        EXPECT_EQ(menu->operation_mode(), vessik::kOperationNone)
            << "a drag from mode 0 ends there";
        // The slots are real files, so each case must remove what it made. The first case leaves a
        // copy in slot 5, and the later move onto slot 5 needs it empty. Clearing the sounds keeps
        // back() from reporting an earlier case.
        vessik::close_all_toplevel_menus();
        for (int slot : {3, 4, 5, 104, 105}) delete_save_slot(slot);
        reset_save_slots_for_testing();
        sounds.clear();
    }
}

TEST_F(SlotDraggingTest, AFifteenPixelMoveStartsNoDragAndTheInterruptSlotNever) {
    MakeSlot(3, "three");
    MakeSlot(kInterruptSlot, "break");
    auto menu = Open(/*save=*/false);
    PressAndMove(*menu, 3, 15);
    EXPECT_FALSE(menu->dragging());
    // This pointer does not say that it was pressed on a cell; the menu still remembers the press
    // made by PressAndMove, and its distance counts from there.
    save_load_menu_t::pointer_t pointer = Over(*menu, 3, /*down=*/true);
    pointer.x += 16;
    menu->drag_step(pointer);
    EXPECT_TRUE(menu->dragging()) << "the same press, 16 pixels away";
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationMoveTo);
    EXPECT_EQ(menu->operation_source(), 3);
    EXPECT_EQ(menu->prompt(), "移動先を選んでください");
    pointer.control = true;
    menu->drag_step(pointer);
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationCopyTo) << "Ctrl copies";
    // Let go away from any row and the bin: cancelled.
    pointer = {};
    menu->drag_step(pointer);
    EXPECT_EQ(sounds.back(), "se002");
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationNone);

    // 40 pixels is far past the threshold, so it is the slot and not the distance that prevents
    // the drag.
    PressAndMove(*menu, kInterruptSlot, 40);
    EXPECT_FALSE(menu->dragging());
    // Lets go of the button so that the next press is seen as a new one.
    menu->drag_step({});
    // A press the page did not register on a cell starts nothing.
    pointer = Over(*menu, 3, /*down=*/true);
    // Same row and same 40 pixels, but pressed_on_cell is left unset.
    menu->drag_step(pointer);
    pointer.x += 40;
    menu->drag_step(pointer);
    EXPECT_FALSE(menu->dragging());
}

TEST_F(SlotDraggingTest, TheDeleteKeyAsksForAUsedRowIncludingTheInterruptSlot) {
    MakeSlot(kInterruptSlot, "break");
    auto menu = Open(/*save=*/false);
    ASSERT_EQ(menu->current_page(), save_load_menu_t::kInterruptPage);
    menu->page_widget(save_load_menu_t::kInterruptPage)->SetCursor(CellOf(kInterruptSlot), false);
    menu->delete_key();
    auto question = Question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->widget().RowAt(0).text, "111『break』を");
    EXPECT_EQ(menu->awaiting_save(), kInterruptSlot);
    // This answer declines: the slot keeps its caption, and the highlight and the mode are both
    // reset.
    question->finish(7);
    question.reset();
    EXPECT_EQ(sounds.back(), "se002");
    EXPECT_EQ(menu->awaiting_save(), -1);
    EXPECT_EQ(Caption(kInterruptSlot), "break");
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationNone);

    // Keys pressed while the question is open act neither then nor after.
    menu->widget().on_advance(menu->widget(), 0.1);  // the keys seen up
    menu->delete_key();
    ASSERT_NE(Question(), nullptr);
    // The key stays down from here until after the question is answered. The page must not change
    // while the box is open, nor afterwards because the key is still held, since that is no new
    // press.
    Key('2', true);
    Frame(2.0);
    menu->widget().on_advance(menu->widget(), 0.1);
    EXPECT_EQ(menu->current_page(), save_load_menu_t::kInterruptPage);
    Question()->finish(7);
    Frame(2.1);
    menu->widget().on_advance(menu->widget(), 0.1);
    EXPECT_EQ(menu->current_page(), save_load_menu_t::kInterruptPage);
    Key('2', false);
    Frame(2.2);
    menu->widget().on_advance(menu->widget(), 0.1);

    // An empty row refuses.
    menu->page_widget(save_load_menu_t::kInterruptPage)->SetCursor({0, 1}, false);
    // The row after the interrupt slot's holds no data, so no question opens and the menu stays at
    // the front.
    menu->delete_key();
    EXPECT_EQ(sounds.back(), "se003");
    EXPECT_EQ(vessik::toplevel_menu_stack().front(), menu);
}

// The operation column: a source, then a destination, then the next source.
TEST_F(SlotDraggingTest, ButtonOperationsKeepTheirModeForTheNextSlot) {
    MakeSlot(3, "three");
    auto menu = Open(/*save=*/true);
    const menu2::GridT copy_item{0, 0};
    // Calls the widget's own callback as a selection would. True with a cell means chosen; false
    // with a null cell, as used further down, means cancelled.
    menu->operation_widget().on_select(menu->operation_widget(), true, &copy_item, false);
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationCopyFrom);
    EXPECT_EQ(menu->prompt(), "コピーするデータを選んでください");
    EXPECT_EQ(menu->operation_widget().RowAt(0).colours[0], 0xFF7FF4FFu);
    menu2::CMenu2& page = *menu->page_widget(0);
    auto choose = [&](int slot) {
        const menu2::GridT cell = CellOf(slot);
        page.on_select(page, true, &cell, false);
    };
    choose(3);
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationCopyTo);
    EXPECT_EQ(menu->operation_source(), 3);
    EXPECT_TRUE(menu->row(7)->selectable) << "an empty slot can take the copy";
    // Slot 7 is empty, so the copy runs at once without a question. The mode then returns to
    // choosing a source, unlike a drag begun in normal mode, which ends in normal mode.
    choose(7);
    EXPECT_EQ(Caption(7), "three");
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationCopyFrom);
    // Cancel steps back: destination to source to normal.
    choose(3);
    page.on_select(page, false, nullptr, false);
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationCopyFrom);
    page.on_select(page, false, nullptr, false);
    EXPECT_EQ(menu->operation_mode(), vessik::kOperationNone);
    EXPECT_EQ(sounds.back(), "se002");
}

// What a drag starts as, and which rows each mode offers.
TEST(SlotDraggingRulesTest, DragStartsAndSelectableRows) {
    using namespace vessik;
    // In mode 0 an ordinary slot starts as operation 5, a move, and automatic slot 104 as 4, a
    // copy. A drag begun while a destination is awaited goes back to the source step afterwards, 4
    // to 1 and 5 to 2. Mode 3 is kept as the return mode although the drag itself runs as a move.
    const struct {
        int mode, slot, return_mode, operation;
    } starts[] = {{0, 5, 0, 5}, {0, 104, 0, 4}, {1, 5, 1, 4}, {4, 5, 1, 4},
                  {2, 5, 2, 5}, {5, 5, 2, 5},   {3, 5, 3, 5}};
    for (const auto& s : starts) {
        const drag_start_t start = drag_start(s.mode, s.slot);
        EXPECT_EQ(start.return_mode, s.return_mode) << s.mode << " " << s.slot;
        EXPECT_EQ(start.operation, s.operation) << s.mode << " " << s.slot;
    }
    EXPECT_EQ(drag_operation(kOperationCopyTo, /*shift=*/true, false), kOperationMoveTo);
    EXPECT_EQ(drag_operation(kOperationMoveTo, false, /*control=*/true), kOperationCopyTo);
    EXPECT_EQ(drag_operation(kOperationCopyTo, false, /*control=*/true), kOperationCopyTo);
    // The distance is the straight line: 9 and 12 give 81 + 144 = 225, the square of 15, one pixel
    // short.
    EXPECT_FALSE(drag_distance_reached(9, 12)) << "15 px";
    EXPECT_TRUE(drag_distance_reached(0, 16));

    // Automatic slot 104 is offered as a copy source only, not for a move, a delete or as a
    // destination. Interrupt slot 110 can be deleted. An empty slot such as 7 can only be a
    // destination.
    const struct {
        int mode, slot;
        bool in_use, expected;
    } rows[] = {{1, 104, true, true},  {2, 104, true, false}, {3, 110, true, true},
                {3, 104, true, false}, {4, 7, false, true},   {5, 104, false, false},
                {1, 7, false, false},  {3, 7, false, false}};
    for (const auto& r : rows)
        EXPECT_EQ(row_selectable(r.mode, r.slot, r.in_use, false), r.expected)
            << r.mode << " " << r.slot;
}

}  // namespace
