// Test support: the camp's menus over the running sample battle, worked by
// the keys a player presses: Escape opens the camp's menu, the arrow moves
// the cursor to a row and Enter takes it. Frames run on the fixture's own
// clock `at_`.
#pragma once

#include <cstdint>
#include <memory>

#include "app/main/tests/camp_program_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "camp/core/camp_process.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "ui/grid_menu.h"
#include "ui/menu_widget.h"

namespace solvenk::testing {

class BattleMenuProgramTest : public CampProgramTest {
protected:
    static vessik::battle::system_t& System() { return *vessik::battle::current_system(); }
    // The player's phase of the running battle, with no camp menu open.
    static bool PlayerPhase() {
        const vessik::battle::system_t* system = vessik::battle::current_system();
        const auto driver = system != nullptr ? system->driver.lock() : nullptr;
        return driver && driver->player_phase() && !vessik::camp::camp_body_running();
    }

    void PressEscape() { Press(at_, 0x01, 0x1B); }
    void PressDown() {
        Press(at_, 0x50, 0x28);
        Frames(at_, 2);
    }
    void PressEnter() {
        Press(at_, 0x1C, 0x0D);
        Frames(at_, 5);
    }

    // The newest menu when it is a list of items or skills, or null.
    static vessik::camp::itemlike_menu_t* List() {
        return dynamic_cast<vessik::camp::itemlike_menu_t*>(vessik::camp::newest_camp_menu().get());
    }
    // The value of the row under the newest menu's cursor, or null. The
    // cursor's row counts from the first row shown, the values from the
    // list's first row: a scrolled list adds the rows above the shown ones.
    static const any::CAny* CursorValue() {
        const auto menu = vessik::camp::newest_camp_menu();
        if (!menu || !menu->menu) return nullptr;
        return menu->menu->value_of(menu->menu->visible_row() +
                                    menu->menu->grid().first_visible().row);
    }
    // The payload under the newest menu's cursor, or 0.
    static std::int64_t CursorCode() {
        const any::CAny* value = CursorValue();
        return value != nullptr && value->kind() == any::CAny::kInt64 ? value->AsInt64() : 0;
    }
    // The entry of the row under the newest list's cursor, or null.
    template <class Entry>
    static const Entry* CursorEntry() {
        const vessik::camp::row_payload_t* row = vessik::camp::row_of(CursorValue());
        return row != nullptr ? dynamic_cast<const Entry*>(row->first.get()) : nullptr;
    }
    // Moves the newest menu's cursor down with the arrow key until `at`
    // holds, then confirms with Enter; whether the row was reached.
    template <class At>
    bool ChooseWithKeys(At&& at) {
        for (int guard = 0; guard < 16 && !at(); ++guard) PressDown();
        if (!at()) return false;
        PressEnter();
        return true;
    }
    // Escape, then the camp menu's row `code`.
    void OpenFromCampMenu(std::int64_t code) {
        PressEscape();
        ASSERT_TRUE(RunUntil(at_, [] {
            return std::dynamic_pointer_cast<vessik::camp::command_menu_t>(
                       vessik::camp::newest_camp_menu()) != nullptr;
        })) << LogText();
        ASSERT_TRUE(ChooseWithKeys([code] { return CursorCode() == code; }));
    }

    double at_ = 20.0;
};

}  // namespace solvenk::testing
