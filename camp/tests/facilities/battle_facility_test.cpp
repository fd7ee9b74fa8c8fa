/*
 * Checks how the battle driver's request becomes a camp: the kind picks the command menu or the
 * shortcut list, and the answer is a weak handle to the camp's system. The caller watches that
 * handle, so the tests follow it from the opening through the cancel to the next frame, when it
 * must have expired. A kind the service does not know gives an expired handle from the start. The
 * interface handed in is the one the system works over, and without one the camp uses its own.
 */
#include "camp/facilities/battle_facility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camp/actions/shortcuts_menu.h"
#include "camp/core/camp_process.h"
#include "camp/core/scenario_links.h"
#include "camp/io/camp_io.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/camp_fixture.h"
#include "data/tests/fake_io.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::command_menu_t;

class save_flag_t final : public camp::scenario_links_i {
public:
    // Flag 1 follows `save`; the others read as unset.
    bool system_flag(int flag) override { return flag == 1 && save; }
    void reset_wheel_reference() override {}
    bool save = false;
};

class BattleFacilityTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        camp::set_scenario_links(&flags_);
    }
    void TearDown() override {
        // The camp goes first, while the links it may ask are still in place.
        camp::drop_camp_body();
        camp::set_scenario_links(nullptr);
        CampTest::TearDown();
    }
    // The driver's opening with the battle's interface.
    std::weak_ptr<const void> Open(int kind, int param) {
        return camp::battle_facility_service().make_facility(battle_io_, kind, param);
    }
    // The newest menu's rows: signed payload and colour.
    static std::vector<std::pair<std::int64_t, std::uint32_t>> Shown() {
        std::vector<std::pair<std::int64_t, std::uint32_t>> rows;
        camp::newest_camp_menu()->menu->for_each_row(
            [&](const any::CAny* value, auto& item, auto*) {
                // Rows without a payload, or with one that is not a 64-bit integer, are left out,
                // so the lists compared hold the commands alone.
                if (value != nullptr && value->kind() == any::CAny::kInt64)
                    rows.emplace_back(value->AsInt64(), item.colours[0]);
                // Goes on to the next row.
                return true;
            });
        return rows;
    }

    save_flag_t flags_;
    std::shared_ptr<data_testing::fake_io_t> battle_io_ =
        std::make_shared<data_testing::fake_io_t>();
};

TEST_F(BattleFacilityTest, TheMenuKindOpensTheCampProperWithTheBattlesCommands) {
    constexpr std::uint32_t W = command_menu_t::kWhite;
    constexpr std::uint32_t G = command_menu_t::kGrey;
    // Both cases run in one test, so the first camp has to be gone before the second opens; the
    // checks at the end of the loop body make sure of it.
    for (const bool save : {false, true}) {
        flags_.save = save;
        const std::weak_ptr<const void> window = Open(battle::camp_facility_kind_menu, 0);
        ASSERT_FALSE(window.expired()) << save;
        camp::system_t* system = System();
        ASSERT_NE(system, nullptr);
        // The handle points to the system itself, not to a separate window object, so it expires
        // when the last owner lets the system go.
        EXPECT_EQ(window.lock(), std::shared_ptr<const void>(system->weak_self().lock()));
        EXPECT_EQ(system->io_raw, battle_io_.get()) << "the menus work over the battle's interface";
        ASSERT_NE(dynamic_cast<camp::camp_t*>(system->facility_raw), nullptr);
        EXPECT_FALSE(system->facility_raw->opened_by_script);
        ASSERT_NE(std::dynamic_pointer_cast<command_menu_t>(camp::newest_camp_menu()), nullptr);
        // Nothing lies at the player's feet: the floor command is grey. Save
        // when the scenario allows it, else leave; close is the menu's button.
        const std::int64_t save_or_leave =
            save ? command_menu_t::kSave : command_menu_t::kLeaveDungeon;
        // A greyed row carries its payload negated, so the floor command shows as -35. Just the
        // last row changes with `save`.
        EXPECT_EQ(Shown(),
                  (std::vector<std::pair<std::int64_t, std::uint32_t>>{
                      {33, W}, {-35, G}, {36, W}, {37, W}, {58, W}, {67, W}, {save_or_leave, W}}))
            << save;

        // The driver keeps its input back until the window is gone.
        camp::newest_camp_menu()->cancel(inputter::state_t{}, false);
        // The frame after the cancel is what takes the camp off the list.
        Frame();
        EXPECT_TRUE(window.expired()) << save;
        EXPECT_FALSE(camp::camp_body_running()) << save;
    }
}

TEST_F(BattleFacilityTest, TheShortcutKindOpensTheShortcutListOnTheSlotsRow) {
    // The slot, 6, comes back below as the list's starting row.
    const std::weak_ptr<const void> window = Open(battle::camp_facility_kind_shortcut, 6);
    ASSERT_FALSE(window.expired());
    const auto* facility = dynamic_cast<camp::shortcut_t*>(System()->facility_raw);
    ASSERT_NE(facility, nullptr);
    EXPECT_EQ(facility->initial_row, 6);
    auto list = std::dynamic_pointer_cast<camp::itemlike_menu_t>(camp::newest_camp_menu());
    ASSERT_NE(list, nullptr);
    // The menu class alone does not say which list this is; the plugin's type does.
    EXPECT_NE(dynamic_cast<camp::shortcuts_menu_t::plugin_t*>(&list->plugin()), nullptr);
    EXPECT_EQ(System()->io_raw, battle_io_.get());

    list->cancel(inputter::state_t{}, false);
    // The test's own reference must go before the frame, or the list would outlive its cancel.
    list.reset();
    Frame();
    EXPECT_TRUE(window.expired()) << "the camp ends with its list";
}

// Without the battle's interface (the battle or its driver is gone) the
// camp opens over its own, and the menus show the camp's rows.
TEST_F(BattleFacilityTest, WithoutTheBattlesInterfaceTheCampOpensOverItsOwn) {
    const std::weak_ptr<const void> window =
        camp::battle_facility_service().make_facility(nullptr, battle::camp_facility_kind_menu, 0);
    ASSERT_FALSE(window.expired());
    EXPECT_NE(dynamic_cast<camp::camp_io_t*>(System()->io_raw), nullptr);
    EXPECT_FALSE(System()->io_raw->in_battle());
}

TEST_F(BattleFacilityTest, AnotherKindBuzzesAndOpensNothing) {
    EXPECT_TRUE(Open(3, 0).expired());
    EXPECT_FALSE(camp::camp_body_running());
    // Searched rather than compared whole, so another sound would not fail the test.
    EXPECT_NE(std::find(sounds_.begin(), sounds_.end(), "se003"), sounds_.end());
}

}  // namespace
}  // namespace camp_testing
