/*
 * Exercises the options menu that leads to key settings, battle options, the system menu and a
 * request. Decisions are judged by the type of the newest menu, the commands posted to the shell,
 * the calls made on the battle interface, and Result. The request takes different routes: a
 * script's camp closes with a result, while a battle asks its interface and acts on the answer.
 */
#include "camp/menus/config_menu.h"

#include <gtest/gtest.h>

#include "app/pad_in_use.h"
#include "camp/core/camp_process.h"
#include "camp/facilities/facilitator.h"
#include "camp/menus/any_config_menu.h"
#include "camp/menus/key_config_menus.h"
#include "camp/tests/menus/options_fixture.h"
#include "core/shell.h"
#include "script/script_variables.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::config_menu_t;

class ConfigMenuTest : public OptionsTest {
protected:
    void TearDown() override {
        // The pad flag is global and the loop below leaves it true, so it is cleared for the tests
        // that follow.
        app::set_pad_in_use(false);
        OptionsTest::TearDown();
    }
};

TEST_F(ConfigMenuTest, TheCampEndsWithACancelRowAndTheBattleWithACloseButton) {
    auto in_camp = Open<config_menu_t>(false);
    ASSERT_TRUE(in_camp && in_camp->menu);
    EXPECT_EQ(Payloads(*in_camp), (std::vector<std::int64_t>{0, 61, 66, 80, 72, 41}))
        << "heading, keys, battle options, system menu, request, cancel";
    EXPECT_EQ(in_camp->menu->button(0), nullptr);
    CloseCamp();

    auto in_battle = Open<config_menu_t>(true);
    ASSERT_TRUE(in_battle && in_battle->menu);
    EXPECT_EQ(Payloads(*in_battle), (std::vector<std::int64_t>{0, 61, 66, 80, 72}));
    EXPECT_NE(in_battle->menu->button(0), nullptr);
}

TEST_F(ConfigMenuTest, KeysOpenTheKeyboardListWithoutAPadAndTheDeviceChoiceWithOne) {
    for (const bool pad : {false, true}) {
        // The flag is set before the row is decided, because it selects which child opens.
        app::set_pad_in_use(pad);
        auto menu = Open<config_menu_t>(false);
        Decide(*menu, config_menu_t::kKeys);
        auto child = Newest();
        if (pad) {
            EXPECT_NE(dynamic_cast<camp::key_config_menu_t*>(child.get()), nullptr);
        } else {
            auto* list = dynamic_cast<camp::kc_targets_menu_t*>(child.get());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->device, camp::kc_targets_menu_t::kKeyboard);
        }
        // The parent still accepts decisions while its first child is open, and the new child
        // becomes the newest menu.
        Decide(*menu, config_menu_t::kBattleOptions);
        EXPECT_NE(dynamic_cast<camp::any_config_menu_t*>(Newest().get()), nullptr);
        CloseCamp();
    }
}

TEST_F(ConfigMenuTest, TheSystemMenuRowPostsItsCommandAndTheMenuStays) {
    auto menu = Open<config_menu_t>(false);
    Decide(*menu, config_menu_t::kSystemMenu);
    // Comparing the whole vector also proves that the command was posted exactly once.
    EXPECT_EQ(shell_.commands, std::vector<int>{core::kCommandOpenSystemMenu});
    EXPECT_EQ(menu->closing, 0);
    EXPECT_EQ(Newest(), menu);
}

TEST_F(ConfigMenuTest, TheRequestClosesAScriptsCampWithResultThree) {
    SetScriptVar("Result", -1);
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    // The node is built on the path of the command menu already open, so it joins that chain and
    // its request can close both menus.
    auto menu = pre_shared::make<config_menu_t>(*System(), Newest()->path);
    Decide(*menu, config_menu_t::kRequest);
    // The test's own reference has to go before the frame, or the node would outlive the camp's
    // end.
    menu.reset();
    Frame();
    EXPECT_TRUE(ProcessList().empty()) << "every camp menu closed";
    EXPECT_EQ(GetScriptVar("Result"), 3);
}

TEST_F(ConfigMenuTest, TheRequestInABattleGoesToTheInterfaceAndItsResultClosesTheChain) {
    auto menu = Open<config_menu_t>(true);
    Decide(*menu, config_menu_t::kRequest);
    EXPECT_EQ(battle_io->calls.back(), "request");
    EXPECT_EQ(menu->closing, 0) << "-1 only buzzes";

    // The same row now gets 6 instead of -1, so the different outcome comes from the interface's
    // answer alone.
    battle_io->answers["request"] = 6;
    Decide(*menu, config_menu_t::kRequest);
    Frame();
    EXPECT_EQ(menu->menu, nullptr) << "6 closes every menu of the chain";
    menu.reset();
    EXPECT_EQ(Newest(), nullptr);
}

}  // namespace
}  // namespace camp_testing
