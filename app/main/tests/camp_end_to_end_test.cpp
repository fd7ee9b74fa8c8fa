// The camp as a player reaches it: the sample title's "camp" button asks
// which facility opens, the key 1 opens the camp proper, 2 the village shop
// and 4 the barn from the title's script; the camp runs above the scenario with its
// command menu until the player cancels it, and the script reads its
// "Result" and asks again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/frame_function.h"
#include "app/main/tests/camp_program_fixture.h"
#include "camp/core/camp_process.h"
#include "camp/core/camp_services.h"
#include "camp/core/system.h"
#include "camp/effects/growth_effect.h"
#include "camp/growth/distribute_menu.h"
#include "camp/nodes/menu_node.h"
#include "camp/nodes/menu_stack.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/process.h"
#include "data/camp_switch.h"
#include "data/data_io.h"
#include "data/items/currency_items.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/rules/valet_ops.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "scenario/layers/select_menu.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/slot_table.h"
#include "scenario/title/title_screen.h"
#include "ui/frame_menu.h"
#include "ui/widgets.h"

namespace {

class CampEndToEndTest : public solvenk::testing::CampProgramTest {
protected:
    void SetUp() override {
        CampProgramTest::SetUp();
        _SetSystemFlag(/*save allowed=*/1, false);
    }
    void TearDown() override {
        _SetSystemFlag(/*save allowed=*/1, false);
        CampProgramTest::TearDown();
    }

    static std::int32_t Money() { return vessik::data::ivalue_at(kMoneyVar); }
    static std::int32_t Held(std::int32_t id) { return vessik::data::count_items_by_id(id); }

    static constexpr std::uint32_t kMoneyVar = 3;
};

TEST_F(CampEndToEndTest, TheTitlesCampButtonOpensTheCampWhichEscapeEndsWithResultZero) {
    RunProgram([&] {
        EXPECT_TRUE(vessik::data::data_io_seam().registered());
        EXPECT_TRUE(vessik::data::camp_reset_seam().registered());
        EXPECT_TRUE(vessik::data::camp_switch_seam().registered());

        double at = 20.0;
        // The camp stays with its command menu; the key that opened it is
        // held back for a moment.
        OpenCampFromTitle(at);
        EXPECT_TRUE(Logged("camp: opened true")) << LogText();
        ASSERT_TRUE(vessik::camp::camp_body_running()) << LogText();
        EXPECT_FALSE(Logged("camp: result")) << LogText();
        ASSERT_NE(vessik::camp::newest_camp_menu(), nullptr);
        EXPECT_TRUE(vessik::camp::newest_camp_menu()->is_command_menu());
        // Beside the menu: the status panel with its page and stat rows, and
        // the help balloon.
        const vessik::camp::system_t* system = vessik::camp::running_system();
        ASSERT_NE(system->status_viewer, nullptr);
        EXPECT_FALSE(system->status_viewer->page_parts().empty());
        EXPECT_FALSE(system->status_viewer->stats().parts.empty());
        EXPECT_NE(system->balloon_viewer, nullptr);

        for (const bool released : {false, true}) {
            RawKey(/*make_code=*/0x01, /*virtual_key=*/0x1B, released);
            RunFrameAt(at += 1.0 / 30);
        }
        for (int i = 0; i < 30 && !Logged("camp: result"); ++i) RunFrameAt(at += 1.0 / 30);
        EXPECT_TRUE(Logged("camp: result 0")) << LogText();
        EXPECT_FALSE(vessik::camp::camp_body_running());
        EXPECT_EQ(FindProcess("Camp"), 0u);
        ASSERT_TRUE(RunUntil(at, [] { return choice_state().active; })) << "the choice asks again\n"
                                                                        << LogText();
        RunFrameAt(at += 1.0 / 30);
        PressDigit(at, '8');
        ASSERT_TRUE(RunUntil(at, [] { return !choice_state().active; })) << LogText();
        EXPECT_NE(title_screen(), nullptr) << "the title is back";
    });
}

// The camp proper offers saving; choosing it closes the camp with "Result"
// 1, and the title's script opens the save menu.
TEST_F(CampEndToEndTest, SavingInTheCampOpensTheSaveMenuFromTheScript) {
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at);
        ASSERT_TRUE(vessik::camp::camp_body_running()) << LogText();
        ASSERT_NE(vessik::camp::newest_camp_menu(), nullptr);
        // The camp proper between floors: 33, 67, 39 (save), 38, 41; the
        // cursor walks down to the save row.
        Press(at, 0x50, 0x28);
        Press(at, 0x50, 0x28);
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [this] { return Logged("camp: save menu"); })) << LogText();
        EXPECT_TRUE(Logged("camp: result 1")) << LogText();
        EXPECT_TRUE(Logged("camp: save menu true")) << LogText();
        EXPECT_FALSE(vessik::camp::camp_body_running());
    });
}

// A save made in the camp proper that the title's "camp" opened is a save
// point of the title's script: its load opens the camp's choice again.
TEST_F(CampEndToEndTest, ASaveInTheTitlesCampLoadsBackIntoTheCamp) {
    constexpr int kSlot = 7;
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at);
        ASSERT_TRUE(vessik::camp::camp_body_running()) << LogText();
        Press(at, 0x50, 0x28);
        Press(at, 0x50, 0x28);
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [this] { return Logged("camp: save menu true"); })) << LogText();
        ASSERT_EQ(SaveGameData(kSaveCommandBase + kSlot, true), kSaveLoadDone) << LogText();
        EXPECT_FALSE(Logged("save nest")) << LogText();

        ASSERT_EQ(LoadGameData(kLoadCommandBase + kSlot), kSaveLoadDone) << LogText();
        ASSERT_TRUE(RunUntil(at, [this] { return Logged("camp: resumed"); })) << LogText();
        EXPECT_TRUE(RunUntil(at, [] { return choice_state().active; }))
            << "the camp asks which facility opens\n"
            << LogText();
    });
}

// The village shop: the wares list sells a herb for the party's money and the
// buying list takes one of its swords; the shop leaves "Result" 3 (bought
// and sold) to the script.
TEST_F(CampEndToEndTest, TheShopSellsAWareAndBuysABelonging) {
    constexpr std::int32_t kSword = 0x02000001;
    RunProgram([&] {
        double at = 20.0;
        // A party that has earned 1000 and carries two wooden swords.
        vessik::data::set_ivalue(kMoneyVar, 1000);
        for (int k = 0; k < 2; ++k) {
            vessik::data::item_t sword =
                vessik::data::item_t::make(info::find_unitinf(kSword).bytes(), /*mode=*/2);
            sword.flags |= vessik::data::kItemIdentified;
            vessik::data::item_list_t(vessik::data::sections().items).add(sword);
        }
        const std::int32_t swords = Held(kSword);
        ASSERT_EQ(swords, 2);
        OpenCampFromTitle(at, '2');
        ASSERT_TRUE(vessik::camp::camp_body_running()) << LogText();
        const vessik::camp::system_t* system = vessik::camp::running_system();
        ASSERT_NE(system->money_viewer, nullptr);

        // The first command opens the wares; the cursor stands on the first
        // ware (a wooden sword at 80), whose price the money caption
        // previews; one is bought.
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [] {
            return !vessik::camp::newest_camp_menu()->is_command_menu();
        })) << LogText();
        const app::captured_picture_t wares = FramesAt(at, 3, 1.0 / 30);
        solvenk::testing::SaveTestPng(wares.pixels.data(), wares.width, wares.height,
                                      "camp_shop_wares.png");
        Press(at, 0x1C, 0x0D);
        RunFrameAt(at += 1.0 / 30);
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [&] { return Money() != 1000; })) << LogText();
        EXPECT_EQ(Money(), 1000 - 80);
        EXPECT_EQ(Held(kSword), swords + 1);

        // Back to the command menu; the second command lists the
        // belongings the shop buys, the cursor on its organise row (sort
        // mode 2) above them; the first sword goes for its price.
        Press(at, 0x01, 0x1B);
        ASSERT_TRUE(
            RunUntil(at, [] { return vessik::camp::newest_camp_menu()->is_command_menu(); }));
        Press(at, 0x50, 0x28);
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(
            RunUntil(at, [] { return !vessik::camp::newest_camp_menu()->is_command_menu(); }));
        const std::int32_t before = Money();
        Press(at, 0x50, 0x28);
        Press(at, 0x1C, 0x0D);
        RunFrameAt(at += 1.0 / 30);
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [&] { return Money() != before; })) << LogText();
        EXPECT_EQ(Money(), before + 80) << "the shop pays the price at the configured rate 1.0";
        EXPECT_EQ(Held(kSword), swords);

        // Leaving the shop: its "Result" tells the script it bought and sold.
        for (int k = 0; k < 3 && vessik::camp::camp_body_running(); ++k) {
            Press(at, 0x01, 0x1B);
            RunUntil(at, [] {
                return vessik::camp::newest_camp_menu() == nullptr ||
                       vessik::camp::newest_camp_menu()->is_command_menu();
            });
        }
        ASSERT_TRUE(RunUntil(at, [this] { return Logged("camp: result"); })) << LogText();
        EXPECT_TRUE(Logged("camp: result 3")) << LogText();
    });
}

// Pixels of the game picture that differ clearly between two frames inside
// a rectangle of the 1280 x 720 layout.
int ChangedIn(const app::captured_picture_t& a, const app::captured_picture_t& b, int left, int top,
              int right, int bottom) {
    const double s = a.width / 1280.0;
    int count = 0;
    for (int y = int(top * s); y < int(bottom * s) && y < a.height; ++y)
        for (int x = int(left * s); x < int(right * s) && x < a.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(a.width) + std::size_t(x);
            int difference = 0;
            for (const int shift : {0, 8, 16})
                difference +=
                    std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
            count += difference > 48;
        }
    return count;
}

TEST_F(CampEndToEndTest, TheCampShowsTheStatusPanelAndTheBalloonDescribesAnItem) {
    RunProgram([&] {
        double at = 20.0;
        for (int i = 0; i < 40 && title_screen() == nullptr; ++i) RunFrameAt(at += 0.1);
        const app::captured_picture_t title = FrameAt(at);
        OpenCampFromTitle(at);
        vessik::camp::system_t* system = vessik::camp::running_system();
        ASSERT_NE(system, nullptr) << LogText();
        const app::captured_picture_t camp = FrameAt(at += 1.0 / 30);
        ASSERT_EQ(camp.width, title.width);
        // The panel stands at x 926 to 1216, y 205 to 457 of the layout.
        EXPECT_GT(ChangedIn(title, camp, 926, 205, 1216, 457), 2000) << "the status panel";

        // A menu row describing the sample's wooden sword, identified.
        vessik::data::item_t sword;
        sword.id = 0x02000001;
        sword.master = info::find_unitinf(sword.id).bytes();
        sword.flags = vessik::data::kItemEquipment | vessik::data::kItemIdentified;
        ASSERT_NE(sword.master, nullptr);
        vessik::camp::balloon_viewer_t& balloon = *system->balloon_viewer;
        const auto shown = balloon.show();
        const auto entry = balloon.make_item_entry(sword, 0, 0);
        const app::captured_picture_t described = FramesAt(at, 3, 1.0 / 30);
        solvenk::testing::SaveTestPng(described.pixels.data(), described.width, described.height,
                                      "camp_viewers.png");
        EXPECT_EQ(balloon.current(), entry.content->serial) << "drawn two frames after it opened";
        // The balloon stands at x 192 to 1088, y 560 to 704.
        EXPECT_GT(ChangedIn(camp, described, 192, 560, 1088, 704), 2000) << "the balloon";
        EXPECT_LT(ChangedIn(camp, described, 926, 205, 1216, 457), 50) << "the panel stays";
    });
}

// The barn: the fox joins on the first visit with a pool of 100 youkon; the
// youkon list's sub-menu hands five points to its first value for 4 money
// each; the confirmation flashes the screen white and plays the growth
// effect over the camp; the points and the money survive a save and a load.
TEST_F(CampEndToEndTest, TheBarnHandsOutYoukonWithTheGrowthEffectAndTheResultIsSaved) {
    constexpr std::int32_t kFox = 0x01000002;
    constexpr std::uint32_t kPoolVar = 4;
    constexpr int kSlot = 7;
    RunProgram([&] {
        double at = 20.0;
        vessik::data::set_ivalue(kMoneyVar, 1000);
        OpenCampFromTitle(at, '6');  // the barn
        ASSERT_TRUE(vessik::camp::camp_body_running()) << LogText();
        ASSERT_TRUE(vessik::data::valet_exists(kFox)) << LogText();
        EXPECT_EQ(vessik::data::ivalue_at(kPoolVar), 100);

        // Build-up, youkon (the second command): the list, the fox's
        // sub-menu, its first command opens the distribution.
        Press(at, 0x50, 0x28);
        for (int step = 0; step < 3; ++step) {
            const auto before = vessik::camp::newest_camp_menu();
            Press(at, 0x1C, 0x0D);
            ASSERT_TRUE(RunUntil(at, [&] { return vessik::camp::newest_camp_menu() != before; }))
                << "step " << step << "\n"
                << LogText();
        }
        auto distribute = std::dynamic_pointer_cast<vessik::camp::distribute_menu_t>(
            vessik::camp::newest_camp_menu());
        ASSERT_NE(distribute, nullptr);
        EXPECT_EQ(distribute->valet, kFox);

        // Five points to the first value, then down to the confirmation.
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [&] { return distribute->pending[1] == 5; })) << LogText();
        const app::captured_picture_t grid = FramesAt(at, 3, 1.0 / 30);
        solvenk::testing::SaveTestPng(grid.pixels.data(), grid.width, grid.height,
                                      "camp_barn_distribute.png");
        for (int row = 0; row < 3; ++row) Press(at, 0x50, 0x28);
        // The confirmation is the camp's question box, in front of the grid.
        const menu2::CWidget* grid_widget = menu2::CWidgets::GetInstance().Top();
        Press(at, 0x1C, 0x0D);
        ASSERT_TRUE(RunUntil(at, [&] {
            const menu2::CWidget* top = menu2::CWidgets::GetInstance().Top();
            return top != nullptr && top != grid_widget;
        })) << LogText();
        distribute.reset();
        const std::size_t flashes = app::toplevel_draw_count();
        Press(at, 0x15, 'Y');
        ASSERT_TRUE(RunUntil(at, [&] { return vessik::data::valet_youkon(kFox, 1) == 5; }))
            << LogText();
        EXPECT_EQ(vessik::data::ivalue_at(kPoolVar), 95);
        EXPECT_EQ(Money(), 1000 - 5 * 4);
        EXPECT_GT(app::toplevel_draw_count(), flashes) << "the flash";
        EXPECT_FALSE(vessik::camp::current_effects().expired()) << "the growth effect";
        const app::captured_picture_t growth = FramesAt(at, 6, 1.0 / 30);
        solvenk::testing::SaveTestPng(growth.pixels.data(), growth.width, growth.height,
                                      "camp_barn_growth.png");

        // The growth report closes; the barn is left.
        Press(at, 0x1C, 0x0D);
        for (int k = 0; k < 6 && vessik::camp::camp_body_running(); ++k) {
            Press(at, 0x01, 0x1B);
            RunFrameAt(at += 1.0 / 30);
        }
        ASSERT_TRUE(RunUntil(at, [this] { return Logged("camp: result"); })) << LogText();

        ASSERT_EQ(SaveGame("barn", nullptr, false, true, false), kSaveLoadDone) << LogText();
        ASSERT_EQ(SaveGameData(kSaveCommandBase + kSlot, true), kSaveLoadDone) << LogText();
        vessik::data::set_ivalue(kPoolVar, 0);
        vessik::data::set_ivalue(kMoneyVar, 0);
        vessik::data::BTL_SetValetYoukon(kFox, 1, 0);
        ASSERT_EQ(LoadGameData(kLoadCommandBase + kSlot), kSaveLoadDone) << LogText();
        EXPECT_EQ(vessik::data::ivalue_at(kPoolVar), 95);
        EXPECT_EQ(Money(), 980);
        EXPECT_EQ(vessik::data::valet_youkon(kFox, 1), 5);
    });
}

}  // namespace
