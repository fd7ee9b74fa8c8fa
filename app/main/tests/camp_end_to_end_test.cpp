// The camp as a player reaches it: the sample title's "camp" button opens the
// camp proper from the title's script, the camp runs above the scenario with
// its command menu until the player cancels it, and the script reads its
// "Result".
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main/tests/program_run_fixture.h"
#include "camp/core/camp_process.h"
#include "camp/core/camp_services.h"
#include "camp/core/system.h"
#include "camp/nodes/menu_node.h"
#include "camp/nodes/menu_stack.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/process.h"
#include "data/camp_switch.h"
#include "data/data_io.h"
#include "data/game_data_reset.h"
#include "data/master_tables.h"
#include "scenario/title/title_screen.h"

namespace {

class CampEndToEndTest : public solvenk::testing::ProgramRunTest {
protected:
    // Clicks the title's "camp" button and runs a second of frames.
    void OpenCampFromTitle(double& at) {
        for (int i = 0; i < 40 && title_screen() == nullptr; ++i) RunFrameAt(at += 0.1);
        const TitleScreen* screen = title_screen();
        ASSERT_NE(screen, nullptr) << LogText();
        const TitleItem* button = nullptr;
        for (const auto& item : screen->items)
            if (item->left_result == 6) button = item.get();
        ASSERT_NE(button, nullptr) << "the sample title has a camp button";
        ClickAt((button->hit.left + button->hit.right) / 2,
                (button->hit.top + button->hit.bottom) / 2);
        for (int i = 0; i < 30; ++i) RunFrameAt(at += 1.0 / 30);
    }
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
        for (int i = 0; i < 10; ++i) RunFrameAt(at += 1.0 / 30);
        EXPECT_NE(title_screen(), nullptr) << "the title is back";
        EXPECT_EQ(FindProcess("Camp"), 0u);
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

}  // namespace
