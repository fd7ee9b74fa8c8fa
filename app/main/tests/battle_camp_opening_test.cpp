// The camp opened over the sample cave as a player opens it: Escape on the
// floor opens the camp's menu with the battle's commands, and a number key
// opens the shortcut list on that slot's row; the battle goes on beneath and
// the floor takes its input again when the camp closes. A script's
// "_DAT_Camp" during the battle opens the camp over the battle's interface
// as well.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main/tests/camp_program_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/io/battle_io.h"
#include "battle/system/system.h"
#include "camp/actions/shortcuts_menu.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "script/lua_script.h"

namespace {

namespace battle = vessik::battle;
namespace camp = vessik::camp;

class BattleCampOpeningTest : public solvenk::testing::CampProgramTest {
protected:
    static camp::facilitator_t* Facility() {
        const camp::system_t* system = camp::running_system();
        return system != nullptr ? system->facility_raw : nullptr;
    }
    // Escape (make code 1) pressed and released.
    void PressEscape() { Press(at_, 0x01, 0x1B); }
    // Closes every camp menu with Escape; whether the camp ended.
    bool CloseCamp() {
        for (int guard = 0; guard < 5 && camp::newest_camp_menu(); ++guard) {
            PressEscape();
            Frames(at_, 10);
        }
        return RunUntil(at_, [] { return !camp::camp_body_running(); });
    }

    // Calls the script function as a script does; whether it answered true.
    static bool DatCamp(int kind) {
        CLuaScript* host = GetScriptHost();
        if (host == nullptr) return false;
        lua_State* L = host->state();
        const std::string call = "return _DAT_Camp(" + std::to_string(kind) + ")";
        if (luaL_dostring(L, call.c_str()) != 0) {
            lua_pop(L, 1);
            return false;
        }
        const bool opened = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return opened;
    }
    static bool OverTheBattle() {
        return dynamic_cast<battle::io_t*>(camp::running_system()->io_raw) != nullptr;
    }

    double at_ = 20.0;
};

// One run plays both openings: entering the cave is the costly part.
TEST_F(BattleCampOpeningTest, EscapeOpensTheCampsMenuAndANumberKeyTheShortcutList) {
    RunProgram([&] {
        EnterSampleCave(at_);
        PressEscape();
        ASSERT_TRUE(RunUntil(at_,
                             [] {
                                 return dynamic_cast<camp::camp_t*>(Facility()) != nullptr &&
                                        std::dynamic_pointer_cast<camp::command_menu_t>(
                                            camp::newest_camp_menu());
                             }))
            << "the camp proper opened over the floor\n"
            << LogText();
        EXPECT_TRUE(OverTheBattle()) << "the menus work over the battle's interface";
        EXPECT_FALSE(Facility()->opened_by_script) << "opened from the floor, not by a script";

        // The battle's commands: belongings, the floor, skills, devils,
        // repositioning, configuration, then saving or leaving; close is
        // the menu's button.
        std::vector<std::int64_t> codes;
        camp::newest_camp_menu()->menu->for_each_row([&](const any::CAny* value, auto&, auto*) {
            if (value != nullptr && value->kind() == any::CAny::kInt64)
                codes.push_back(std::llabs(value->AsInt64()));
            return true;
        });
        const std::vector<std::int64_t> first{33, 35, 36, 37, 58, 67};
        ASSERT_EQ(codes.size(), first.size() + 1);
        EXPECT_EQ(std::vector<std::int64_t>(codes.begin(), codes.begin() + 6), first);
        EXPECT_TRUE(codes[6] == camp::command_menu_t::kSave ||
                    codes[6] == camp::command_menu_t::kLeaveDungeon);

        ASSERT_TRUE(CloseCamp()) << "Escape closes the menu and the camp\n" << LogText();
        Frames(at_, 5);

        // The floor takes its input again: the third shortcut key opens the
        // list on the third row.
        PressDigit(at_, '3');
        ASSERT_TRUE(RunUntil(at_,
                             [] {
                                 return dynamic_cast<camp::shortcut_t*>(Facility()) != nullptr &&
                                        camp::newest_camp_menu() != nullptr;
                             }))
            << "the shortcut list opened over the floor\n"
            << LogText();
        EXPECT_EQ(static_cast<camp::shortcut_t*>(Facility())->initial_row, 2) << "slot 3, row 2";
        // A plain pointer: a reference held here would keep the list open.
        auto* list = dynamic_cast<camp::itemlike_menu_t*>(camp::newest_camp_menu().get());
        ASSERT_NE(list, nullptr);
        EXPECT_NE(dynamic_cast<camp::shortcuts_menu_t::plugin_t*>(&list->plugin()), nullptr);
        EXPECT_TRUE(OverTheBattle());
        ASSERT_TRUE(CloseCamp()) << LogText();
        const auto driver = battle::current_system()->driver.lock();
        ASSERT_NE(driver, nullptr) << "the battle goes on beneath";
        EXPECT_TRUE(driver->player_phase());

        // A script's camp while the battle runs.
        ASSERT_TRUE(DatCamp(1)) << LogText();
        ASSERT_NE(camp::running_system(), nullptr);
        EXPECT_TRUE(Facility()->opened_by_script);
        EXPECT_TRUE(OverTheBattle()) << "the script's camp works over the battle's interface";
        ASSERT_TRUE(CloseCamp()) << LogText();
    });
}

}  // namespace
