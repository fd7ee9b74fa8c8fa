// The camp's options as a player reaches them from the sample title: the
// configuration menu of the camp proper rebinds a key (saved to the key
// file at once, read back by a fresh key guide) and toggles a battle
// option (kept and written to the settings store); the barn's record menu
// lists the sample's valet races.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/main/tests/camp_program_fixture.h"
#include "app/pad_in_use.h"
#include "app/settings_values.h"
#include "camp/core/camp_process.h"
#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/register_shortcut_menu.h"
#include "camp/menus/any_config_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/menus/config_menu.h"
#include "camp/menus/key_config_menus.h"
#include "camp/menus/record_menu.h"
#include "camp/nodes/menu_stack.h"
#include "core/registry_values.h"
#include "data/keys/key_config.h"
#include "data/save/data_store.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"

namespace {

using namespace vessik;

// Doubles as the code of the action's row in the key list and, less one, as its index in group_a:
// action 5 is checked at group_a[4].
constexpr std::int32_t kDashAction = 5;

// Drives the options menus in two ways: Decide and cancel act at once on the newest menu, while
// Press and PressDigit send keys that the following frames handle. A step that depends on a key
// therefore runs some frames before it checks the outcome.
class CampOptionsEndToEndTest : public solvenk::testing::CampProgramTest {
protected:
    // The key configuration is one shared instance, so a binding made by a test would otherwise
    // stay in memory for the next one.
    void TearDown() override {
        data::reset_key_config_for_testing();
        CampProgramTest::TearDown();
    }
    static std::shared_ptr<camp::menu_node_t> Newest() { return camp::newest_camp_menu(); }
    // Goes to whichever menu is newest at the moment of the call, without moving a cursor or
    // pressing a key; the row item is null and only the code tells the menu what was chosen. A
    // menu must be open, since the pointer is not checked.
    static void Decide(std::int64_t code) {
        const any::CAny value = any::CAny::Int64(code);
        Newest()->decide(nullptr, &value, inputter::state_t{}, false);
    }
};

TEST_F(CampOptionsEndToEndTest, AReboundKeyIsSavedAndAToggledOptionIsStored) {
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at);
        ASSERT_TRUE(camp::camp_body_running()) << LogText();
        Decide(camp::command_menu_t::kConfiguration);
        ASSERT_NE(dynamic_cast<camp::config_menu_t*>(Newest().get()), nullptr) << LogText();

        // The start-up's automatic pad choice takes XInput's first slot
        // even with nothing plugged in, so the device choice opens first;
        // the keyboard (1) opens its key list.
        EXPECT_TRUE(app::pad_in_use());
        Decide(camp::config_menu_t::kKeys);
        ASSERT_NE(dynamic_cast<camp::key_config_menu_t*>(Newest().get()), nullptr);
        Decide(camp::kc_targets_menu_t::kKeyboard);
        auto* list = dynamic_cast<camp::kc_targets_menu_t*>(Newest().get());
        ASSERT_NE(list, nullptr);
        Decide(kDashAction);
        // Holding the shared pointer keeps the node alive after it closes, so that its cleared
        // menu can still be read below.
        auto reception = Newest();
        ASSERT_NE(dynamic_cast<camp::kc_reception_node_t*>(reception.get()), nullptr);
        Frames(at, 2);
        Press(at, /*make_code=*/0x10, /*virtual_key=*/'Q');
        Frames(at, 3);
        EXPECT_EQ(reception->menu, nullptr) << "bound and closed";
        reception.reset();
        EXPECT_EQ(data::KEYCFG::instance().group_a[kDashAction - 1].key, 'Q');
        EXPECT_TRUE(std::filesystem::exists(win::ToHostPath(data::KEYCFG::file_path().c_str())));
        // Drops the binding held in memory; the Q found next can then only have come from the key
        // file.
        data::reset_key_config_for_testing();
        EXPECT_EQ(data::KEYCFG::instance().group_a[kDashAction - 1].key, 'Q')
            << "a fresh key guide reads the key file";

        // Each cancel goes to the newest menu, so the frames between them let the key list go
        // before the device choice is cancelled in turn.
        for (int menu = 0; menu < 2; ++menu) {  // the key list, the device choice
            Newest()->cancel(inputter::state_t{}, false);
            Frames(at, 3);
        }
        ASSERT_NE(dynamic_cast<camp::config_menu_t*>(Newest().get()), nullptr);
        Decide(camp::config_menu_t::kBattleOptions);
        ASSERT_NE(dynamic_cast<camp::any_config_menu_t*>(Newest().get()), nullptr);
        Decide(camp::any_config_menu_t::kSkipEnable);
        EXPECT_EQ(settings_values().BtlSkipEnable, 1);
        // Starts at 0 so that a failed read cannot pass for the stored 1.
        win::Dword stored = 0;
        EXPECT_TRUE(read_registry_dword(L"main", win::kHkeyCurrentUser, "BtlSkipEnable", &stored));
        EXPECT_EQ(stored, 1u);
    });
}

TEST_F(CampOptionsEndToEndTest, TheBarnsRecordsListTheSampleRaces) {
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at, '6');  // the barn, where the fox spirit joins
        ASSERT_TRUE(camp::camp_body_running()) << LogText();
        Decide(camp::command_menu_t::kRecords);
        ASSERT_NE(dynamic_cast<camp::record_menu_t*>(Newest().get()), nullptr) << LogText();
        // Both lists open from the record menu, so each pass ends by cancelling its list to make
        // the record menu the newest again for the next code.
        for (const std::int64_t list_code :
             {camp::record_menu_t::kRaces, camp::record_menu_t::kArchive}) {
            Decide(list_code);
            auto* list = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
            ASSERT_NE(list, nullptr);
            std::vector<std::int32_t> kinds;
            // Rows without a payload are skipped, and returning true carries the walk on to the
            // last row. The cast to a reference throws if a row holds another kind of data.
            list->menu->for_each_row([&](const any::CAny* value, auto&, auto*) {
                if (const camp::row_payload_t* row = camp::row_of(value))
                    kinds.push_back(
                        dynamic_cast<const camp::record_menu_t::data_t&>(*row->first).kind);
                return true;
            });
            // Sorting leaves the row order out of the comparison: kinds met as 2, 0, 0 still match
            // 0, 0, 2, while a missing or extra row fails.
            std::sort(kinds.begin(), kinds.end());
            if (list_code == camp::record_menu_t::kRaces)
                EXPECT_EQ(kinds, (std::vector<std::int32_t>{0, 1})) << "the slime's race unmet";
            else
                EXPECT_EQ(kinds, (std::vector<std::int32_t>{0, 0, 2}))
                    << "the fox spirit, and the slime's and the bat's races unmet";
            Newest()->cancel(inputter::state_t{}, false);
            Frames(at, 3);
        }
    });
}

TEST_F(CampOptionsEndToEndTest, ANumberKeyInTheBelongingsRegistersTheCloakOnItsSlot) {
    constexpr std::uint32_t kCloak = 0x02000021;
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at);
        ASSERT_TRUE(camp::camp_body_running()) << LogText();
        Press(at, /*make_code=*/0x1C, /*virtual_key=*/0x0D);  // the belongings
        Frames(at, 5);
        auto* list = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        ASSERT_NE(list, nullptr) << LogText();
        // Counts rows without a payload too, so that the number found is a position in the menu
        // itself. If the cloak is in the third row, cloak_row becomes 2 and the walk stops there;
        // -1 means it was not found.
        std::int32_t row = 0;
        std::int32_t cloak_row = -1;
        list->menu->for_each_row([&](const any::CAny* value, auto&, auto*) {
            const camp::row_payload_t* entry = camp::row_of(value);
            if (entry != nullptr && entry->first->shortcut_key().first == std::int32_t(kCloak))
                cloak_row = row;
            ++row;
            return cloak_row < 0;
        });
        ASSERT_GE(cloak_row, 0) << "the sample stocks a cloak";
        // Only a request for the cursor, which the next frames carry out; the number key must come
        // after them to act on the cloak.
        list->menu->pending_cursor_row = cloak_row;
        Frames(at, 3);

        PressDigit(at, '2');
        Frames(at, 3);
        auto* menu = dynamic_cast<camp::register_shortcut_menu_t*>(Newest().get());
        ASSERT_NE(menu, nullptr) << LogText();
        // Slots count from 0, so the key 2 stands for index 1, the same entry read from the
        // shortcut section below.
        EXPECT_EQ(menu->slot_index, 1);
        ASSERT_NE(menu->viewer, nullptr) << "the shortcut viewer stands beside it";
        Press(at, /*make_code=*/0x1C, /*virtual_key=*/0x0D);  // register, under the cursor
        Frames(at, 5);
        EXPECT_EQ(data::shortcut_section()[1], (data::shortcut_entry_t{kCloak, 0}));
        EXPECT_EQ(Newest().get(), list) << "back to the belongings";
    });
}

}  // namespace
