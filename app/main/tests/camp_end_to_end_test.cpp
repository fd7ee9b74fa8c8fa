// The camp as a player reaches it: the sample title's "camp" button opens the
// camp proper from the title's script, the camp runs above the scenario with
// its command menu until the player cancels it, and the script reads its
// "Result".
#include <gtest/gtest.h>

#include "app/main/tests/program_run_fixture.h"
#include "camp/core/camp_process.h"
#include "camp/core/camp_services.h"
#include "camp/nodes/menu_node.h"
#include "camp/nodes/menu_stack.h"
#include "core/process.h"
#include "data/camp_switch.h"
#include "data/data_io.h"
#include "data/game_data_reset.h"
#include "scenario/title/title_screen.h"

namespace {

class CampEndToEndTest : public solvenk::testing::ProgramRunTest {};

TEST_F(CampEndToEndTest, TheTitlesCampButtonOpensTheCampWhichEscapeEndsWithResultZero) {
    RunProgram([&] {
        EXPECT_TRUE(vessik::data::data_io_seam().registered());
        EXPECT_TRUE(vessik::data::camp_reset_seam().registered());
        EXPECT_TRUE(vessik::data::camp_switch_seam().registered());

        double at = 20.0;
        for (int i = 0; i < 40 && title_screen() == nullptr; ++i) RunFrameAt(at += 0.1);
        const TitleScreen* screen = title_screen();
        ASSERT_NE(screen, nullptr) << LogText();
        const TitleItem* button = nullptr;
        for (const auto& item : screen->items)
            if (item->left_result == 6) button = item.get();
        ASSERT_NE(button, nullptr) << "the sample title has a camp button";
        ClickAt((button->hit.left + button->hit.right) / 2,
                (button->hit.top + button->hit.bottom) / 2);
        // The camp stays with its command menu; the key that opened it is
        // held back for a moment.
        for (int i = 0; i < 30; ++i) RunFrameAt(at += 1.0 / 30);
        EXPECT_TRUE(Logged("camp: opened true")) << LogText();
        ASSERT_TRUE(vessik::camp::camp_body_running()) << LogText();
        EXPECT_FALSE(Logged("camp: result")) << LogText();
        ASSERT_NE(vessik::camp::newest_camp_menu(), nullptr);
        EXPECT_TRUE(vessik::camp::newest_camp_menu()->is_command_menu());

        for (const bool released : {false, true}) {
            RawKey(/*make_code=*/0x01, /*virtual_key=*/0x1B, released);
            RunFrameAt(at += 1.0 / 30);
        }
        for (int i = 0; i < 30 && !Logged("camp: result"); ++i) RunFrameAt(at += 1.0 / 30);
        EXPECT_TRUE(Logged("camp: result 0")) << LogText();
        EXPECT_FALSE(vessik::camp::camp_body_running());
        for (int i = 0; i < 10; ++i) RunFrameAt(at += 1.0 / 30);
        EXPECT_NE(title_screen(), nullptr) << "the title is back";
        EXPECT_EQ(FindProcess("Camp"), 0u);
    });
}

}  // namespace
